// zeb ports: the serial ports the module can see under the names the
// settings use.
#include <cstdio>
#include <optional>
#include <set>
#include <string>

#include "Command.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"

namespace {

constexpr int kHighestComPort = 256;

struct SPortSeen {
  std::string szName;
  std::string szDevice;
  const char* szState;
};

// A port the module could open now ("free"), or one another program holds
// ("in use"); nothing for names without a device behind them.
std::optional<SPortSeen> ProbePort(const std::string& szName) {
  const std::string szDevice = zeb::platform::ResolveSerialPortName(szName);
  if (!zeb::platform::PathExists(szDevice)) return std::nullopt;
  zeb::platform::SerialDevice device;
  const int iError = device.Open(szDevice);
  device.Close();
  if (iError == 0) return SPortSeen{szName, szDevice, "free"};
  if (zeb::platform::IsSerialAccessDenied(iError)) return SPortSeen{szName, szDevice, "in use"};
  return std::nullopt;
}

} // namespace

int Ports(const SArguments& args) {
  if (!args.words.empty()) return UsageError("ports takes no arguments", "ports");
  CJson list = CJson::Array();
  std::set<std::string> devices;
  for (int n = 1; n <= kHighestComPort; ++n) {
    const auto port = ProbePort("\\\\.\\COM" + std::to_string(n));
    if (!port || !devices.insert(port->szDevice).second) continue;
    if (!args.bJson) {
      std::printf("%s %s %s\n", PadRight(port->szName, 12).c_str(), PadRight(port->szState, 7).c_str(),
                  port->szDevice.c_str());
      continue;
    }
    list.Push(CJson::Object()
                  .Set("name", CJson::Text(port->szName))
                  .Set("state", CJson::Text(port->szState))
                  .Set("device", CJson::Text(port->szDevice)));
  }
  if (args.bJson) PrintJson(CJson::Object().Set("ports", std::move(list)));
  return 0;
}
