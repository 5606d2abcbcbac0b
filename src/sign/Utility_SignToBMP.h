// The terminal's signature (compressed, encrypted, escaped, as hexadecimal
// text) turned into a 128 x 64 monochrome bitmap file at the path of the
// setting SignBMPSavePath.
#pragma once

#include <string>

#include "ZEB_Module.h"

class CRun_ProcInfo;

constexpr int SIGN_BMP_ERROR = ZEB_ERR_SIGN_IMAGE;

// szKey: the 16-character image key; szCompressMethod: key form and
// decompression, two characters. The old file at the path is deleted first.
// 0, or SIGN_BMP_ERROR: after a signature read (bSignRead) the message goes
// to the instance's error text and the log, otherwise to the log only.
int SignToBMP(const std::string& szKey, const std::string& szSignData, CRun_ProcInfo& info, bool bSignRead,
              const std::string& szCompressMethod);
