#include "sign/Utility_SignToBMP.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ZEB_Module.h"
#include "engine/Run_ProcInfo.h"
#include "platform/Platform.h"
#include "support/Cipher_DES.h"
#include "support/DB_Parameter.h"
#include "support/Encoders.h"
#include "support/SecureBuffer.h"
#include "support/Utility.h"

namespace {

constexpr const char* kUnit = "Utility_SignToBMP";
constexpr const char* kFunc = "SignToBMP";

constexpr int kWidth = 128;
constexpr int kHeight = 64;
constexpr int kRowBytes = kWidth / 8;
constexpr int kImageBytes = kRowBytes * kHeight;
constexpr int kHeaderBytes = 62;
constexpr int kFileBytes = kHeaderBytes + kImageBytes;

constexpr std::size_t kKeyLength = 16;
constexpr std::size_t kMaxSignText = 3072;
constexpr std::size_t kUnescapedCapacity = 4096;
constexpr std::size_t kRunLengthArea = 1536;
constexpr int kBandCount = kHeight / 8;

// A signature read's failure is shown to its caller; any other caller's
// failure is only logged.
class CSignReport {
public:
  CSignReport(CRun_ProcInfo& info, bool bSignRead) : m_info(info), m_bSignRead(bSignRead) {}

  int Fail(int iLine, const char* szFormat, ...) ZEB_PRINTF(3, 4) {
    va_list args;
    va_start(args, szFormat);
    const std::string szMessage = StringFormatV(szFormat, args, 2047);
    va_end(args);
    if (m_bSignRead)
      m_info.ReportError(kUnit, kFunc, iLine, "%s", szMessage.c_str());
    else
      WriteErrorLine(kUnit, kFunc, iLine, szMessage);
    return SIGN_BMP_ERROR;
  }

private:
  CRun_ProcInfo& m_info;
  bool m_bSignRead;
};

// 128 x 64 pixels, rows from the top, 16 bytes a row, leftmost pixel in the
// most significant bit; a set bit is ink.
struct SCanvas {
  SecureBytes bytes = SecureBytes(kImageBytes, 0);

  void Plot(int x, int y) {
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
    bytes[static_cast<std::size_t>(y * kRowBytes + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
};

// ---- Bitmap file ----

// The two file forms differ in resolution, palette order and bit sense.
struct SBitmapLayout {
  std::uint32_t iPixelsPerMetre;
  std::uint8_t palette[8]; // entries 0 and 1: blue, green, red, 0
  bool bInkIsOne;
};

// clang-format off
constexpr SBitmapLayout kNullRleLayout = {3780, {0, 0, 0, 0, 255, 255, 255, 0}, false}; // ink: entry 0, black
constexpr SBitmapLayout kStrokeLayout  = {5906, {255, 255, 255, 0, 0, 0, 0, 0}, true};  // ink: entry 1, black
// clang-format on

struct SHeaderField {
  int nBytes;
  std::uint32_t iValue;
};

SecureBytes BitmapFile(const SBitmapLayout& layout, const SCanvas& canvas) {
  // clang-format off
  const SHeaderField header[] = {
    {2, 'B' | 'M' << 8},            // signature
    {4, kFileBytes},                // file size
    {4, 0},                         // reserved
    {4, kHeaderBytes},              // offset of the pixel data
    {4, 40},                        // information header size
    {4, kWidth},
    {4, kHeight},                   // rows stored bottom-up
    {2, 1},                         // planes
    {2, 1},                         // bits per pixel
    {4, 0},                         // compression
    {4, kImageBytes},
    {4, layout.iPixelsPerMetre},    // horizontal resolution
    {4, layout.iPixelsPerMetre},    // vertical resolution
    {4, 0},                         // colours used
    {4, 0},                         // important colours
  };
  // clang-format on
  SecureBytes file;
  file.reserve(kFileBytes);
  for (const SHeaderField& field : header)
    for (int i = 0; i < field.nBytes; ++i) file.push_back(static_cast<std::uint8_t>(field.iValue >> (8 * i)));
  file.insert(file.end(), std::begin(layout.palette), std::end(layout.palette));
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int i = 0; i < kRowBytes; ++i) {
      const std::uint8_t cInk = canvas.bytes[static_cast<std::size_t>(y * kRowBytes + i)];
      file.push_back(layout.bInkIsOne ? cInk : static_cast<std::uint8_t>(~cInk));
    }
  }
  return file;
}

// ---- "NULL+RLE" ----

// Four BCD digits, high nibble of the first byte first.
bool ReadBcdLength(std::uint8_t cHigh, std::uint8_t cLow, std::size_t& nLength) {
  nLength = 0;
  for (std::uint8_t c : {cHigh, cLow}) {
    for (int iNibble : {c >> 4, c & 0x0F}) {
      if (iNibble > 9) return false;
      nLength = nLength * 10 + static_cast<std::size_t>(iNibble);
    }
  }
  return true;
}

// Control bytes: c > 0 repeats the next byte c times, c < 0 copies the next
// -c bytes. Exactly nLength bytes must come out of it.
bool RunLengthStage(const SecureBytes& in, std::size_t nLength, SecureBytes& out) {
  std::size_t iPos = 2;
  while (out.size() < nLength) {
    if (iPos >= in.size()) return false;
    const auto c = static_cast<std::int8_t>(in[iPos++]);
    if (c > 0) {
      if (iPos >= in.size() || out.size() + static_cast<std::size_t>(c) > kRunLengthArea) return false;
      out.insert(out.end(), static_cast<std::size_t>(c), in[iPos++]);
    } else if (c < 0) {
      const std::size_t n = static_cast<std::size_t>(-c);
      if (iPos + n > in.size() || out.size() + n > kRunLengthArea) return false;
      out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(iPos),
                 in.begin() + static_cast<std::ptrdiff_t>(iPos + n));
      iPos += n;
    }
  }
  return out.size() == nLength;
}

// A zero byte and a count n stand for n zero bytes; the page is exactly
// 1024 bytes.
bool ZeroStage(const SecureBytes& runs, SecureBytes& page) {
  for (std::size_t i = 0; i < runs.size();) {
    const std::uint8_t c = runs[i++];
    if (c != 0) {
      page.push_back(c);
    } else {
      if (i >= runs.size()) return false;
      page.insert(page.end(), runs[i++], 0);
    }
    if (page.size() > static_cast<std::size_t>(kImageBytes)) return false;
  }
  return page.size() == static_cast<std::size_t>(kImageBytes);
}

// 8 bands of 128 columns, the first band at the bottom; bit b of a column
// byte is the band's row b from its top.
void RenderPage(const SecureBytes& page, SCanvas& canvas) {
  for (int iBand = 0; iBand < kBandCount; ++iBand)
    for (int x = 0; x < kWidth; ++x)
      for (int b = 0; b < 8; ++b)
        if (page[static_cast<std::size_t>(iBand * kWidth + x)] & (1 << b))
          canvas.Plot(x, (kBandCount - 1 - iBand) * 8 + b);
}

bool DecodeNullRle(const SecureBytes& data, SCanvas& canvas) {
  std::size_t nLength = 0;
  if (data.size() < 2 || !ReadBcdLength(data[0], data[1], nLength) || nLength > kRunLengthArea) return false;
  SecureBytes runs, page;
  runs.reserve(kRunLengthArea);
  page.reserve(kImageBytes + 256);
  if (!RunLengthStage(data, nLength, runs) || !ZeroStage(runs, page)) return false;
  RenderPage(page, canvas);
  return true;
}

// ---- "AV" strokes ----

void DrawLine(SCanvas& canvas, int x1, int y1, int x2, int y2) {
  if (y1 == y2) {
    if (y1 < 0 || y1 >= kHeight) return;
    for (int x = std::max(std::min(x1, x2), 0); x <= std::min(std::max(x1, x2), kWidth - 1); ++x)
      canvas.Plot(x, y1);
    return;
  }
  if (x1 == x2) {
    const int x = std::clamp(x1, 0, kWidth - 1);
    for (int y = std::max(std::min(y1, y2), 0); y <= std::min(std::max(y1, y2), kHeight - 1); ++y)
      canvas.Plot(x, y);
    return;
  }
  // Bresenham along the longer axis, both end points included.
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  const bool bAlongX = dx >= dy;
  const int iLong = bAlongX ? dx : dy, iShort = bAlongX ? dy : dx;
  int iError = iLong / 2;
  for (int i = 0, x = x1, y = y1; i <= iLong; ++i) {
    canvas.Plot(x, y);
    iError -= iShort;
    const bool bSideStep = iError < 0;
    if (bSideStep) iError += iLong;
    if (bAlongX) {
      x += sx;
      if (bSideStep) y += sy;
    } else {
      y += sy;
      if (bSideStep) x += sx;
    }
  }
}

// Records: connect flag and x, y, step count, steps; each step byte holds
// |dx| in bits 4-6 (bit 7 set: right) and |dy| in bits 0-2 (bit 3 set: down).
void DrawStrokes(const SecureBytes& data, SCanvas& canvas) {
  const std::size_t n = data.size();
  if (n < 3) return;
  int x = data[1], y = data[2];
  std::size_t iPos = 1;
  while (iPos + 2 < n) {
    const int iX = data[iPos] & 0x7F, iY = data[iPos + 1] & 0x3F;
    if (data[iPos] & 0x80) DrawLine(canvas, x, y, iX, iY);
    x = iX;
    y = iY;
    const std::size_t nSteps = data[iPos + 2];
    iPos += 3;
    for (std::size_t i = 0; i < nSteps && iPos < n; ++i, ++iPos) {
      const std::uint8_t cStep = data[iPos];
      const int iDx = (cStep & 0x80) ? (cStep >> 4 & 0x07) : -(cStep >> 4 & 0x07);
      const int iDy = (cStep & 0x08) ? (cStep & 0x07) : -(cStep & 0x07);
      DrawLine(canvas, x, y, x + iDx, y + iDy);
      x += iDx;
      y += iDy;
    }
  }
}

// ---- Keys and data ----

// The data key: the image key's 8 key bytes (16 hexadecimal digits, or
// characters 5 to 12) decrypted under key-encryption key B or A.
int MakeDataKey(CSignReport& report, CRun_ProcInfo& info, const std::string& szKey, bool bHexKey,
                SecureBytes& dataKey) {
  const int iParaID = bHexKey ? PARA_SignKeyB : PARA_SignKeyA;
  std::string szKek = info.Para().GetPara(iParaID);
  SecureBytes kek(szKek.begin(), szKek.end());
  WipeString(szKek);
  if (kek.size() != DES_KEY_SIZE)
    return report.Fail(__LINE__, "[Error] Sign key-encryption key not configured (8 characters). [%s]",
                       CParameter::FindByID(iParaID)->szOptionPath.c_str());
  SecureBytes keyBytes(DES_KEY_SIZE);
  if (bHexKey)
    Ascii2Hex(szKey.data(), static_cast<int>(2 * DES_KEY_SIZE), keyBytes.data());
  else
    std::memcpy(keyBytes.data(), szKey.data() + 4, DES_KEY_SIZE);
  dataKey.assign(DES_KEY_SIZE, 0);
  CDesKey(kek.data()).DecryptBlock(keyBytes.data(), dataKey.data());
  return ZEB_OK;
}

// Hexadecimal text to bytes, escaping undone (up to a zero byte), every
// whole 8-byte block decrypted.
int DecryptSignData(CSignReport& report, const std::string& szSignData, const SecureBytes& dataKey,
                    SecureBytes& plain) {
  SecureBytes escaped;
  if (Ascii2Hex(szSignData.data(), static_cast<int>(szSignData.size()), escaped) < 0)
    return report.Fail(__LINE__, "[Error Len] : Ascii2Hex() Input Len[%d] szSignData_v1536_2",
                       static_cast<int>(szSignData.size()));
  const auto itZero = std::find(escaped.begin(), escaped.end(), 0);
  plain.assign(kUnescapedCapacity, 0);
  plain.resize(SharpUnescape(escaped.data(), static_cast<std::size_t>(itZero - escaped.begin()), plain.data(),
                             kUnescapedCapacity));
  plain.resize(plain.size() / DES_BLOCK_SIZE * DES_BLOCK_SIZE);
  const CDesKey des(dataKey.data());
  for (std::size_t i = 0; i < plain.size(); i += DES_BLOCK_SIZE) des.DecryptBlock(&plain[i], &plain[i]);
  return ZEB_OK;
}

int CheckInputs(CSignReport& report, const std::string& szKey, const std::string& szSignData,
                const std::string& szCompressMethod) {
  if (szCompressMethod.size() != 2)
    return report.Fail(__LINE__, "[Error] Data szCompressMethod_2 Len[%d]",
                       static_cast<int>(szCompressMethod.size()));
  if (szKey.size() != kKeyLength)
    return report.Fail(__LINE__, "[Error] Data szKey_16 Len[%d]", static_cast<int>(szKey.size()));
  if (szSignData.size() < 2 || szSignData.size() > kMaxSignText || szSignData.size() % 2 != 0)
    return report.Fail(__LINE__, "[Error] Data szSignData_v1536_2 Len[%d]",
                       static_cast<int>(szSignData.size()));
  return ZEB_OK;
}

} // namespace

int SignToBMP(const std::string& szKey, const std::string& szSignData, CRun_ProcInfo& info, bool bSignRead,
              const std::string& szCompressMethod) {
  CSignReport report(info, bSignRead);
  const std::string szPath = zeb::platform::ResolveModulePath(info.Para().GetPara(PARA_SignBMPSavePath));
  // The old bitmap never outlives a new signature, whatever becomes of it.
  if (!zeb::platform::DeleteWritableFile(szPath) && zeb::platform::IsFile(szPath))
    return report.Fail(__LINE__, "[Error] File Delete. [%s]", szPath.c_str());
  if (int iResult = CheckInputs(report, szKey, szSignData, szCompressMethod); iResult != 0) return iResult;

  SecureBytes dataKey, plain;
  if (int iResult = MakeDataKey(report, info, szKey, szCompressMethod[0] == '0', dataKey); iResult != 0)
    return iResult;
  if (int iResult = DecryptSignData(report, szSignData, dataKey, plain); iResult != 0) return iResult;

  SCanvas canvas;
  const SBitmapLayout* pLayout = nullptr;
  if (szCompressMethod[1] == '0') {
    if (!DecodeNullRle(plain, canvas))
      return report.Fail(__LINE__, "%s", "[Error] NULL+RLE UnCompressSignData.");
    pLayout = &kNullRleLayout;
  } else if (szCompressMethod[1] == '1') {
    DrawStrokes(plain, canvas);
    pLayout = &kStrokeLayout;
  } else {
    return report.Fail(__LINE__, "[Error] szCompressMethod_2[%s]", szCompressMethod.c_str());
  }
  const SecureBytes file = BitmapFile(*pLayout, canvas);
  if (!zeb::platform::WriteWholeFile(szPath, file.data(), file.size()))
    return report.Fail(__LINE__, "[Error] File Open. [%s]", szPath.c_str());
  return ZEB_OK;
}
