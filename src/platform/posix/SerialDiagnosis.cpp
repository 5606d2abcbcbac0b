/*
 * Puts an errno value from opening a serial port or setting its speed into a cause with words for
 * the user, and separately lists and describes the serial devices of the machine. A refused or
 * busy open is looked into further: the stat result of the device leads to its group, or through
 * /proc to the process holding it. Descriptions start from the resolved path and climb the
 * device's sysfs folders. No state is kept between calls, and a lookup that fails leaves its field
 * empty.
 */
#include "platform/SerialDiagnosis.h"

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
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

// Empty when the process has ended since its pid was found.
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
    // A line such as "1: FLOCK ADVISORY WRITE 1234 00:05:678 0 EOF" gives pid 1234 and file
    // 00:05:678. A process still waiting for a lock is listed with "->" in second place, so it is
    // not taken for the holder.
    if (!(fields >> szNumber >> szKind >> szMode >> szAccess >> lPid >> szFile) || szKind != "FLOCK")
      continue;
    unsigned uMajor = 0, uMinor = 0;
    unsigned long ulInode = 0;
    // Major and minor are hexadecimal, the inode decimal.
    if (std::sscanf(szFile.c_str(), "%x:%x:%lu", &uMajor, &uMinor, &ulInode) != 3) continue;
    // The numbers are those of the file system the node lies on, hence st_dev here and not the
    // device's own st_rdev.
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
    // Names that are no number, such as "self", become 0 and are skipped.
    if (lPid <= 0 || lPid == getpid()) continue;
    const std::string szFds = std::string("/proc/") + entry->d_name + "/fd";
    DIR* fds = ::opendir(szFds.c_str());
    // Processes of other users usually end here, so a result of 0 does not prove that the device
    // is free.
    if (fds == nullptr) continue;
    while (dirent* fd = ::readdir(fds)) {
      struct stat st {};
      // stat follows the descriptor's link to the open file itself. st_rdev means something for
      // device nodes only, hence the S_ISCHR test.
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
  // Group 0 is not named. The entry lies in storage the C library reuses, so the name is copied at
  // once.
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
  // The lock table comes first because it names a lock's owner directly; a device held without
  // such a lock can only be found by its open descriptors.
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
  // ENXIO and ENODEV can come from a node that exists with no device behind it.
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
  // Only EINVAL is read as a refused rate; other errors keep the system's own words.
  if (iError != EINVAL) return Cause(SerialFault::Other, std::strerror(iError));
  std::string szRates;
  for (std::uint32_t dwRate : SerialBaudRates())
    szRates += (szRates.empty() ? "" : ", ") + std::to_string(dwRate);
  return Cause(SerialFault::UnsupportedSpeed, "unsupported speed " + std::to_string(dwBaudRate) +
                                                  " Bd (the line speeds are " + szRates + ")");
}

namespace {

// A missing or unreadable file gives the same empty string as an empty one; callers use that as
// their test for existence.
std::string FirstLine(const std::string& szPath) {
  std::ifstream in(szPath);
  std::string szLine;
  std::getline(in, szLine);
  return szLine;
}

// Empty when the path or the target of a link does not exist. realpath allocates the result, so it
// is freed here after copying.
std::string RealPath(const std::string& szPath) {
  char* pResolved = ::realpath(szPath.c_str(), nullptr);
  if (pResolved == nullptr) return "";
  std::string szResolved = pResolved;
  std::free(pResolved);
  return szResolved;
}

std::string BaseName(const std::string& szPath) { return szPath.substr(szPath.find_last_of('/') + 1); }

std::vector<std::string> FolderEntries(const std::string& szFolder) {
  std::vector<std::string> names;
  if (DIR* folder = ::opendir(szFolder.c_str())) {
    while (dirent* entry = ::readdir(folder))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    ::closedir(folder);
  }
  // readdir promises no order. Sorting is by bytes, so ttyUSB10 comes before ttyUSB2.
  std::sort(names.begin(), names.end());
  return names;
}

// A port of the 8250 driver that has no UART behind it reports type 0.
bool HasHardware(const std::string& szTtyName) {
  const std::string szType = FirstLine("/sys/class/tty/" + szTtyName + "/type");
  return !szType.empty() && szType != "0";
}

// The driver of a device number as the kernel lists them in /proc/tty/drivers
// ("pty_slave /dev/pts 136 0-1048575 pty:slave").
std::string DriverOfNumber(unsigned uMajor, unsigned uMinor) {
  std::ifstream drivers("/proc/tty/drivers");
  for (std::string szLine; std::getline(drivers, szLine);) {
    std::istringstream fields(szLine);
    std::string szName, szPrefix, szMinors;
    unsigned uDriverMajor = 0, uLow = 0, uHigh = 0;
    if (!(fields >> szName >> szPrefix >> uDriverMajor >> szMinors) || uDriverMajor != uMajor) continue;
    // Drivers can share a major number, so the minor decides: "64-95" takes 64 to 95 inclusive, a
    // lone "64" just that one.
    const int n = std::sscanf(szMinors.c_str(), "%u-%u", &uLow, &uHigh);
    if ((n == 1 && uMinor == uLow) || (n == 2 && uMinor >= uLow && uMinor <= uHigh)) return szName;
  }
  return "";
}

// The USB device above a tty's device folder: the first folder upwards
// that names a vendor.
void AddUsbIdentity(std::string szFolder, SerialDeviceInfo& info) {
  // From .../1-2/1-2:1.0/ttyUSB0 the third step reaches 1-2, which has the vendor file. The climb
  // stops there, as a hub further up has one too.
  for (int i = 0; i < 5 && szFolder.size() > 1;
       ++i, szFolder = szFolder.substr(0, szFolder.find_last_of('/'))) {
    const std::string szVendor = FirstLine(szFolder + "/idVendor");
    if (szVendor.empty()) continue;
    info.szVidPid = szVendor + ":" + FirstLine(szFolder + "/idProduct");
    const std::string szMaker = FirstLine(szFolder + "/manufacturer");
    const std::string szProduct = FirstLine(szFolder + "/product");
    info.szDescription = szMaker + (szMaker.empty() || szProduct.empty() ? "" : " ") + szProduct;
    return;
  }
}

// The driver of the device folder or of the first folder above it with one;
// the kernel's generic serial port layer is left out for the driver below it.
std::string DriverAbove(std::string szFolder) {
  for (int i = 0; i < 4 && szFolder.size() > 1;
       ++i, szFolder = szFolder.substr(0, szFolder.find_last_of('/'))) {
    // The link resolves to a path such as /sys/bus/platform/drivers/serial8250, whose last part is
    // the driver's name.
    const std::string szDriver = RealPath(szFolder + "/driver");
    if (!szDriver.empty() && szDriver.find("/bus/serial-base/") == std::string::npos)
      return BaseName(szDriver);
  }
  return "";
}

} // namespace

std::vector<std::string> SerialDevicePaths() {
  std::vector<std::string> paths;
  for (const std::string& szName : FolderEntries("/dev")) {
    const bool bPort = szName.starts_with("ttyS") && HasHardware(szName);
    if (bPort || szName.starts_with("ttyUSB") || szName.starts_with("ttyACM"))
      paths.push_back("/dev/" + szName);
  }
  // These are links to devices that may be listed above already, so one device can appear under
  // two names.
  for (const std::string& szName : FolderEntries("/dev/serial/by-id"))
    paths.push_back("/dev/serial/by-id/" + szName);
  return paths;
}

SerialDeviceInfo DescribeSerialDevice(const std::string& szPath) {
  SerialDeviceInfo info;
  const std::string szReal = RealPath(szPath);
  // Set only when the given path was not the real one, as with a by-id link.
  if (!szReal.empty() && szReal != szPath) info.szTarget = szReal;
  struct stat st {};
  if (szReal.empty() || ::stat(szReal.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return info;
  const std::string szSysfs = "/sys/class/tty/" + BaseName(szReal) + "/device";
  const std::string szDevice = RealPath(szSysfs);
  if (!szDevice.empty()) {
    info.szDriver = DriverAbove(szDevice);
    AddUsbIdentity(szDevice, info);
  }
  // Devices without a sysfs device folder, such as pseudo-terminals, get their driver from the
  // device number instead.
  if (info.szDriver.empty()) info.szDriver = DriverOfNumber(major(st.st_rdev), minor(st.st_rdev));
  return info;
}

} // namespace zeb::platform
