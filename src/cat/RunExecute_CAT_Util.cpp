/*
 * Turns a monochrome bitmap file into the terminal's image bytes in two stages: the file is read
 * whole under a size cap, then its headers are checked and its pixel rows converted. The second
 * stage needs only the bytes in memory and can be called without the first. All checks come before
 * the output is built, and the caller's width, height and image are set together at the end, so a
 * refused file leaves them as they were.
 */
#include "cat/RunExecute_CAT_Util.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "ZEB_Module.h"
#include "engine/Run_ProcInfo.h"
#include "platform/Platform.h"

namespace {

constexpr const char* kUnit = "RunExecute_CAT";
constexpr const char* kFunc = "CRunExecute_CAT_Util::CAT_BMP2Data";

// File header (14 bytes) and information header (40 bytes).
constexpr std::size_t kHeadersSize = 54;
constexpr std::size_t kPixelOffsetAt = 10;
constexpr std::size_t kWidthAt = 18;
constexpr std::size_t kHeightAt = 22;
constexpr std::size_t kBitCountAt = 28;

// Starts at the highest byte and shifts down, so the bytes 00 01 00 00 give 256. The caller must
// have checked that the file reaches iAt + nBytes, and nBytes may be at most 4.
std::uint32_t LittleEndian(const std::vector<std::uint8_t>& file, std::size_t iAt, int nBytes) {
  std::uint32_t iValue = 0;
  for (int i = nBytes - 1; i >= 0; --i) iValue = iValue << 8 | file[iAt + static_cast<std::size_t>(i)];
  return iValue;
}

// Ink in the terminal's sense and the leftmost pixel in bit 0.
std::uint8_t TerminalByte(std::uint8_t cBitmap) {
  std::uint8_t cOut = 0;
  // Inverting first makes a cleared bitmap bit the ink: 0x7F becomes 0x80, its leftmost pixel, and
  // leaves the loop as 0x01.
  const std::uint8_t cInk = static_cast<std::uint8_t>(~cBitmap);
  for (int i = 0; i < 8; ++i)
    if (cInk & (0x80 >> i)) cOut |= static_cast<std::uint8_t>(1 << i);
  return cOut;
}

// The terminal's largest image, and the largest file that can hold it: the
// file header, the largest information header, a full palette and the
// pixels of 256 x 128 in rows of 32 bytes.
constexpr long long kMaxWidth = 256;
constexpr long long kMaxHeight = 128;
// 14 + 124 + 1024 + 4096 = 5258 bytes.
constexpr std::size_t kMaxFileSize = 14 + 124 + 256 * 4 + 32 * 128;

// The file's bytes, or -1 reported when it is none the conversion reads.
int ReadBitmapFile(CRun_ProcInfo& info, const std::string& szPath, std::vector<std::uint8_t>& file) {
  switch (zeb::platform::ReadRegularFile(zeb::platform::ResolveModulePath(szPath), kMaxFileSize, file)) {
  case zeb::platform::EFileRead::Read:
    return 0;
  case zeb::platform::EFileRead::Missing:
    info.ReportError(kUnit, kFunc, __LINE__, "BMP File Open Fail. [%s]", szPath.c_str());
    break;
  case zeb::platform::EFileRead::NotRegular:
    info.ReportError(kUnit, kFunc, __LINE__, "BMP File Not A Regular File. [%s]", szPath.c_str());
    break;
  case zeb::platform::EFileRead::TooLarge:
    info.ReportError(kUnit, kFunc, __LINE__, "BMP File Too Large. [%s] > [%d] bytes", szPath.c_str(),
                     static_cast<int>(kMaxFileSize));
    break;
  }
  return ZEB_ERR_GENERAL;
}

int ClampToInt(long long iValue) {
  return static_cast<int>(std::min<long long>(iValue, std::numeric_limits<int>::max()));
}

} // namespace

int CRunExecute_CAT_Util::CAT_BMP2Data(CRun_ProcInfo& info, const std::string& szPath, int& iWidth,
                                       int& iHeight, SecureBytes& imageData) {
  std::vector<std::uint8_t> file;
  if (ReadBitmapFile(info, szPath, file) != 0) return ZEB_ERR_GENERAL;
  return CAT_BitmapToData(info, szPath, file, iWidth, iHeight, imageData);
}

int CRunExecute_CAT_Util::CAT_BitmapToData(CRun_ProcInfo& info, const std::string& szPath,
                                           const std::vector<std::uint8_t>& file, int& iWidth, int& iHeight,
                                           SecureBytes& imageData) {
  // A file too short for its headers is no bitmap at all.
  if (file.size() < kHeadersSize || LittleEndian(file, kBitCountAt, 2) != 1) {
    info.ReportError(kUnit, kFunc, __LINE__, "Not a monochrome bitmap file. [%s]", szPath.c_str());
    return ZEB_ERR_GENERAL;
  }
  // Both fields are signed: a height stored as 0xFFFFFF80 becomes -128, that is 128 rows stored
  // top-down.
  const auto iFileWidth = static_cast<std::int32_t>(LittleEndian(file, kWidthAt, 4));
  const auto iFileHeight = static_cast<std::int32_t>(LittleEndian(file, kHeightAt, 4));
  // A negative height marks rows stored top-down.
  const bool bTopDown = iFileHeight < 0;
  // Widened before the negation, because the smallest 32-bit value has no positive counterpart in
  // 32 bits.
  const long long iRows = bTopDown ? -static_cast<long long>(iFileHeight) : iFileHeight;
  // Whole bytes, rounded up to a multiple of four: a width of 33 needs 5 bytes and takes 8. A zero
  // or negative width gives 0 and is refused below as an empty image.
  const long long iRowLength = iFileWidth > 0 ? ((iFileWidth + 7LL) / 8 + 3) / 4 * 4 : 0;
  const long long iDataSize = iRowLength * iRows;
  if (iDataSize == 0) {
    info.ReportError(kUnit, kFunc, __LINE__, "Image Size Zero. [%s]", szPath.c_str());
    return ZEB_ERR_GENERAL;
  }
  // A larger image would reach the terminal cut.
  if (iFileWidth > kMaxWidth || iRows > kMaxHeight) {
    info.ReportError(kUnit, kFunc, __LINE__, "Image Too Large. [%s][%d x %lld] > [%lld x %lld]",
                     szPath.c_str(), iFileWidth, iRows, kMaxWidth, kMaxHeight);
    return ZEB_ERR_GENERAL;
  }
  const std::size_t iOffset = LittleEndian(file, kPixelOffsetAt, 4);
  // The offset comes from the file and may point past its end; comparing first keeps the unsigned
  // subtraction from wrapping.
  const long long iAvailable = iOffset < file.size() ? static_cast<long long>(file.size() - iOffset) : 0;
  // Only missing pixel bytes are an error; bytes after the last row are ignored.
  if (iAvailable < iDataSize) {
    info.ReportError(kUnit, kFunc, __LINE__, "Image Read Size Error. [%s][%d][%d]", szPath.c_str(),
                     ClampToInt(iDataSize), ClampToInt(iAvailable));
    return ZEB_ERR_GENERAL;
  }

  SecureBytes out(static_cast<std::size_t>(iDataSize));
  const std::uint8_t* pPixels = file.data() + iOffset;
  const auto nRow = static_cast<std::size_t>(iRowLength);
  const auto nRows = static_cast<std::size_t>(iRows);
  for (std::size_t iOut = 0; iOut < nRows; ++iOut) {
    // Bottom-up files are read from their last row: of three rows, output row 0 comes from source
    // row 2.
    const std::size_t iSource = bTopDown ? iOut : nRows - 1 - iOut;
    // Padding is converted like pixels, so a padding byte of 0 comes out as 0xFF.
    for (std::size_t i = 0; i < nRow; ++i) out[iOut * nRow + i] = TerminalByte(pPixels[iSource * nRow + i]);
  }
  imageData.swap(out);
  iWidth = iFileWidth;
  iHeight = static_cast<int>(iRows);
  return 0;
}
