#include "platform/SerialDiagnosis.h"

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/SerialPort.h"

namespace zeb::platform {

namespace {

SerialCause Cause(SerialFault fault, std::string szWords) {
  SerialCause cause;
  cause.fault = fault;
  cause.szWords = std::move(szWords);
  return cause;
}

std::string ProgramName(long lPid) {
  std::ifstream comm("/proc/" + std::to_string(lPid) + "/comm");
  std::string szName;
  std::getline(comm, szName);
  return szName;
}

// The process holding a whole-file lock on the device (/proc/locks names
// the file by its file system's device and its inode).
long LockHolder(const struct stat& device) {
  std::ifstream locks("/proc/locks");
  for (std::string szLine; std::getline(locks, szLine);) {
    std::istringstream fields(szLine);
    std::string szNumber, szKind, szMode, szAccess, szFile;
    long lPid = 0;
    if (!(fields >> szNumber >> szKind >> szMode >> szAccess >> lPid >> szFile) || szKind != "FLOCK")
      continue;
    unsigned uMajor = 0, uMinor = 0;
    unsigned long ulInode = 0;
    if (std::sscanf(szFile.c_str(), "%x:%x:%lu", &uMajor, &uMinor, &ulInode) != 3) continue;
    if (makedev(uMajor, uMinor) == device.st_dev && ulInode == device.st_ino && lPid != getpid()) return lPid;
  }
  return 0;
}

// A process that has the device open, among those this user may look at.
long OpenedBy(const struct stat& device) {
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return 0;
  long lFound = 0;
  while (dirent* entry = ::readdir(processes)) {
    const long lPid = std::atol(entry->d_name);
    if (lPid <= 0 || lPid == getpid()) continue;
    const std::string szFds = std::string("/proc/") + entry->d_name + "/fd";
    DIR* fds = ::opendir(szFds.c_str());
    if (fds == nullptr) continue;
    while (dirent* fd = ::readdir(fds)) {
      struct stat st {};
      if (fd->d_name[0] != '.' && ::stat((szFds + "/" + fd->d_name).c_str(), &st) == 0 &&
          st.st_rdev == device.st_rdev && st.st_ino == device.st_ino && S_ISCHR(st.st_mode)) {
        lFound = lPid;
        break;
      }
    }
    ::closedir(fds);
    if (lFound != 0) break;
  }
  ::closedir(processes);
  return lFound;
}

SerialCause NoPermission(const std::string& szDevicePath) {
  SerialCause cause = Cause(SerialFault::NoPermission, "no permission to open the device");
  struct stat st {};
  if (::stat(szDevicePath.c_str(), &st) != 0) return cause;
  if (const group* pGroup = ::getgrgid(st.st_gid); pGroup != nullptr && st.st_gid != 0) {
    cause.szGroup = pGroup->gr_name;
    cause.szWords += " (group " + cause.szGroup + ")";
  }
  return cause;
}

SerialCause HeldByAnother(const std::string& szDevicePath) {
  SerialCause cause = Cause(SerialFault::HeldByAnother, "held by another process");
  struct stat st {};
  if (::stat(szDevicePath.c_str(), &st) != 0) return cause;
  cause.lHolderPid = LockHolder(st);
  if (cause.lHolderPid == 0) cause.lHolderPid = OpenedBy(st);
  if (cause.lHolderPid == 0) return cause;
  cause.szHolderName = ProgramName(cause.lHolderPid);
  cause.szWords += " (pid " + std::to_string(cause.lHolderPid) +
                   (cause.szHolderName.empty() ? "" : ", " + cause.szHolderName) + ")";
  return cause;
}

} // namespace

SerialCause DescribeSerialOpenError(int iError, const std::string& szDevicePath) {
  switch (iError) {
  case 0:
    return {};
  case EACCES:
  case EPERM:
    return NoPermission(szDevicePath);
  case EBUSY:
  case EWOULDBLOCK:
    return HeldByAnother(szDevicePath);
  case ENOENT:
  case ENXIO:
  case ENODEV:
  case ENOTDIR:
    return Cause(SerialFault::NoSuchDevice, "no such device");
  default:
    return Cause(SerialFault::Other, std::strerror(iError));
  }
}

SerialCause DescribeSerialSpeedError(int iError, std::uint32_t dwBaudRate) {
  if (iError == 0) return {};
  if (iError != EINVAL) return Cause(SerialFault::Other, std::strerror(iError));
  std::string szRates;
  for (std::uint32_t dwRate : SerialBaudRates())
    szRates += (szRates.empty() ? "" : ", ") + std::to_string(dwRate);
  return Cause(SerialFault::UnsupportedSpeed, "unsupported speed " + std::to_string(dwBaudRate) +
                                                  " Bd (the line speeds are " + szRates + ")");
}

} // namespace zeb::platform
