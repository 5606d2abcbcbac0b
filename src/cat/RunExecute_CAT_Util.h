// Conversions the terminal utilities need that involve no exchange.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/SecureBuffer.h"

class CRun_ProcInfo;

class CRunExecute_CAT_Util {
public:
  // A 1-bit bitmap file as the terminal's image data: the rows from top to
  // bottom with the file's row padding, each byte inverted and its bits
  // reversed (a set bit is ink, the leftmost pixel is bit 0). Bottom-up and
  // top-down files alike; iHeight is the number of rows. 0, or -1 reported
  // on the instance.
  // Only a regular file no larger than the largest bitmap accepted is read;
  // images beyond the terminal's 256 x 128 are refused.
  static int CAT_BMP2Data(CRun_ProcInfo& info, const std::string& szPath, int& iWidth, int& iHeight,
                          SecureBytes& imageData);
  // The same conversion of the file's bytes; szPath names it in messages.
  static int CAT_BitmapToData(CRun_ProcInfo& info, const std::string& szPath,
                              const std::vector<std::uint8_t>& file, int& iWidth, int& iHeight,
                              SecureBytes& imageData);
};
