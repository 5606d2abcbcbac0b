// Signature data as a terminal sends it, made by the tests: a picture as a
// "NULL+RLE" page image or as "AV" strokes, sealed (DES under a data key,
// "#"-escaped, hexadecimal text), and the bitmap file read back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/Cipher_DES.h"

namespace signtest {

using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 128;
constexpr int kHeight = 64;
constexpr std::size_t kFileSize = 1086;
constexpr std::size_t kPixelOffset = 62;

// A 128 x 64 drawing, rows from the top.
struct Picture {
  std::array<std::array<bool, kWidth>, kHeight> ink{};
  void Set(int x, int y) { ink[y][x] = true; }
  bool operator==(const Picture&) const = default;
};

// The terminal's page image: 8 bands of 128 column bytes, the first band
// the bottom 8 rows; bit b is the band's row b from its top.
inline Bytes PageImage(const Picture& picture) {
  Bytes page(1024, 0);
  for (int band = 0; band < 8; ++band)
    for (int x = 0; x < kWidth; ++x)
      for (int b = 0; b < 8; ++b)
        if (picture.ink[(7 - band) * 8 + b][x]) page[band * 128 + x] |= static_cast<std::uint8_t>(1 << b);
  return page;
}

// Zero bytes as 0 and a count.
inline Bytes ZeroStage(const Bytes& page) {
  Bytes out;
  for (std::size_t i = 0; i < page.size();) {
    if (page[i] != 0) {
      out.push_back(page[i++]);
      continue;
    }
    std::size_t n = 0;
    while (i < page.size() && page[i] == 0 && n < 255) ++i, ++n;
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

// Runs of 3 or more as (count, byte), everything else as (-count, bytes).
inline Bytes RunLengthStage(const Bytes& in) {
  Bytes out;
  auto runAt = [&](std::size_t i) {
    std::size_t n = 1;
    while (i + n < in.size() && in[i + n] == in[i] && n < 127) ++n;
    return n;
  };
  for (std::size_t i = 0; i < in.size();) {
    if (std::size_t n = runAt(i); n >= 3) {
      out.push_back(static_cast<std::uint8_t>(n));
      out.push_back(in[i]);
      i += n;
      continue;
    }
    std::size_t start = i;
    while (i < in.size() && i - start < 128 && runAt(i) < 3) ++i;
    out.push_back(static_cast<std::uint8_t>(-static_cast<int>(i - start)));
    out.insert(out.end(), in.begin() + start, in.begin() + i);
  }
  return out;
}

// The compressed form: BCD length of the zero stage's output, then the
// run-length stage over it.
inline Bytes NullRle(const Bytes& zeroStage) {
  const std::size_t n = zeroStage.size();
  Bytes out = {static_cast<std::uint8_t>((n / 1000) << 4 | (n / 100 % 10)),
               static_cast<std::uint8_t>((n / 10 % 10) << 4 | (n % 10))};
  const Bytes runs = RunLengthStage(zeroStage);
  out.insert(out.end(), runs.begin(), runs.end());
  return out;
}

inline Bytes CompressPicture(const Picture& picture) { return NullRle(ZeroStage(PageImage(picture))); }

// One "AV" record: a point (connected to the last one or not) and steps.
struct Stroke {
  bool bConnect;
  int x, y;
  std::vector<std::pair<int, int>> steps; // dx, dy: -7 to 7
};

inline Bytes StrokeBytes(const std::vector<Stroke>& strokes) {
  Bytes out = {0}; // byte 0 is not used
  for (const Stroke& stroke : strokes) {
    out.push_back(static_cast<std::uint8_t>((stroke.bConnect ? 0x80 : 0) | stroke.x));
    out.push_back(static_cast<std::uint8_t>(stroke.y));
    out.push_back(static_cast<std::uint8_t>(stroke.steps.size()));
    for (auto [dx, dy] : stroke.steps)
      out.push_back(static_cast<std::uint8_t>((dx > 0 ? 0x80 : 0) | (dx < 0 ? -dx : dx) << 4 |
                                              (dy > 0 ? 0x08 : 0) | (dy < 0 ? -dy : dy)));
  }
  return out;
}

inline std::string HexOf(const Bytes& bytes) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

inline Bytes Escape(const Bytes& bytes) {
  Bytes out;
  for (std::uint8_t c : bytes) {
    if (c < 0x20 || c == '#') {
      out.push_back('#');
      out.push_back(c | 0x40);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

inline Bytes Encrypt(Bytes plain, const Bytes& dataKey) {
  plain.resize((plain.size() + 7) / 8 * 8, 0);
  const CDesKey key(dataKey.data());
  for (std::size_t i = 0; i < plain.size(); i += 8) key.EncryptBlock(&plain[i], &plain[i]);
  return plain;
}

// Sign data as the terminal sends it.
inline std::string Seal(const Bytes& plain, const Bytes& dataKey) {
  return HexOf(Escape(Encrypt(plain, dataKey)));
}

inline Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The image key of compress methods "0x": the data key encrypted under the
// key-encryption key, as 16 hexadecimal digits.
inline std::string HexImageKey(const Bytes& dataKey, const std::string& szKek) {
  Bytes sealed(8);
  CDesKey(BytesOf(szKek).data()).EncryptBlock(dataKey.data(), sealed.data());
  return HexOf(sealed);
}

// The data key behind eight key characters of the other compress methods.
inline Bytes DataKeyOfText(const std::string& szKeyText, const std::string& szKek) {
  Bytes dataKey(8);
  CDesKey(BytesOf(szKek).data()).DecryptBlock(BytesOf(szKeyText).data(), dataKey.data());
  return dataKey;
}

// The picture a bitmap file shows; bInkIsOne tells the file's bit sense.
inline Picture PictureOfFile(const std::string& file, bool bInkIsOne) {
  Picture picture;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const auto c = static_cast<std::uint8_t>(file[kPixelOffset + (63 - y) * 16 + x / 8]);
      picture.ink[y][x] = ((c >> (7 - x % 8)) & 1) == (bInkIsOne ? 1 : 0);
    }
  return picture;
}

} // namespace signtest
