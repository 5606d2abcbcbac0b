// A new file beside the old one, readable by its owner only (a protected
// access list: full access for the owner, nothing inherited), moved into
// the old one's place in one step.
#include "platform/PrivateFile.h"

#include <windows.h>

#include <sddl.h>

#include "platform/Platform.h"

namespace zeb::platform {

namespace {

constexpr const char* kOwnerOnly = "D:P(A;;FA;;;OW)";

bool WriteNew(const std::string& szPath, const void* pData, std::size_t nSize) {
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof security;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(kOwnerOnly, SDDL_REVISION_1,
                                                              &security.lpSecurityDescriptor, nullptr))
    return false;
  HANDLE hFile =
      ::CreateFileA(szPath.c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ::LocalFree(security.lpSecurityDescriptor);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  const auto* p = static_cast<const char*>(pData);
  bool bOk = true;
  while (bOk && nSize > 0) {
    DWORD dwDone = 0;
    const DWORD dwChunk = nSize > 0x40000000u ? 0x40000000u : static_cast<DWORD>(nSize);
    bOk = ::WriteFile(hFile, p, dwChunk, &dwDone, nullptr) && dwDone > 0;
    p += dwDone;
    nSize -= dwDone;
  }
  bOk = ::FlushFileBuffers(hFile) && bOk;
  return ::CloseHandle(hFile) && bOk;
}

} // namespace

bool ReplacePrivateFile(const std::string& szPath, const void* pData, std::size_t nSize) {
  // One name per writer: several may replace the same file at once.
  const std::string szNew = szPath + ".new-" + std::to_string(ProcessId()) + "-" + std::to_string(ThreadId());
  if (WriteNew(szNew, pData, nSize) &&
      ::MoveFileExA(szNew.c_str(), szPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  ::DeleteFileA(szNew.c_str());
  return false;
}

} // namespace zeb::platform
