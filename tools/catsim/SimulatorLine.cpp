/*
 * Opens and links the serial line, opens the record file and parses bounded numbers; the two
 * openers fail with an empty result and a text in szError, the parser with false alone.
 */
#include "SimulatorLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace catsim {

std::unique_ptr<SerialLine> OpenLinkedLine(const std::string& szDevice, int iBaudrate,
                                           const std::string& szLink, std::string& szError) {
  std::unique_ptr<SerialLine> line = szDevice.empty() ? SerialLine::OpenPseudoTerminal(szError)
                                                      : SerialLine::OpenDevice(szDevice, iBaudrate, szError);
  // A failed link closes the line again, so callers have one empty result to test.
  if (line && !szLink.empty() && !MakeLink(line->Name(), szLink, szError)) line.reset();
  return line;
}

std::FILE* OpenRecordFile(const std::string& szPath, std::string& szError) {
  std::FILE* pFile = std::fopen(szPath.c_str(), "w");
  if (pFile == nullptr) szError = szPath + ": " + std::strerror(errno);
  return pFile;
}

bool ReadNumberOption(const char* szValue, int& iValue) {
  char* pEnd = nullptr;
  const long iRead = std::strtol(szValue, &pEnd, 10);
  // Overflow gives a limit of long, which the range check refuses; iValue is then left untouched.
  if (*szValue == '\0' || *pEnd != '\0' || iRead < 0 || iRead > 86400000) return false;
  iValue = static_cast<int>(iRead);
  return true;
}

} // namespace catsim
