// The terminal's side of the link as a machine: it takes the bytes the POS
// sent and clock readings, and hands out what to send and when. The waiting
// loop around it (main.cpp) only moves bytes and sleeps until the next
// deadline.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "Frame.h"
#include "Layouts.h"
#include "Recorder.h"
#include "Scenario.h"

namespace catsim {

struct TerminalSettings {
  int iAnswerSpeed = 0;       // answers only while the POS runs the line at this speed; 0: any
  int iFrameTimeoutMs = 5000; // a request frame must be complete this long after its STX
  int iReplyWaitMs = 65000;   // how long the POS may take to react to an answer
  int iCount = 0;             // exchanges before the machine is finished; 0: no limit
  std::string szFixedNow;     // "YYYYMMDDhhmmss" instead of the clock
};

struct Output {
  std::uint64_t uAtMs = 0;
  Bytes bytes;
  bool bHangUp = false; // drop the line once the bytes are out
  std::string szMeaning;
};

class Terminal {
public:
  Terminal(const Scenario& scenario, TerminalSettings settings, Recorder& recorder)
      : m_scenario(scenario), m_settings(std::move(settings)), m_recorder(recorder) {}

  void OnBytes(std::uint64_t uNowMs, const std::uint8_t* p, std::size_t n, int iLineSpeed);
  void OnClock(std::uint64_t uNowMs);
  std::optional<std::uint64_t> NextDeadline() const;
  // The next output whose time has come.
  std::optional<Output> TakeDue(std::uint64_t uNowMs);
  bool Finished() const;
  void LineDropped() { m_bLineGone = true; }

private:
  enum class State { Idle, AwaitRequest, AwaitReaction };

  void OnByte(std::uint64_t uNowMs, std::uint8_t b);
  void OnFrame(std::uint64_t uNowMs);
  void OnEnquiry(std::uint64_t uNowMs);
  void OnAck(std::uint64_t uNowMs);
  void OnNak(std::uint64_t uNowMs);
  void OnPosCancel(std::uint64_t uNowMs);
  void AnswerRequest(std::uint64_t uNowMs, const DecodedRequest& request, const Plan& plan);
  void SendResponse(std::uint64_t uAtMs);

  void Begin(std::uint64_t uNowMs, const std::string& szHow);
  void End(std::uint64_t uNowMs, const std::string& szHow);
  void AwaitReaction(std::uint64_t uNowMs, bool bEotOnAck);
  void Queue(std::uint64_t uAtMs, Bytes bytes, std::string szMeaning, bool bHangUp = false);
  void QueueByte(std::uint64_t uAtMs, std::uint8_t b, const char* szMeaning);
  void RecordFrame(std::uint64_t uNowMs, const Bytes& frame, bool bComplete, const std::string& szMeaning);
  void FlushIgnored(std::uint64_t uNowMs);
  void FlushDleRun(std::uint64_t uNowMs);
  std::string NowText() const;

  const Scenario& m_scenario;
  TerminalSettings m_settings;
  Recorder& m_recorder;

  State m_state = State::Idle;
  std::uint64_t m_uStateDeadline = 0;
  bool m_bInExchange = false;
  int m_iExchange = 0; // number of the current or last exchange
  int m_iEnded = 0;
  bool m_bLineGone = false;

  FrameAssembler m_assembler{ExpectedTextLength};
  std::uint64_t m_uFrameDeadline = 0;
  int m_iDleRun = 0;
  Bytes m_ignored;

  // The answer under way: the response text for repeats after NAK.
  Plan m_plan;
  std::string m_szWorkType;
  Bytes m_responseText;
  bool m_bHaveResponse = false;
  bool m_bEotOnAck = false;
  int m_iSends = 0;
  Bytes m_lastFrame; // the last frame sent, for a NAK outside an exchange

  std::deque<Output> m_outputs;
  std::uint64_t m_uLastQueuedAt = 0;
};

} // namespace catsim
