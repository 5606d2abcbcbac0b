#!/usr/bin/env bash
# Writes the hand-made seed inputs of the device receive machines' fuzz
# targets, the bytes as they come from each pad's line:
#   make_device_seeds.sh SIGN_PAD_DIR PIN_PAD_DIR MULTIPAD_DIR
set -euo pipefail
sign="$1"
pin="$2"
multi="$3"
mkdir -p "$sign" "$pin" "$multi"

# Sign pad: point messages (with a pen lift and a restart), an
# identification, an acknowledgement, a torn identification, noise.
printf '\x02\xB1\x0A\x0A\x03\xB2\x02\xB1\xEA\xEA\x03\xB2\x02\xB1\xEE\x00\x03\x5C' >"$sign/points"
printf '\x02SIGNPAD001\x03\x74' >"$sign/identification"
printf '\x02\x00\x02\x06\x03\x07' >"$sign/acknowledgement"
printf '\x02SIGNPAD0012\x03\x46\xFF\x02\x00\x02\x06\x03\x07' >"$sign/torn_identification"
printf '\x02\x00\x07\xA1\x31\x30\x31\x50\x31\x03\xE4' >"$sign/answer"
printf '\x02\x7F\xFF\xA1' >"$sign/length_beyond_buffer"

# PIN pad: acknowledgement, negative acknowledgement, a data frame, one
# without its ETX.
printf '\x02\x00\x02\x06\x03\x07' >"$pin/acknowledgement"
printf '\x02\x00\x02\x15\x03\x14' >"$pin/negative_acknowledgement"
printf '\x02\x00\x04\xA1\x30\x31\x03\x97' >"$pin/data_frame"
printf '\x02\x00\x04\xA1\x30\x31\x32\x97\x02\x00\x02\x06\x03\x07' >"$pin/etx_missing"

# MultiPAD: the cancel frame's header with three data bytes, a frame
# without data, a length beyond the buffer.
printf '\x02\x00\x0B\x01\x0E\x01\x31\x00\x03OK\x03\x00\x00\x03' >"$multi/frame"
printf '\x02\x00\x0B\x01\x0E\x01\x31\x00\x00\xE6\xB7\x03' >"$multi/no_data"
printf '\x02\x00\x0B\x01\x0E\x01\x31\xFF\xFF' >"$multi/length_beyond_buffer"
