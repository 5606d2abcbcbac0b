/*
 * Replaces a file as a whole: the data goes to a temporary file in the same folder, which is then
 * renamed over the target, so readers see either the old content or the new.
 */
#include "platform/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace zeb::platform {

namespace {

bool WriteAll(int fd, const void* pData, std::size_t nSize) {
  const auto* p = static_cast<const std::uint8_t*>(pData);
  while (nSize > 0) {
    const ssize_t n = ::write(fd, p, nSize);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    nSize -= static_cast<std::size_t>(n);
  }
  return true;
}

} // namespace

bool ReplacePrivateFile(const std::string& szPath, const void* pData, std::size_t nSize) {
  // mkstemp makes the file with mode 0600 under a name no other writer uses.
  std::string szTemp = szPath + ".XXXXXX";
  // Overwrites the X's in szTemp with the name chosen, which rename and unlink need below.
  const int fd = ::mkostemp(szTemp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  bool bOk = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, pData, nSize) && ::fsync(fd) == 0;
  bOk = ::close(fd) == 0 && bOk;
  if (bOk && ::rename(szTemp.c_str(), szPath.c_str()) == 0) return true;
  ::unlink(szTemp.c_str());
  return false;
}

} // namespace zeb::platform
