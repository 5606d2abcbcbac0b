/*
 * Drives one serial port from up to three threads. The caller's thread opens, writes and empties
 * the ring; a watch thread waits on the device and fills the ring; after a loss a closer thread
 * shuts the port, since the watch thread cannot join itself. Clearing m_bOpen and releasing the
 * device's wait ends the watch. g_portLock orders opening and closing, m_threadLock guards the
 * running flag and the parked reports, and m_queueLock guards the ring.
 */
#include "cat/RunExecute_Serial.h"

#include <system_error>

#include "ZEB_Module.h"
#include "engine/Run_ProcInfo.h"
#include "platform/Clock.h"
#include "platform/SerialDiagnosis.h"
#include "support/Encoders.h"
#include "support/SecureBuffer.h"
#include "support/Utility.h"

namespace {

constexpr const char* kUnit = "RunExecute_Serial";
constexpr const char* kOpenFunc = "CRunExecute_Serial::CommPortOpen";
constexpr const char* kReadFunc = "CRunExecute_Serial::ReadComm";
constexpr const char* kWatchFunc = "CRunExecute_Serial::ThreadWatchComm";
constexpr int kSettleMs = 100;
// What the lost port announced to every window on the desktop.
constexpr unsigned kLostPortMessage = 0xFF90;

// Serialises every open and close of every port of the module; an open
// that fails late closes again under it.
std::recursive_mutex g_portLock;

void Pause(int iMs) { std::this_thread::sleep_for(std::chrono::milliseconds(iMs)); }

} // namespace

CRunExecute_Serial::CRunExecute_Serial(CRun_ProcInfo& owner)
    : m_owner(owner), m_device(owner.exchangeSignal.Clock()) {}

CRunExecute_Serial::~CRunExecute_Serial() {
  CommPortClose();
  // The closer of a lost port may still be on its way out.
  std::thread closer;
  {
    std::lock_guard lock(m_threadLock);
    // Moved out under the lock but joined without it, because the closer itself needs m_threadLock
    // in WaitWatchEnd.
    closer = std::move(m_closeThread);
  }
  if (closer.joinable()) closer.join();
  // Taken after the threads have ended, so that no report comes in later. This still writes to the
  // owner, which must therefore outlive the port.
  TakeWatchReports();
  ForgetLossReport();
  QueueClear();
}

int CRunExecute_Serial::CommPortOpen(const std::string& szPortName, std::uint32_t dwBaudRate) {
  std::lock_guard lock(g_portLock);
  TakeWatchReports();
  ForgetLossReport();
  WriteLog(LOG_SY, "CommPortOpen() Port[%s], Baudrate[%d] 시도", szPortName.c_str(),
           static_cast<int>(dwBaudRate));
  WriteLog(LOG_SY, "[Serial Controller] :: 포트 체크! [%s]", m_bOpen ? "열림" : "닫힘");
  if (m_bOpen) {
    WriteLog(LOG_SY, "CommPortCheck() == true");
    return 0;
  }
  // Bytes left from an earlier opening must not be taken for an answer on this one.
  QueueClear();
  m_szPortName = szPortName;
  m_dwBaudRate = dwBaudRate;
  m_nWriteDigitRun = 0;
  m_nReadDigitRun = 0;

  if (m_device.CreateRelease() != 0)
    return FailOpen(__LINE__, "[Serial Controller] :: CreateEvent() 중에 오류... ");
  if (int iResult = OpenDevice(); iResult != 0) return iResult;
  // A failure here leaves the device open while m_bOpen is false. CommPortClose goes by the
  // device, not by the flag, and so still closes it.
  if (int iResult = ConfigureDevice(); iResult != 0) return iResult;

  // Set before the thread starts, because its loop tests the flag first and would end at once.
  m_bOpen = true;
  try {
    std::lock_guard threads(m_threadLock);
    // Set before the thread exists: set afterwards, it could overwrite the false of a thread that
    // had already ended, and a closer would wait forever.
    m_bWatchRunning = true;
    m_watchThread = std::thread(&CRunExecute_Serial::ThreadWatchComm, this);
  } catch (const std::system_error&) {
    {
      std::lock_guard threads(m_threadLock);
      // No thread will call EndWatch, so the flag is cleared here; otherwise the close below would
      // run to its full deadline.
      m_bWatchRunning = false;
    }
    CommPortClose();
    return FailOpen(__LINE__, "[Serial Controller] :: 감시 스레드 생성 중에 오류... ");
  }
  WriteLog(LOG_SY, "CommPortOpen() Port[%s], Baudrate[%d] 성공", m_szPortName.c_str(),
           static_cast<int>(m_dwBaudRate));
  return 0;
}

int CRunExecute_Serial::OpenDevice() {
  if (!zeb::platform::IsSerialPortName(m_szPortName))
    return FailOpen(__LINE__, StringFormat("[Serial Controller] :: Port name refused, neither a device path "
                                           "nor COMn: [%s]",
                                           MaskedText(m_szPortName).c_str()));
  if (m_szDevice.empty() || m_szResolvedName != m_szPortName) {
    m_szResolvedName = m_szPortName;
    m_szDevice = zeb::platform::ResolveSerialPortName(m_szPortName);
  }
  // Which device a port name reached is what one asks first when it fails.
  WriteLog(LOG_SY, "[Serial Controller] :: Port[%s] Device[%s]", m_szPortName.c_str(), m_szDevice.c_str());
  int iError = m_device.Open(m_szDevice);
  // A denied port gets one more try after 100 ms; other errors fail at once. The denial stays
  // reported even when the second try succeeds.
  if (zeb::platform::IsSerialAccessDenied(iError)) {
    m_owner.ReportError(kUnit, kOpenFunc, __LINE__, "%s",
                        "[Serial Controller] :: CreateFile(), GetLastError() == ACCESS_DENIED");
    Pause(kSettleMs);
    iError = m_device.Open(m_szDevice);
  }
  if (iError == 0) return 0;
  LogCause(zeb::platform::DescribeSerialOpenError(iError, m_szDevice).szWords);
  return FailOpen(__LINE__, StringFormat("[Serial Controller] :: COM Port Open 중에 오류... [%s][%ld]",
                                         m_szPortName.c_str(), static_cast<long>(iError)));
}

int CRunExecute_Serial::ConfigureDevice() {
  if (m_device.Purge() != 0)
    return FailOpen(__LINE__, "[Serial Controller] :: InQueue, OutQueue를 초기화 하는 중에 오류... ");
  // 19200 / rate ms per byte: 2 at 9600 Bd, none from 38400 Bd up.
  m_device.SetWriteTimeoutPerByte(m_dwBaudRate > 0 ? 19200 / m_dwBaudRate : 0);
  if (m_device.ReadLineSettings() != 0)
    return FailOpen(__LINE__, "[Serial Controller] :: DCB 설정을 얻어오는 중에 오류... ");
  if (int iError = m_device.WriteLineSettings(m_dwBaudRate); iError != 0) {
    LogCause(zeb::platform::DescribeSerialSpeedError(iError, m_dwBaudRate).szWords);
    return FailOpen(__LINE__, "[Serial Controller] :: DCB 설정을 저장하는 중에 오류... ");
  }
  return 0;
}

void CRunExecute_Serial::LogCause(const std::string& szCause) const {
  WriteLog(LOG_SY, "[Serial Controller] :: Port[%s] Device[%s] : %s", m_szPortName.c_str(),
           m_szDevice.c_str(), szCause.c_str());
}

int CRunExecute_Serial::FailOpen(int iLine, const std::string& szMessage) {
  // The message goes in as an argument, so a percent sign in a port name is not read as a format.
  m_owner.ReportError(kUnit, kOpenFunc, iLine, "%s", szMessage.c_str());
  return ZEB_ERR_PORT_OPEN;
}

void CRunExecute_Serial::CommPortClose() {
  if (!m_device.IsOpen()) return;
  std::lock_guard lock(g_portLock);
  // Asked again under the lock: the caller and the closer may both have passed the first test, and
  // the later one finds the work done.
  if (!m_device.IsOpen()) return;
  WriteLog(LOG_SY, "CommPortClose() Port[%s], Baudrate[%d] 시도", m_szPortName.c_str(),
           static_cast<int>(m_dwBaudRate));
  Pause(kSettleMs);
  // The watch thread uses the device until it ends, so it is stopped before the close. It must
  // never take g_portLock, which is held here while it is joined.
  StopWatch();
  WriteLog(LOG_SY, "[Serial Controller] :: 포트 닫음! [%s]", m_szPortName.c_str());
  m_device.Close();
  Pause(kSettleMs);
  WriteLog(LOG_SY, "CommPortClose() Port[%s], Baudrate[%d] 성공", m_szPortName.c_str(),
           static_cast<int>(m_dwBaudRate));
}

void CRunExecute_Serial::StopWatch() {
  // The watch thread's end is a real event whatever clock times the
  // exchange, so the close is timed by the system's clock.
  const zeb::platform::Deadline deadline(EVENT_CLOSE_WAITTIME);
  for (;;) {
    // Cleared before the release; a watch thread woken with the flag still set would go back to
    // waiting.
    m_bOpen = false;
    m_owner.exchangeSignal.Notify();
    m_device.Release();
    m_device.LowerDTR();
    m_device.Purge();
    // Each turn repeats the whole release. With this pause and the wait below a turn lasts up to
    // about 200 ms, so the 500 ms deadline is met at about the third turn.
    Pause(kSettleMs);
    if (deadline.Passed()) {
      // Past the deadline the loop ends and the delay is logged, but the join below still waits
      // for the thread.
      if (!WaitWatchEnd(kSettleMs))
        WriteLog(LOG_SY,
                 "[Serial Controller] :: Error EVENT_CLOSE_WAITTIME[%d] 이후에도 쓰레드가 종료되지 않아 "
                 "강제로 종료함.",
                 EVENT_CLOSE_WAITTIME);
      break;
    }
    if (WaitWatchEnd(kSettleMs)) break;
  }
  // A thread cannot be ended from outside without leaving the port in its
  // hands; the watch thread blocks only in the released wait, so it ends.
  if (m_watchThread.joinable()) m_watchThread.join();
}

// Waits for the flag EndWatch clears, not for the thread itself, which may still be in its last
// lines; a join must follow before the device is closed. A negative time means no limit.
bool CRunExecute_Serial::WaitWatchEnd(int iMs) {
  std::unique_lock lock(m_threadLock);
  if (iMs < 0) {
    m_watchEnded.wait(lock, [this] { return !m_bWatchRunning; });
    return true;
  }
  return m_watchEnded.wait_for(lock, std::chrono::milliseconds(iMs), [this] { return !m_bWatchRunning; });
}

void CRunExecute_Serial::EndWatch() {
  {
    std::lock_guard lock(m_threadLock);
    m_bWatchRunning = false;
  }
  m_watchEnded.notify_all();
  // When no closer could be started, this is what wakes a receiver to find m_bOpen cleared. With a
  // closer, StopWatch clears the flag and notifies later.
  m_owner.exchangeSignal.Notify();
}

void CRunExecute_Serial::ThreadWatchComm() {
  while (m_bOpen) {
    int iError = 0;
    const zeb::platform::SerialEvent event = m_device.Wait(iError);
    // Tested before the event is looked at, so that a wait ended by our own close is not reported
    // as a loss.
    if (!m_bOpen) break;
    if (event == zeb::platform::SerialEvent::Lost) {
      // Filed before the closer can clear m_bOpen, so that a caller who finds the port gone also
      // finds the reason.
      NoteLoss(iError);
      StartCloser();
      WriteLog(LOG_SY, "[Serial Controller] :: RAD4ARORIRA_GLOBAL_MESSAGE wParam[0x%X] lParam[0] Port[%s]",
               kLostPortMessage, m_szPortName.c_str());
      zeb::platform::BroadcastLostPort(kLostPortMessage);
      break;
    }
    if (event == zeb::platform::SerialEvent::Received) DrainDriver();
  }
  EndWatch();
}

void CRunExecute_Serial::StartCloser() {
  std::thread previous;
  {
    std::lock_guard lock(m_threadLock);
    // Assigning to a std::thread that is still joinable terminates the program, so the old one is
    // taken out here and joined outside the lock.
    previous = std::move(m_closeThread);
  }
  // The closer of an earlier loss finished its close before the port
  // could be opened again.
  if (previous.joinable()) previous.join();
  try {
    std::lock_guard lock(m_threadLock);
    m_closeThread = std::thread(&CRunExecute_Serial::ThreadCloseComm, this);
  } catch (const std::system_error&) {
    // Without a closer the exchange must still learn that the port is gone;
    // the owner's close releases it.
    m_bOpen = false;
  }
}

void CRunExecute_Serial::ThreadCloseComm() {
  // CommPortClose joins the watch thread, which is why this runs on a thread of its own.
  WaitWatchEnd(-1);
  CommPortClose();
}

void CRunExecute_Serial::DrainDriver() {
  std::uint8_t chunk[READ_CHUNK_SIZE];
  for (;;) {
    const int nRead = ReadComm(chunk);
    LogBytes("[READ] [%d] %.*s", chunk, nRead, m_nReadDigitRun);
    // A chunk goes in whole or is dropped whole. The ring holds 51199 bytes: with 49151 waiting,
    // 2048 < 2049 and a full chunk just fits; with one more waiting it is dropped.
    if (nRead < RECV_QUEUE_SIZE - QueueGetSize()) {
      for (int i = 0; i < nRead; ++i) QueuePutByte(chunk[i]);
    } else {
      ReportFromWatch(kWatchFunc, __LINE__, "[Serial Controller] :: 수신 큐가 가득 참!!");
    }
    WipeBytes(chunk, sizeof chunk);
    if (nRead == 0) break;
  }
  // Notified once the driver is empty, so a woken receiver finds everything that was read.
  m_owner.exchangeSignal.Notify();
}

// The buffer must hold READ_CHUNK_SIZE bytes. When the pending count cannot be had, the read is
// tried all the same; nothing read and a failed read both give 0, which ends the loop in
// DrainDriver.
int CRunExecute_Serial::ReadComm(std::uint8_t* pBuffer) {
  std::size_t nPending = 0;
  const bool bKnown = m_device.Pending(nPending) == 0;
  if (!bKnown) ReportFromWatch(kReadFunc, __LINE__, "[Serial Controller] :: ClearCommError()에서 오류... ");
  if (bKnown && nPending == 0) return 0;
  const long nRead = m_device.Read(pBuffer, READ_CHUNK_SIZE);
  return nRead > 0 ? static_cast<int>(nRead) : 0;
}

int CRunExecute_Serial::WriteComm(const void* pData, int nCount) {
  TakeWatchReports();
  // A negative count is treated as 0 and returns without touching the device.
  const int nSize = nCount > 0 ? nCount : 0;
  LogBytes("[WRITE] [%d] %.*s", static_cast<const std::uint8_t*>(pData), nSize, m_nWriteDigitRun);
  if (nSize == 0) return 0;
  const auto nWritten = static_cast<int>(m_device.Write(pData, static_cast<std::size_t>(nSize)));
  // A short write is returned as it is; only a write of nothing asks whether the port was lost.
  if (nWritten == 0) TakeLossReport();
  return nWritten;
}

void CRunExecute_Serial::LogBytes(const char* szFormat, const std::uint8_t* pData, int nCount,
                                  std::size_t& nDigitRun) {
  // Digits are masked in a copy, so the caller's bytes stay as they are. The run length carries
  // over from call to call in each direction, so that a number split between two chunks is still
  // seen as one. The format must take the count, the text length and the text.
  SecureBytes shown = ToSecureBytes(pData, static_cast<std::size_t>(nCount));
  MaskDigitRuns(shown.data(), shown.size(), nDigitRun);
  const SecureBytes text = HexLogText(shown.data(), shown.size());
  WriteLog(LOG_COM, szFormat, nCount, static_cast<int>(text.size()),
           reinterpret_cast<const char*>(text.data()));
}

int CRunExecute_Serial::QueueGetSize() {
  std::lock_guard lock(m_queueLock);
  // Adding the size keeps the difference positive after a wrap: write index 10 and read index
  // 51190 give 20.
  return (m_iWriteIndex - m_iReadIndex + RECV_QUEUE_SIZE) % RECV_QUEUE_SIZE;
}

bool CRunExecute_Serial::QueuePutByte(std::uint8_t cByte) {
  std::lock_guard lock(m_queueLock);
  // One slot stays free, because equal indexes mean empty. The size is worked out here since
  // QueueGetSize would lock the same non-recursive mutex again.
  if ((m_iWriteIndex - m_iReadIndex + RECV_QUEUE_SIZE) % RECV_QUEUE_SIZE == RECV_QUEUE_SIZE - 1) return false;
  m_RecvBuffer[m_iWriteIndex] = cByte;
  m_iWriteIndex = (m_iWriteIndex + 1) % RECV_QUEUE_SIZE;
  return true;
}

bool CRunExecute_Serial::QueueGetByte(std::uint8_t& cByte) {
  {
    std::lock_guard lock(m_queueLock);
    if (m_iWriteIndex != m_iReadIndex) {
      cByte = m_RecvBuffer[m_iReadIndex];
      m_RecvBuffer[m_iReadIndex] = 0;
      m_iReadIndex = (m_iReadIndex + 1) % RECV_QUEUE_SIZE;
      return true;
    }
    // Empty: the queue starts over, under the same lock, so that a byte the
    // watch thread puts in meanwhile is not lost. Every byte read was wiped
    // already.
    m_iWriteIndex = 0;
    m_iReadIndex = 0;
  }
  // Done after the queue lock is released, so the two locks are not nested. It writes the owner's
  // error text, so this method belongs to the caller's thread.
  TakeWatchReports();
  return false;
}

void CRunExecute_Serial::QueueClear() {
  std::lock_guard lock(m_queueLock);
  m_iWriteIndex = 0;
  m_iReadIndex = 0;
  WipeBytes(m_RecvBuffer, sizeof m_RecvBuffer);
}

void CRunExecute_Serial::ReportFromWatch(const char* szFunc, int iLine, const std::string& szMessage) {
  WriteErrorLine(kUnit, szFunc, iLine, szMessage);
  std::lock_guard lock(m_threadLock);
  m_watchReports.push_back(szMessage);
}

void CRunExecute_Serial::TakeWatchReports() {
  std::vector<std::string> reports;
  {
    std::lock_guard lock(m_threadLock);
    // Swapped out, so the watch thread is not held up while the owner's text grows and each report
    // is added once.
    reports.swap(m_watchReports);
  }
  for (const std::string& szMessage : reports) m_owner.szError += szMessage + "\r\n";
}

void CRunExecute_Serial::NoteLoss(int iError) {
  const std::string szLoss = StringFormat(
      "[Serial Controller] :: 이벤트를 기다리는 중에 오류가 발생. WaitCommEvent LastErr[%d]", iError);
  WriteErrorLine(kUnit, kWatchFunc, __LINE__, szLoss);
  std::lock_guard lock(m_threadLock);
  m_szLossReport = szLoss;
}

void CRunExecute_Serial::TakeLossReport() {
  std::string szLoss;
  {
    std::lock_guard lock(m_threadLock);
    // The swap empties the report, so a failed write followed by a failed receive adds the loss
    // only once.
    szLoss.swap(m_szLossReport);
  }
  if (!szLoss.empty()) m_owner.szError += szLoss + "\r\n";
}

void CRunExecute_Serial::ForgetLossReport() {
  std::lock_guard lock(m_threadLock);
  if (m_szLossReport.empty()) return;
  m_szLossReport.clear();
  // CommPortOpen calls this before it stores the new name, so the name logged is that of the port
  // that was lost.
  WriteLog(LOG_SY, "[Serial Controller] :: Port[%s] lost after its exchange had ended: logged, not counted",
           m_szPortName.c_str());
}
