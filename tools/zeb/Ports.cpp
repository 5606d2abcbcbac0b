// zeb ports: the serial ports the module can see under the names the
// settings use, and every serial device of the system.
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Command.h"
#include "platform/Platform.h"
#include "platform/SerialDiagnosis.h"
#include "platform/SerialPort.h"

namespace {

constexpr int kHighestComPort = 256;

struct SPortSeen {
  std::string szName;
  std::string szDevice;
  std::string szState;
  zeb::platform::SerialDeviceInfo info;
};

// Whether the module could open the device now: "free", "in use" (another
// process holds it), "no permission"; none for a device that is not there.
std::optional<std::string> StateOf(const std::string& szDevice) {
  zeb::platform::SerialDevice device;
  const int iError = device.Open(szDevice);
  device.Close();
  const zeb::platform::SerialCause cause = zeb::platform::DescribeSerialOpenError(iError, szDevice);
  switch (cause.fault) {
  case zeb::platform::SerialFault::NoFault:
    return "free";
  case zeb::platform::SerialFault::HeldByAnother:
    return cause.lHolderPid ? "in use (pid " + std::to_string(cause.lHolderPid) + ")" : "in use";
  case zeb::platform::SerialFault::NoPermission:
    return "no permission";
  case zeb::platform::SerialFault::NoSuchDevice:
    return std::nullopt;
  default:
    return cause.szWords;
  }
}

std::optional<SPortSeen> ProbePort(const std::string& szName, const std::string& szDevice) {
  if (!zeb::platform::PathExists(szDevice)) return std::nullopt;
  const auto state = StateOf(szDevice);
  if (!state) return std::nullopt;
  return SPortSeen{szName, szDevice, *state, zeb::platform::DescribeSerialDevice(szDevice)};
}

// The COMn names with a device behind them, then every serial device that
// none of them names.
std::vector<SPortSeen> PortsSeen() {
  std::vector<SPortSeen> ports;
  std::set<std::string> devices;
  for (int n = 1; n <= kHighestComPort; ++n) {
    const std::string szName = "\\\\.\\COM" + std::to_string(n);
    const auto port = ProbePort(szName, zeb::platform::ResolveSerialPortName(szName));
    if (port && devices.insert(port->szDevice).second) ports.push_back(*port);
  }
  for (const std::string& szDevice : zeb::platform::SerialDevicePaths())
    if (devices.insert(szDevice).second)
      if (const auto port = ProbePort(szDevice, szDevice)) ports.push_back(*port);
  return ports;
}

// "pty_slave", "ftdi_sio  0403:6001  FTDI FT232R USB UART"
std::string DetailsOf(const zeb::platform::SerialDeviceInfo& info) {
  std::string szDetails = info.szDriver.empty() ? "driver unknown" : info.szDriver;
  if (!info.szVidPid.empty()) szDetails += "  " + info.szVidPid;
  if (!info.szDescription.empty()) szDetails += "  " + info.szDescription;
  return szDetails;
}

void PrintPort(const SPortSeen& port, bool bVerbose) {
  // A device listed by its own name shows only where a link leads.
  std::string szDevice = port.szName == port.szDevice ? "" : port.szDevice;
  if (!port.info.szTarget.empty()) szDevice += (szDevice.empty() ? "-> " : " -> ") + port.info.szTarget;
  std::string szLine = PadRight(port.szName, 14) + " " + PadRight(port.szState, 13) + " " + szDevice;
  while (szLine.back() == ' ') szLine.pop_back();
  std::printf("%s\n", szLine.c_str());
  if (bVerbose) std::printf("%s %s\n", PadRight("", 14).c_str(), DetailsOf(port.info).c_str());
}

CJson PortJson(const SPortSeen& port) {
  return CJson::Object()
      .Set("name", CJson::Text(port.szName))
      .Set("state", CJson::Text(port.szState))
      .Set("device", CJson::Text(port.szDevice))
      .Set("target", CJson::Text(port.info.szTarget))
      .Set("driver", CJson::Text(port.info.szDriver))
      .Set("description", CJson::Text(port.info.szDescription))
      .Set("vidpid", CJson::Text(port.info.szVidPid));
}

} // namespace

int Ports(const SArguments& args) {
  if (!args.words.empty()) return UsageError("ports takes no arguments", "ports");
  CJson list = CJson::Array();
  for (const SPortSeen& port : PortsSeen()) {
    if (args.bJson)
      list.Push(PortJson(port));
    else
      PrintPort(port, args.bVerbose);
  }
  if (args.bJson) PrintJson(CJson::Object().Set("ports", std::move(list)));
  return 0;
}
