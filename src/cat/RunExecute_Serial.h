// One serial port for the length of one work: open and configure it, let a
// watch thread move every received byte into a ring of our own, write
// bytes, close it again. Knows nothing of frames.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/SerialPort.h"

class CRun_ProcInfo;

class CRunExecute_Serial {
public:
  static constexpr int RECV_QUEUE_SIZE = 51200;
  static constexpr int READ_CHUNK_SIZE = 2048;
  static constexpr int EVENT_CLOSE_WAITTIME = 500; // ms

  explicit CRunExecute_Serial(CRun_ProcInfo& owner);
  virtual ~CRunExecute_Serial();
  CRunExecute_Serial(const CRunExecute_Serial&) = delete;
  CRunExecute_Serial& operator=(const CRunExecute_Serial&) = delete;

  // 0 when opened or open already (name and rate then stay as they are),
  // ZEB_ERR_PORT_OPEN on any failure; a failed open still needs CommPortClose.
  // A name is resolved to its device once: opening the same name again
  // (after a hang-up) goes to the same device path, never to another one.
  int CommPortOpen(const std::string& szPortName, std::uint32_t dwBaudRate);
  void CommPortClose();
  // Bytes written; 0 means the write failed.
  int WriteComm(const void* pData, int nCount);

  int QueueGetSize();
  // False when the ring is full; the byte is dropped.
  bool QueuePutByte(std::uint8_t cByte);
  // False when the ring is empty.
  bool QueueGetByte(std::uint8_t& cByte);
  void QueueClear();

  // Set while the port is open and watched; a cleared flag during a
  // receive means that the port went away.
  bool IsOpen() const { return m_bOpen; }
  const std::string& PortName() const { return m_szPortName; }
  // The device path the port name resolved to; "" before the first open.
  const std::string& DevicePath() const { return m_szDevice; }
  // The watch thread's report of a lost port goes into the owner's error
  // text only when the owner finds the port gone while it still needs it
  // (a receive that finds it closed, a failed write); a port lost after the
  // exchange ended is only logged.
  void TakeLossReport();
  std::uint32_t BaudRate() const { return m_dwBaudRate; }

private:
  int OpenDevice();
  int ConfigureDevice();
  int FailOpen(int iLine, const std::string& szMessage);
  // The cause of a failed open or set-up, in words, in the log.
  void LogCause(const std::string& szCause) const;
  int ReadComm(std::uint8_t* pBuffer);
  void DrainDriver();
  void ThreadWatchComm();
  void ThreadCloseComm();
  void StartCloser();
  void EndWatch();
  bool WaitWatchEnd(int iMs);
  void StopWatch();
  void LogBytes(const char* szFormat, const std::uint8_t* pData, int nCount, std::size_t& nDigitRun);

  // Messages of the watch thread wait here until the caller's thread takes
  // them into the owner's error text, which only that thread touches.
  void ReportFromWatch(const char* szFunc, int iLine, const std::string& szMessage);
  void TakeWatchReports();
  void NoteLoss(int iError);
  void ForgetLossReport();

  std::mutex m_queueLock;
  CRun_ProcInfo& m_owner;
  zeb::platform::SerialDevice m_device;
  std::thread m_watchThread;
  std::string m_szPortName;
  std::string m_szResolvedName; // the port name m_szDevice belongs to
  std::string m_szDevice;       // the device the name resolved to at its first open
  std::atomic<bool> m_bOpen{false};
  std::uint32_t m_dwBaudRate = 0;
  int m_iWriteIndex = 0;
  int m_iReadIndex = 0;
  std::uint8_t m_RecvBuffer[RECV_QUEUE_SIZE] = {};

  std::mutex m_threadLock;
  std::condition_variable m_watchEnded;
  bool m_bWatchRunning = false;
  std::thread m_closeThread;
  std::vector<std::string> m_watchReports;
  std::string m_szLossReport;
  // Length of the decimal digit run each direction's trace ended in.
  std::size_t m_nWriteDigitRun = 0;
  std::size_t m_nReadDigitRun = 0;
};
