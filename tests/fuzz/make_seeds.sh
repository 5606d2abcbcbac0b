#!/usr/bin/env bash
# Writes the hand-made seed inputs of the fuzz targets:
#   make_seeds.sh RECV_DIR MANUAL_DIR WORKS_DIR
# Receive analyser seeds: one choice byte (see fuzz_recv_analyser.cpp), then
# the frame. Manual analysis seeds: process, given inputs, offset, an
# optional work name and a line feed, then the frame text. Works-file
# seeds: the example works files and small files with each kind of member.
set -euo pipefail
recv="$1"
manual="$2"
works="$3"
mkdir -p "$recv" "$manual" "$works"

FS=$'\x1c'

# The fields, each after its FS, and the closing FS.
fields() {
  local text="" value
  for value in "$@"; do text+="$FS$value"; done
  printf '%s' "$text$FS"
}

# STX, text, ETX and the check byte: the XOR of text and ETX, OR 0x20.
frame() {
  local lrc=3 byte
  for byte in $(printf '%s' "$1" | od -An -v -tu1); do lrc=$((lrc ^ byte)); done
  printf '\x02%s\x03' "$1"
  printf "\\x$(printf '%02x' $((lrc | 0x20)))"
}

hex() { od -An -v -tx1 | tr -d ' \n' | tr 'a-f' 'A-F'; }

# A frame as a log shows it: every control byte as "`" and two digits.
text_form() { od -An -v -tu1 | awk '{ for (i = 1; i <= NF; i++) printf($i < 32 ? "`%02x" : "%c", $i) }'; }

response_fields=(1234567890 0000 "940915******1234" 00 20240105123456 "" 12000 300000001 07 00951234567 D
  "정상승인" 07 "정상 승인되었습니다" "" "" "" "" "" "" "이용해 주셔서 감사합니다" "" "현금영수증 문의 국번없이 126"
  90012345 "국민카드" "국민카드")
credit_response=$(frame "D6$(fields "${response_fields[@]}" "" "" "" "")")
point_response=$(frame "MQ$(fields 1234567890 0000 "940915******1234" 01 20240105123456 "" "" 300000002 07 \
  00951234567 " " "포인트 조회" 07 "정상 처리되었습니다" "홍길동" 01 +150 +12500 +12650 +0 "" "" "" 90012345 \
  "OCB" "OCB")")
dle_message=$(frame "EE$(fields "카드 읽기 실패")")
credit_request=$(frame "D6$(fields 1234567890 00 12000 1000 000001000000010000000000000 "" "" 1 "" "" "")")
point_request=$(frame "MQ$(fields 1234567890 "" "" "" "" 01 "" 1 "" "")")

{ printf '\x00'; printf '%s' "$credit_response"; } >"$recv/credit_response"
{ printf '\x01'; printf '%s' "$point_response"; } >"$recv/point_response"
{ printf '\x02'; printf '%s' "$dle_message"; } >"$recv/dle_message"
{ printf '\x03'; printf '%s' "4142${FS}4${FS}"; } >"$recv/hex_to_ascii"
{ printf '\x04'; printf '%s' "$credit_response" | text_form; } >"$recv/credit_response_text_form"
{ printf '\x38'; printf '%s' "$credit_response"; } >"$recv/credit_response_offset_manual"

{ printf '\x00\x00\x00'; printf '%s' "$credit_request" | hex; } >"$manual/auto_credit_request"
{ printf '\x00\x00\x00'; printf '%s' "$point_request" | hex | tr 'A-F' 'a-f'; } >"$manual/auto_point_lower_case"
{ printf '\x00\x01\x00RurezaruRizi_Tell/CreditAuth_D6\n'; printf '%s' "$credit_response" | hex; } \
  >"$manual/credit_response"
{ printf '\x00\x03\x00RurezaruRizi_Tell/PointInquiry_MQ\n'; printf '%s' "$point_request" | hex; } \
  >"$manual/point_request"
{ printf '\x00\x01\x05RurezaruRizi_Tell/CreditAuth_D6\n'; printf '%s' "$credit_response" | hex; } \
  >"$manual/credit_response_offset"
{ printf '\x00\x01\xfbSYS/DLE_Message\n'; printf '%s' "$dle_message" | hex; } >"$manual/dle_negative_offset"
printf '\x00\x03\x00Util/HexToAscii\n41424' >"$manual/odd_digits"
printf '\x00\x09\x00Util/HexToAscii\n4142' >"$manual/no_offset"
printf '\x01\x00\x00A1%s00120000' "$FS" >"$manual/server_raw"

cp "$(dirname "$0")/../../examples/works/"*.json "$works/"
field='{"key":"Value","label":"","option":63,"length":10,"description":"","level":0}'
printf '{"lists":{"Body":[%s]},"works":[{"process":"Equipment","name":"Fuzz/Lists","interface":18,"bRecv":false,"request":{"20000":"PaymentTerminal/Header","30000":["Body",%s],"40000":"PaymentTerminal/Tail"}}]}' \
  "$field" '{"key":"Other","label":"\uAC12","option":56,"length":4,"description":"\uC124\uBA85"}' >"$works/lists.json"
printf '{"works":[{"process":"ZEB_Server","name":"Fuzz/Host","description":"x","interface":2,"bRecv":true,"inputs":[{"key":"Value","value":"~1"},{"key":"NetCancel","value":"Fuzz/Host"}],"result":[{"key":"Value","required":"0000","return":0}],"request":{"10000":[%s],"20000":[],"30000":[],"91000":[{"key":"NetCancel","label":"","option":63,"length":0,"description":""}]},"response":{"30000":[%s]}}]}' \
  "$field" "$field" >"$works/host.json"
printf '{"works":[' >"$works/broken.json"
