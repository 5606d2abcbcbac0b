// Small value helpers shared by the stores, the send builder, the receive
// analyser and the work interface pipeline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/SecureBuffer.h"

// Reads a decimal number the way the frames' binary fields do: an optional
// sign and the leading digits, 0 when there are none; the low 32 bits.
std::int32_t ReadDecimal32(const std::string& szText);

// A stored value: the content followed by one zero byte.
SecureBytes StoredValue(const std::string& szContent);

// A stored value of iLength bytes (none when iLength is 0 or less) and the
// zero byte.
SecureBytes StoredBytes(const void* pData, int iLength);

// Replaces out by the bytes; what out held before is overwritten first.
void ReplaceBytes(SecureBytes& out, const std::uint8_t* pData, std::size_t nSize);
