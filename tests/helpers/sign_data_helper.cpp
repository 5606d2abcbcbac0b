// Signature data as a sign pad seals it, for the tests through the public
// interface, which cannot reach the module's ciphers:
//   sign_data_helper KEY_TEXT KEK BITMAP
// prints the sealed data of a fixed drawing (compress method "10": the data
// key behind characters 5 to 12 of the key text, "NULL+RLE") as
// hexadecimal text, and writes the bitmap the module makes of it to BITMAP.
#include <cstdio>
#include <string>

#include "SignImageBuilder.h"
#include "engine/Run_ProcInfo.h"
#include "sign/Utility_SignToBMP.h"
#include "support/DB_Parameter.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string szKeyText = argv[1];
  const std::string szKek = argv[2];
  if (szKeyText.size() != 16 || szKek.size() != 8) return 2;
  signtest::Picture picture;
  for (int x = 8; x < 120; ++x) picture.Set(x, 32 + (x / 4) % 9);
  const std::string szSealed = signtest::Seal(signtest::CompressPicture(picture),
                                              signtest::DataKeyOfText(szKeyText.substr(4, 8), szKek));
  CRun_ProcInfo info(1);
  info.Para().SetPara(PARA_SignKeyA, szKek, 1);
  info.Para().SetPara(PARA_SignBMPSavePath, argv[3], 1);
  if (SignToBMP(szKeyText, szSealed, info, true, "10") != 0) return 1;
  std::printf("%s\n", szSealed.c_str());
  return 0;
}
