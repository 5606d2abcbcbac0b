// A serial device held for exclusive use: raw 8N1 line without flow
// control, non-blocking reads, writes with a time-out, and a wait for
// received bytes that another thread can release. One backend per
// operating system (posix/, win32/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/Clock.h"

namespace zeb::platform {

// The device behind a configured port name. Port names are resolved here
// and nowhere else.
std::string ResolveSerialPortName(const std::string& szPortName);

// True for the names a port may be configured with: an absolute device
// path without "." or ".." components, or "COMn" with or without "\\.\".
// Nothing else is opened (no path relative to the working folder).
bool IsSerialPortName(const std::string& szPortName);

// The line speeds a port can be set to, lowest first.
std::span<const std::uint32_t> SerialBaudRates();

// True for the system error numbers that mean "the port is held by
// another program or may not be opened by this one".
bool IsSerialAccessDenied(int iError);

// Tells every top-level window of the desktop that an open port was lost
// (the registered message "RAD4ARORIRA_GLOBAL_MESSAGE" with iWParam and
// lParam 0) where the system has such a broadcast (Windows).
void BroadcastLostPort(unsigned iWParam);

enum class SerialEvent {
  Received, // bytes are waiting
  Released, // Release() was called
  Lost,     // the device went away (hang-up, error); the error number is set
};

class SerialDevice {
public:
  // The clock times the write time-out.
  explicit SerialDevice(const Clock& clock = SystemClock());
  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  // Every call below that can fail returns 0 or the system error number.

  // The means by which Release() ends a Wait(); made before Open().
  int CreateRelease();
  // Opens the device for reading and writing; a second opener, in this
  // process or another, is refused with an access-denied error.
  int Open(const std::string& szDevicePath);
  bool IsOpen() const;

  // Discards what is queued in both directions.
  int Purge();
  // Reads the line settings the driver holds, then changes them to raw
  // 8 data bits, no parity, one stop bit, no flow control, at the rate.
  int ReadLineSettings();
  int WriteLineSettings(std::uint32_t dwBaudRate);
  // Time-out of a write per byte; 0 means a write waits until it is done.
  void SetWriteTimeoutPerByte(unsigned iMs);

  // Bytes written, 0 when the write failed; fewer than asked when the
  // write time-out ran out.
  std::size_t Write(const void* pData, std::size_t nCount);
  // Bytes the driver holds for reading.
  int Pending(std::size_t& nBytes);
  // Takes what is there without waiting: the count, 0 when nothing is
  // there, -1 when the device failed (the next Wait() reports it lost).
  long Read(void* pBuffer, std::size_t nSize);

  // Blocks until bytes arrive, Release() is called or the device is lost.
  SerialEvent Wait(int& iError);
  void Release();

  void LowerDTR();
  // Closes the device and the release; safe to repeat.
  void Close();

private:
  struct State;
  std::unique_ptr<State> m_state;
};

} // namespace zeb::platform
