// A COM port through the Windows communications functions: opened
// unshared and overlapped, watched with WaitCommEvent on EV_RXCHAR, read
// without waiting (read interval MAXDWORD), released by clearing the event
// mask.
#include "platform/SerialPort.h"

#include <windows.h>

#include <mutex>
#include <shared_mutex>

namespace zeb::platform {

namespace {

constexpr DWORD kDriverQueueSize = 51200;
constexpr const char* kLostPortMessageName = "RAD4ARORIRA_GLOBAL_MESSAGE";

const std::string kDevicePrefix = "\\\\.\\";

int LastError() { return static_cast<int>(::GetLastError()); }

// "COMn" after an optional "\\.\", n from 1 on; 0 for any other text.
int ComPortNumber(const std::string& szName) {
  const std::string szRest = szName.compare(0, kDevicePrefix.size(), kDevicePrefix) == 0
                                 ? szName.substr(kDevicePrefix.size())
                                 : szName;
  if (szRest.size() < 4 || (szRest[0] & ~0x20) != 'C' || (szRest[1] & ~0x20) != 'O' ||
      (szRest[2] & ~0x20) != 'M')
    return 0;
  int iNumber = 0;
  for (std::size_t i = 3; i < szRest.size(); ++i) {
    if (szRest[i] < '0' || szRest[i] > '9' || iNumber > 99999) return 0;
    iNumber = iNumber * 10 + (szRest[i] - '0');
  }
  return iNumber;
}

// A manual-reset event for one kind of overlapped request.
struct SRequest {
  OVERLAPPED ov{};
  bool Create() {
    ov = OVERLAPPED{};
    ov.hEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return ov.hEvent != nullptr;
  }
  void Close() {
    if (ov.hEvent != nullptr) ::CloseHandle(ov.hEvent);
    ov = OVERLAPPED{};
  }
  void Reset() {
    ::ResetEvent(ov.hEvent);
    ov.Offset = 0;
    ov.OffsetHigh = 0;
  }
};

// Waits for a request that went pending; false when it failed.
bool Complete(HANDLE hPort, OVERLAPPED& ov, DWORD& dwDone) {
  for (;;) {
    if (::GetOverlappedResult(hPort, &ov, &dwDone, TRUE)) return true;
    if (::GetLastError() != ERROR_IO_INCOMPLETE) return false;
  }
}

} // namespace

// Device paths as the system takes them ("\\.\COM1"); a bare "COMn" is
// the same port.
std::string ResolveSerialPortName(const std::string& szPortName) {
  const bool bBare =
      ComPortNumber(szPortName) >= 1 && szPortName.compare(0, kDevicePrefix.size(), kDevicePrefix) != 0;
  return bBare ? kDevicePrefix + szPortName : szPortName;
}

// Only COM ports: a device path of another kind is no port of the module.
bool IsSerialPortName(const std::string& szPortName) { return ComPortNumber(szPortName) >= 1; }

// The rates of the terminal and the devices (CBR_9600 to CBR_115200).
std::span<const std::uint32_t> SerialBaudRates() {
  static constexpr std::uint32_t kRates[] = {CBR_9600, CBR_19200, CBR_38400, CBR_57600, CBR_115200};
  return kRates;
}

bool IsSerialAccessDenied(int iError) {
  return iError == ERROR_ACCESS_DENIED || iError == ERROR_SHARING_VIOLATION;
}

void BroadcastLostPort(unsigned iWParam) {
  const UINT uMessage = ::RegisterWindowMessageA(kLostPortMessageName);
  if (uMessage != 0) ::PostMessageA(HWND_BROADCAST, uMessage, iWParam, 0);
}

struct SerialDevice::State {
  // The handle's life: requests share it, the open and the close hold it
  // alone.
  std::shared_mutex lock;
  HANDLE hPort = INVALID_HANDLE_VALUE;
  HANDLE hRelease = nullptr;
  SRequest read;
  SRequest write;
  SRequest watch;
  DCB line{};
  DWORD dwWriteTimeoutPerByte = 0;
};

// The driver times the writes (COMMTIMEOUTS), not the clock.
SerialDevice::SerialDevice(const Clock&) : m_state(std::make_unique<State>()) {}

SerialDevice::~SerialDevice() { Close(); }

int SerialDevice::CreateRelease() {
  std::lock_guard lock(m_state->lock);
  if (m_state->hRelease != nullptr) return 0;
  m_state->hRelease = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (m_state->hRelease == nullptr) return LastError();
  if (!m_state->read.Create() || !m_state->write.Create() || !m_state->watch.Create()) return LastError();
  return 0;
}

int SerialDevice::Open(const std::string& szDevicePath) {
  std::lock_guard lock(m_state->lock);
  if (m_state->hPort != INVALID_HANDLE_VALUE) return ERROR_BUSY;
  // Share mode 0: every other opener is refused with access denied.
  HANDLE hPort = ::CreateFileA(szDevicePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hPort == INVALID_HANDLE_VALUE) return LastError();
  if (!::SetCommMask(hPort, EV_RXCHAR) || !::SetupComm(hPort, kDriverQueueSize, kDriverQueueSize)) {
    const int iError = LastError();
    ::CloseHandle(hPort);
    return iError;
  }
  m_state->hPort = hPort;
  return 0;
}

bool SerialDevice::IsOpen() const { return m_state->hPort != INVALID_HANDLE_VALUE; }

int SerialDevice::Purge() {
  std::shared_lock lock(m_state->lock);
  const DWORD dwAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
  return ::PurgeComm(m_state->hPort, dwAll) ? 0 : LastError();
}

int SerialDevice::ReadLineSettings() {
  std::lock_guard lock(m_state->lock);
  m_state->line = DCB{};
  m_state->line.DCBlength = sizeof(DCB);
  return ::GetCommState(m_state->hPort, &m_state->line) ? 0 : LastError();
}

int SerialDevice::WriteLineSettings(std::uint32_t dwBaudRate) {
  std::lock_guard lock(m_state->lock);
  // A read returns at once with what the driver holds; a write may take
  // its per-byte time.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.WriteTotalTimeoutMultiplier = m_state->dwWriteTimeoutPerByte;
  if (!::SetCommTimeouts(m_state->hPort, &timeouts)) return LastError();
  DCB line = m_state->line;
  line.BaudRate = dwBaudRate;
  line.ByteSize = 8;
  line.Parity = NOPARITY;
  line.StopBits = ONESTOPBIT;
  line.fOutX = FALSE;
  line.fInX = FALSE;
  line.fTXContinueOnXoff = FALSE;
  line.fNull = FALSE; // NUL bytes are data
  if (!::SetCommState(m_state->hPort, &line)) return LastError();
  m_state->line = line;
  return 0;
}

void SerialDevice::SetWriteTimeoutPerByte(unsigned iMs) { m_state->dwWriteTimeoutPerByte = iMs; }

std::size_t SerialDevice::Write(const void* pData, std::size_t nCount) {
  std::shared_lock lock(m_state->lock);
  HANDLE hPort = m_state->hPort;
  if (hPort == INVALID_HANDLE_VALUE) return 0;
  OVERLAPPED& ov = m_state->write.ov;
  m_state->write.Reset();
  DWORD dwDone = 0;
  if (::WriteFile(hPort, pData, static_cast<DWORD>(nCount), &dwDone, &ov)) return dwDone;
  if (::GetLastError() == ERROR_IO_PENDING && Complete(hPort, ov, dwDone)) return dwDone;
  DWORD dwErrors = 0;
  ::ClearCommError(hPort, &dwErrors, nullptr);
  return 0;
}

int SerialDevice::Pending(std::size_t& nBytes) {
  std::shared_lock lock(m_state->lock);
  DWORD dwErrors = 0;
  COMSTAT status{};
  if (!::ClearCommError(m_state->hPort, &dwErrors, &status)) return LastError();
  nBytes = status.cbInQue;
  return 0;
}

long SerialDevice::Read(void* pBuffer, std::size_t nSize) {
  std::shared_lock lock(m_state->lock);
  HANDLE hPort = m_state->hPort;
  OVERLAPPED& ov = m_state->read.ov;
  m_state->read.Reset();
  DWORD dwDone = 0;
  if (::ReadFile(hPort, pBuffer, static_cast<DWORD>(nSize), &dwDone, &ov)) return static_cast<long>(dwDone);
  if (::GetLastError() == ERROR_IO_PENDING && Complete(hPort, ov, dwDone)) return static_cast<long>(dwDone);
  DWORD dwErrors = 0;
  ::ClearCommError(hPort, &dwErrors, nullptr);
  return 0;
}

SerialEvent SerialDevice::Wait(int& iError) {
  HANDLE hPort = m_state->hPort;
  OVERLAPPED& ov = m_state->watch.ov;
  m_state->watch.Reset();
  DWORD dwEvents = 0;
  if (!::WaitCommEvent(hPort, &dwEvents, &ov)) {
    if (::GetLastError() != ERROR_IO_PENDING) {
      iError = LastError();
      return SerialEvent::Lost;
    }
    HANDLE handles[2] = {ov.hEvent, m_state->hRelease};
    const DWORD dwWoken = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (dwWoken != WAIT_OBJECT_0) {
      // The request must be over before its record is used again.
      ::CancelIo(hPort);
      DWORD dwDone = 0;
      ::GetOverlappedResult(hPort, &ov, &dwDone, TRUE);
      return SerialEvent::Released;
    }
    DWORD dwDone = 0;
    if (!::GetOverlappedResult(hPort, &ov, &dwDone, FALSE)) {
      iError = LastError();
      return SerialEvent::Lost;
    }
  }
  // The close clears the mask, which ends the wait with no event.
  return (dwEvents & EV_RXCHAR) != 0 ? SerialEvent::Received : SerialEvent::Released;
}

void SerialDevice::Release() {
  if (m_state->hRelease != nullptr) ::SetEvent(m_state->hRelease);
  std::shared_lock lock(m_state->lock);
  if (m_state->hPort != INVALID_HANDLE_VALUE) ::SetCommMask(m_state->hPort, 0);
}

void SerialDevice::LowerDTR() {
  std::shared_lock lock(m_state->lock);
  ::EscapeCommFunction(m_state->hPort, CLRDTR); // not every device has the line
}

void SerialDevice::Close() {
  std::lock_guard lock(m_state->lock);
  if (m_state->hPort != INVALID_HANDLE_VALUE) ::CloseHandle(m_state->hPort);
  m_state->hPort = INVALID_HANDLE_VALUE;
  if (m_state->hRelease != nullptr) ::CloseHandle(m_state->hRelease);
  m_state->hRelease = nullptr;
  m_state->read.Close();
  m_state->write.Close();
  m_state->watch.Close();
}

} // namespace zeb::platform
