// Byte-level encoders used throughout the module: hexadecimal text, Base64,
// check characters and CRC-16, the "#" escape of control bytes, masking of
// card data in log lines and small text helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ZEB_Module.h"
#include "support/SecureBuffer.h"

// Result of Ascii2Hex for a text of odd or negative length.
constexpr int ASCII2HEX_ERROR_LENGTH = ZEB_ERR_HEX_ODD;

// Hexadecimal text of iLength characters to iLength / 2 bytes, first digit
// high; digits in either case, other characters read as 0. Returns the byte
// count, or ASCII2HEX_ERROR_LENGTH with nothing written.
int Ascii2Hex(const char* szHex, int iLength, void* pOut);
int Ascii2Hex(const char* szHex, int iLength, SecureBytes& outBytes);

// Two upper-case digits per byte, no separator; writes and returns 2n.
std::size_t HexText(const void* pData, std::size_t nSize, char* pOut);
SecureBytes HexText(const void* pData, std::size_t nSize);

// Two upper-case digits and ";" per byte ("0A;FF;"); writes and returns 3n.
std::size_t HexLogText(const void* pData, std::size_t nSize, char* pOut);
SecureBytes HexLogText(const void* pData, std::size_t nSize);

// XOR of all bytes, OR 0x20.
std::uint8_t XorCheck(const void* pData, std::size_t nSize);

// CRC-16/UMTS: polynomial 0x8005, initial value 0, no reflection, no final XOR.
std::uint16_t Crc16(const void* pData, std::size_t nSize);
// The same, stored high byte first in pOut[0], pOut[1].
void StoreCrc16(const void* pData, std::size_t nSize, std::uint8_t* pOut);

// Base64 (RFC 4648), standard alphabet, "=" padding; 4 * ceil(n / 3) characters.
SecureBytes Base64Encode(const void* pData, std::size_t nSize);
// 3 bytes per group of 4 characters, less one per "=" (or missing character)
// in the third and fourth places; characters outside the alphabet read as 0.
SecureBytes Base64Decode(const void* pText, std::size_t nLength);

// Every byte below 0x20 and every "#" becomes "#" and the byte OR 0x40. Input
// is taken while fewer than nCapacity - 1 bytes are written; a pair begun
// below that limit is completed. Returns the bytes written.
std::size_t SharpEscape(const void* pIn, std::size_t nIn, void* pOut, std::size_t nCapacity);
// "#" and a byte c give c AND 0x3F; other bytes stay; at most nCapacity bytes
// are written, and a "#" that ends the input is dropped. Returns the bytes
// written.
std::size_t SharpUnescape(const void* pIn, std::size_t nIn, void* pOut, std::size_t nCapacity);

// In place, for log lines: for every "=" at position i with 14 <= i and
// i + 20 < length, positions i - 14 to i - 5 and i + 1 to i + 20 become "*".
void MaskCardData(void* pText, std::size_t nLength);

// Decimal digits beyond the first six of a run become "*", so that a card
// number never reaches a log or a message; nDigitRun is the length of the
// run the text before ended in (0 for a text of its own), and is updated.
void MaskDigitRuns(void* pText, std::size_t nLength, std::size_t& nDigitRun);
// A copy of a text for a message that echoes an input value.
std::string MaskedText(const std::string& szText);

// A whole decimal number: an optional sign and at least one digit, nothing
// else, from iMin to iMax. False (iValue unchanged) for any other text.
bool ReadDecimalInRange(const std::string& szText, std::int64_t iMin, std::int64_t iMax,
                        std::int64_t& iValue);

// Every "\" becomes "/".
std::string ToForwardSlashes(std::string szPath);

// Decimal digits of the magnitude; 0 has one.
int DigitCount(std::int32_t iValue);
