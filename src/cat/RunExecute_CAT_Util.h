// Conversions the terminal utilities need that involve no exchange.
#pragma once

#include <string>

#include "support/SecureBuffer.h"

class CRun_ProcInfo;

class CRunExecute_CAT_Util {
public:
  // A 1-bit bitmap file as the terminal's image data: the rows from top to
  // bottom with the file's row padding, each byte inverted and its bits
  // reversed (a set bit is ink, the leftmost pixel is bit 0). Bottom-up and
  // top-down files alike; iHeight is the number of rows. 0, or -1 reported
  // on the instance.
  static int CAT_BMP2Data(CRun_ProcInfo& info, const std::string& szPath, int& iWidth, int& iHeight,
                          SecureBytes& imageData);
};
