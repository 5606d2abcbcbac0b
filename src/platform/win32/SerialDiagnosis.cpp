// Why a COM port could not be opened or set up, from the system's error
// numbers, and the COM ports the system has (the serial device map of the
// registry).
#include "platform/SerialDiagnosis.h"

#include <windows.h>

#include <utility>

namespace zeb::platform {

namespace {

SerialCause Cause(SerialFault fault, std::string szWords) {
  SerialCause cause;
  cause.fault = fault;
  cause.szWords = std::move(szWords);
  return cause;
}

// FORMAT_MESSAGE_IGNORE_INSERTS keeps placeholders such as %1 as plain text, since no arguments
// are passed for them. A number the system has no text for gives n = 0, so the string stays empty
// and the number itself is reported, as in "system error 99999".
std::string SystemWords(int iError) {
  char szText[512] = {};
  const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                   static_cast<DWORD>(iError), 0, szText, sizeof szText, nullptr);
  std::string szWords(szText, n);
  // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
  // is denied", fit to stand inside a longer sentence.
  while (!szWords.empty() && (szWords.back() == '\r' || szWords.back() == '\n' || szWords.back() == '.'))
    szWords.pop_back();
  return szWords.empty() ? "system error " + std::to_string(iError) : szWords;
}

} // namespace

SerialCause DescribeSerialOpenError(int iError, const std::string& szDevicePath) {
  switch (iError) {
  case 0:
    return {};
  case ERROR_ACCESS_DENIED:
  // A port opened with share mode 0 refuses a second opener with one of these two codes, so both
  // give the same cause.
  case ERROR_SHARING_VIOLATION:
    return Cause(SerialFault::HeldByAnother, szDevicePath + " is held by another program");
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
    return Cause(SerialFault::NoSuchDevice, "no port " + szDevicePath + " on this computer");
  default:
    return Cause(SerialFault::Other, SystemWords(iError));
  }
}

SerialCause DescribeSerialSpeedError(int iError, std::uint32_t dwBaudRate) {
  if (iError == 0) return {};
  if (iError == ERROR_INVALID_PARAMETER)
    return Cause(SerialFault::UnsupportedSpeed,
                 "the port does not take " + std::to_string(dwBaudRate) + " Bd");
  return Cause(SerialFault::Other, SystemWords(iError));
}

std::vector<std::string> SerialDevicePaths() {
  std::vector<std::string> paths;
  HKEY hKey = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &hKey) !=
      ERROR_SUCCESS)
    return paths;
  for (DWORD i = 0;; ++i) {
    char szName[256] = {};
    char szPort[64] = {};
    // RegEnumValueA overwrites both sizes with the lengths it found, so they are set afresh for
    // each value.
    DWORD nName = sizeof szName;
    // One byte is held back so that szPort still ends in a zero when the stored text has no
    // terminator.
    DWORD nPort = sizeof szPort - 1;
    DWORD dwType = 0;
    if (::RegEnumValueA(hKey, i, szName, &nName, nullptr, &dwType, reinterpret_cast<BYTE*>(szPort), &nPort) !=
        ERROR_SUCCESS)
      break;
    // The value's data holds the port name, its name the driver's device. "COM12" becomes
    // "\\.\COM12", the form CreateFile needs for port numbers above 9.
    if (dwType == REG_SZ) paths.push_back(std::string("\\\\.\\") + szPort);
  }
  ::RegCloseKey(hKey);
  return paths;
}

// The device map names no driver or maker.
SerialDeviceInfo DescribeSerialDevice(const std::string&) { return {}; }

} // namespace zeb::platform
