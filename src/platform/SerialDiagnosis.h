// Why a serial device could not be opened or set up, in words a person can
// act on: the module logs it, and a command-line program turns it into a
// hint. And which serial devices the system has, as a person recognises
// them. One backend per operating system (posix/ now).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zeb::platform {

enum class SerialFault {
  NoFault,
  NoPermission,     // the user may not open the device
  HeldByAnother,    // another process has it open for itself
  NoSuchDevice,     // nothing behind the path
  UnsupportedSpeed, // the device does not take the line speed
  Other,
};

struct SerialCause {
  SerialFault fault = SerialFault::NoFault;
  std::string szWords;      // "held by another process (pid 4711, catsim)"
  std::string szGroup;      // NoPermission: the group that may open the device, when it has one
  long lHolderPid = 0;      // HeldByAnother: the holder, where the system tells it
  std::string szHolderName; // and its program name
};

// An error number of SerialDevice::Open for the device at that path.
SerialCause DescribeSerialOpenError(int iError, const std::string& szDevicePath);
// An error number of SerialDevice::WriteLineSettings at that rate.
SerialCause DescribeSerialSpeedError(int iError, std::uint32_t dwBaudRate);

struct SerialDeviceInfo {
  std::string szTarget;      // the device a link leads to; empty when the path is the device
  std::string szDriver;      // "ftdi_sio", "cdc_acm", "pty_slave" ...; empty when unknown
  std::string szDescription; // a USB device's maker and product
  std::string szVidPid;      // a USB device's vendor and product id, "0403:6001"
};

// The serial devices of the system: serial ports with hardware behind them,
// USB serial adapters and modems, and their stable names by id.
std::vector<std::string> SerialDevicePaths();
SerialDeviceInfo DescribeSerialDevice(const std::string& szPath);

} // namespace zeb::platform
