// Small value helpers shared by the send builder, the receive analyser and
// the work interface pipeline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/SecureBuffer.h"

class CRun_ProcInfo;

// Reads a decimal number the way the frames' binary fields do: an optional
// sign and the leading digits, 0 when there are none; the low 32 bits.
std::int32_t ReadDecimal32(const std::string& szText);

// A stored value: the content followed by one zero byte.
SecureBytes StoredValue(const std::string& szContent);

// Replaces out by the bytes; what out held before is overwritten first.
void ReplaceBytes(SecureBytes& out, const std::uint8_t* pData, std::size_t nSize);

// Files a value in the instance's input storage under szKey, unless the key
// is there already.
void FileInputIfAbsent(CRun_ProcInfo& info, const std::string& szKey, const std::string& szContent);

// Files a value under szKey, replacing what is there.
void StoreFiledInput(CRun_ProcInfo& info, const std::string& szKey, const std::string& szContent);
