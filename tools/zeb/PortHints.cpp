/*
 * Explains on stderr why a run could not use its port and what to do about it. PrintPortHint picks
 * the hint by result code, and PortOfRun works out the port, device and speed from the run's
 * overrides and the stored settings. For a failed open the device is opened once more to find the
 * cause, so the hint tells the state after the run, which may differ from what the run met. For a
 * silent terminal the device is not opened again.
 */
#include "PortHints.h"

#include <cstdio>
#include <cstdlib>

#include "ZEB_Module.h"
#include "platform/Platform.h"
#include "platform/SerialDiagnosis.h"
#include "platform/SerialPort.h"
#include "support/DB_Parameter.h"

namespace {

// szPort is the setting as written and szDevice what it resolves to; messages give both, so the
// user can match the setting to the hardware.
struct SPortUsed {
  std::string szPort;
  std::string szDevice;
  std::string szShown; // the device, and where it leads when it is a link
  std::uint32_t dwBaudRate;
};

// The setting as the run saw it: its "@" input, else the stored value.
std::string SettingOfRun(int iParaID, const SettingOverrides& overrides) {
  // Overrides are keyed by option path but the setting is asked for by ID, so each path is looked
  // up; one the table does not know is passed over.
  for (const auto& [szPath, szValue] : overrides)
    if (const SParaEntry* entry = CParameter::FindByOptionPath(szPath); entry && entry->iID == iParaID)
      return szValue;
  CParameter store;
  return store.GetPara(iParaID);
}

SPortUsed PortOfRun(const SettingOverrides& overrides) {
  SPortUsed port;
  port.szPort = SettingOfRun(PARA_CAT_Port, overrides);
  port.szDevice = zeb::platform::ResolveSerialPortName(port.szPort);
  const std::string szTarget = zeb::platform::DescribeSerialDevice(port.szDevice).szTarget;
  port.szShown = port.szDevice + (szTarget.empty() ? "" : " -> " + szTarget);
  // atol gives 0 for text that does not start with a number, so a malformed speed shows up as 0
  // Bd.
  port.dwBaudRate = static_cast<std::uint32_t>(std::atol(SettingOfRun(PARA_CAT_Baudrate, overrides).c_str()));
  return port;
}

// Opens and sets up the device as the module does, to learn what stands in
// the way now.
zeb::platform::SerialCause ProbeDevice(const SPortUsed& port) {
  zeb::platform::SerialDevice device;
  if (int iError = device.Open(port.szDevice))
    return zeb::platform::DescribeSerialOpenError(iError, port.szDevice);
  int iError = device.ReadLineSettings();
  // Tried only after a successful read, so iError keeps the first failure. If both steps succeed,
  // 0 goes on to the description below.
  if (iError == 0) iError = device.WriteLineSettings(port.dwBaudRate);
  device.Close();
  return zeb::platform::DescribeSerialSpeedError(iError, port.dwBaudRate);
}

void PrintOpenHint(const SPortUsed& port) {
  const zeb::platform::SerialCause cause = ProbeDevice(port);
  const char* szPort = port.szPort.c_str();
  const char* szDevice = port.szDevice.c_str();
  // Empty words mean the probe met no obstacle: whatever stopped the run has gone since, and only
  // the log can tell more.
  std::fprintf(stderr, "zeb: %s (device %s): %s\n", szPort, port.szShown.c_str(),
               cause.szWords.empty() ? "could not be opened (it opens now; see the SY. lines of zeb log)"
                                     : cause.szWords.c_str());
  switch (cause.fault) {
  case zeb::platform::SerialFault::NoPermission:
    // Without a group name the hint falls back to plain access rights and the usual dialout group;
    // with one, the command names that group.
    if (cause.szGroup.empty())
      std::fprintf(
          stderr,
          "zeb: hint: give the user read and write access to %s (a serial adapter belongs to the group "
          "dialout: sudo usermod -aG dialout \"$USER\", then log in again)\n",
          szDevice);
    else
      std::fprintf(
          stderr,
          "zeb: hint: add the user to the group %s (sudo usermod -aG %s \"$USER\"), then log in again\n",
          cause.szGroup.c_str(), cause.szGroup.c_str());
    break;
  case zeb::platform::SerialFault::HeldByAnother:
    // A process ID of 0 means the holder is not known, so the hint does without number and name.
    if (cause.lHolderPid != 0)
      std::fprintf(stderr,
                   "zeb: hint: process %ld (%s) holds the port: end it or let it finish; zeb ports shows "
                   "which ports are free\n",
                   cause.lHolderPid, cause.szHolderName.c_str());
    else
      std::fprintf(stderr,
                   "zeb: hint: another program holds the port: end it or let it finish; zeb ports shows "
                   "which ports are free\n");
    break;
  case zeb::platform::SerialFault::NoSuchDevice:
    std::fprintf(
        stderr,
        "zeb: hint: zeb ports -v lists the serial devices (zeb param set /PaymentTerminal/Port DEVICE "
        "stores one); to try without a terminal: catsim --link %sports/COM1 &\n",
        zeb::platform::ModuleFolder().c_str());
    break;
  // "Those speeds" points back to the cause line printed above, so the two messages have to stay
  // together and in this order.
  case zeb::platform::SerialFault::UnsupportedSpeed:
    std::fprintf(stderr, "zeb: hint: zeb param set /PaymentTerminal/Baudrate with one of those speeds\n");
    break;
  // Other faults get the cause line alone, without a hint.
  default:
    break;
  }
}

void PrintSilenceHint(const SPortUsed& port) {
  std::fprintf(
      stderr,
      "zeb: %s (device %s) stayed silent: no byte came back at %u Bd\n"
      "zeb: hint: is the terminal on, connected to this port and set to that speed? zeb ports -v lists "
      "the serial devices; to try without a terminal: catsim --link %sports/COM1 &\n",
      port.szPort.c_str(), port.szShown.c_str(), port.dwBaudRate, zeb::platform::ModuleFolder().c_str());
}

} // namespace

// The two codes exclude each other, so at most one hint appears, and other results read no
// settings and open no device. A timeout after some bytes gets none either, because the port and
// the terminal did exchange data.
void PrintPortHint(int iResult, const SettingOverrides& overrides, bool bReceivedAny) {
  if (iResult == ZEB_ERR_PORT_OPEN) PrintOpenHint(PortOfRun(overrides));
  if (iResult == ZEB_ERR_TIMEOUT && !bReceivedAny) PrintSilenceHint(PortOfRun(overrides));
}
