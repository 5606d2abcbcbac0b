/*
 * Plays the card terminal's half of the link as a state machine that neither sleeps nor touches
 * the line itself. Received bytes pass through OnBytes to the frame assembler or to a control-byte
 * handler, which records them, consults the scenario and puts timed outputs on a queue. The caller
 * drains that queue with TakeDue and sleeps until NextDeadline. Begin and End bracket an exchange,
 * and m_state tells what the machine waits for inside it. Time-outs fire only in OnClock, so it
 * must be called whenever a deadline may have passed.
 */
#include "Terminal.h"

#include <algorithm>
#include <cstdio>

#include "platform/Platform.h"

namespace catsim {
namespace {

// The POS gives up after its fourth NAK, and so does the terminal.
constexpr int kMaxRepeats = 3;

std::string DisplayValue(const DecodedField& field) {
  std::string szValue(field.value.begin(), field.value.end());
  if (field.kind == FieldKind::BinaryLE) {
    unsigned long uNumber = 0;
    // The lowest byte comes first, so the loop runs from the last: bytes 34 12 (hex) give 0x12,
    // then 0x1234, shown as 4660.
    for (std::size_t i = field.value.size(); i-- > 0;) uNumber = uNumber << 8 | field.value[i];
    return std::to_string(uNumber);
  }
  if (field.kind == FieldKind::Hex || field.kind == FieldKind::Sized) {
    // The size printed is that of the whole value, so 40 bytes show as "40 bytes: ", the first 32
    // of them, then " ...".
    constexpr std::size_t kShown = 32;
    std::size_t nShown = std::min(field.value.size(), kShown);
    return std::to_string(field.value.size()) + " bytes: " + HexBytes(field.value.data(), nShown) +
           (field.value.size() > kShown ? " ..." : "");
  }
  return szValue;
}

Bytes Concat(const Bytes& first, const Bytes& second) {
  Bytes all = first;
  all.insert(all.end(), second.begin(), second.end());
  return all;
}

// Copies the half-open range from nFrom up to but not including nTo; callers must keep nFrom <=
// nTo <= bytes.size().
Bytes Slice(const Bytes& bytes, std::size_t nFrom, std::size_t nTo) {
  return Bytes(bytes.begin() + static_cast<long>(nFrom), bytes.begin() + static_cast<long>(nTo));
}

} // namespace

void Terminal::OnBytes(std::uint64_t uNowMs, const std::uint8_t* p, std::size_t n, int iLineSpeed) {
  // A 0 on either side turns the check off. On a mismatch the partial frame and the DLE count are
  // discarded, but the exchange keeps its state and its deadline runs on.
  if (m_settings.iAnswerSpeed != 0 && iLineSpeed != 0 && iLineSpeed != m_settings.iAnswerSpeed) {
    m_assembler.Reset();
    m_iDleRun = 0;
    m_recorder.Traffic(uNowMs, "RX", p, n,
                       "line noise: the POS runs the line at " + std::to_string(iLineSpeed) +
                           " Bd, the terminal at " + std::to_string(m_settings.iAnswerSpeed) +
                           " Bd; ignored");
    return;
  }
  for (std::size_t i = 0; i < n; ++i) OnByte(uNowMs, p[i]);
  // Unexpected bytes are recorded together once per chunk. A DLE run is kept instead, because the
  // three DLEs of a cancel may arrive in separate reads.
  FlushIgnored(uNowMs);
}

void Terminal::OnByte(std::uint64_t uNowMs, std::uint8_t b) {
  // Inside a frame a byte goes to the assembler whatever its value, so an ACK or DLE value in the
  // data is not taken for a control byte.
  if (m_assembler.Collecting() || b == STX) {
    FlushIgnored(uNowMs);
    FlushDleRun(uNowMs);
    // Set at the STX only; later bytes do not extend the deadline, so a slowly dripping frame
    // still times out.
    if (!m_assembler.Collecting())
      m_uFrameDeadline = uNowMs + static_cast<std::uint64_t>(m_settings.iFrameTimeoutMs);
    if (m_assembler.Feed(b) == FrameAssembler::Step::Complete) OnFrame(uNowMs);
    return;
  }
  if (b == DLE) {
    FlushIgnored(uNowMs);
    // OnPosCancel sets the count back to 0, so six DLEs in a row cancel twice.
    if (++m_iDleRun == 3) OnPosCancel(uNowMs);
    return;
  }
  FlushDleRun(uNowMs);
  if (b != ENQ && b != ACK && b != NAK) {
    m_ignored.push_back(b);
    return;
  }
  FlushIgnored(uNowMs);
  if (b == ENQ)
    OnEnquiry(uNowMs);
  else if (b == ACK)
    OnAck(uNowMs);
  else
    OnNak(uNowMs);
}

void Terminal::FlushIgnored(std::uint64_t uNowMs) {
  if (m_ignored.empty()) return;
  m_recorder.Traffic(uNowMs, "RX", m_ignored.data(), m_ignored.size(), "not expected here; ignored");
  // clear() alone would leave the old contents in the buffer's memory, hence the wipe before it.
  WipeBytes(m_ignored);
  m_ignored.clear();
}

void Terminal::FlushDleRun(std::uint64_t uNowMs) {
  for (; m_iDleRun > 0; --m_iDleRun) {
    const std::uint8_t dle = DLE;
    m_recorder.Traffic(uNowMs, "RX", &dle, 1, "DLE without the other two; ignored");
  }
}

// Splits off the STX and, in a complete frame, the two closing bytes, so that masking sees the
// text alone. Both the byte record and the field lines are made from the masked copy; keep the
// masking ahead of them, or card numbers reach the record.
void Terminal::RecordFrame(std::uint64_t uNowMs, const Bytes& frame, bool bComplete,
                           const std::string& szMeaning) {
  // For a complete frame of 10 bytes the text is bytes 1 to 7, and bytes 8 and 9 are the tail; an
  // incomplete frame has no tail to split off.
  std::size_t nTextEnd = bComplete ? frame.size() - 2 : frame.size();
  Bytes text = Slice(frame, 1, nTextEnd);
  MaskCardNumbers(text);
  Bytes masked = Concat(Concat(Slice(frame, 0, 1), text), Slice(frame, nTextEnd, frame.size()));
  m_recorder.Traffic(uNowMs, "RX", masked.data(), masked.size(), szMeaning);
  if (!bComplete) return;
  DecodedRequest request = DecodeRequest(text);
  for (const DecodedField& field : request.fields)
    if (field.kind != FieldKind::Separator) m_recorder.Field(uNowMs, field.szKey, DisplayValue(field));
  if (request.pWork != nullptr && !request.szProblem.empty())
    m_recorder.Event(uNowMs, "request does not fit its layout: " + request.szProblem);
}

void Terminal::OnFrame(std::uint64_t uNowMs) {
  const Bytes& frame = m_assembler.Frame();
  Bytes text = Slice(frame, 1, frame.size() - 2);
  DecodedRequest request = DecodeRequest(text);
  // Read before Reset() below, which readies the assembler for the next STX.
  bool bLrcOk = m_assembler.LrcMatches();
  // After an ENQ the exchange is already open. In any other state the request opens its own,
  // closing one that still waits for a reaction.
  if (m_state != State::AwaitRequest) {
    if (m_bInExchange) End(uNowMs, "a new request came");
    Begin(uNowMs, "a request without ENQ");
  }
  std::string szWork = request.pWork ? " (" + request.pWork->szName + ")" : " (unknown work type)";
  RecordFrame(uNowMs, frame, true,
              "frame " + request.szWorkType + szWork + (bLrcOk ? ", LRC ok" : ", LRC wrong"));
  m_assembler.Reset();
  // AnswerRequest dereferences pWork, so an unknown work type must be turned away here even when
  // its LRC is right.
  if (!bLrcOk || request.pWork == nullptr) {
    QueueByte(uNowMs, NAK, "NAK");
    End(uNowMs, bLrcOk ? "unknown work type refused" : "request with a wrong LRC refused");
    return;
  }
  AnswerRequest(uNowMs, request, m_scenario.PlanForRequest(m_iExchange, request));
}

void Terminal::AnswerRequest(std::uint64_t uNowMs, const DecodedRequest& request, const Plan& plan) {
  // Kept as a member because SendResponse and OnAck need the plan again after this call returns.
  m_plan = plan;
  std::uint64_t uAt = uNowMs + static_cast<std::uint64_t>(plan.iDelayMs);
  Answer answer = plan.answer;
  // A work type without a response layout is answered with a bare EOT unless the plan names an
  // answer.
  if (answer == Answer::Default) answer = request.pWork->response.empty() ? Answer::Eot : Answer::Response;
  switch (answer) {
  case Answer::Default:
  case Answer::Response: {
    ComposeContext context{&request, plan.overrides, NowText(), m_iExchange};
    std::string szProblems;
    m_responseText = ComposeResponse(request.szWorkType, request.pWork->response, context, szProblems);
    if (!szProblems.empty()) m_recorder.Event(uNowMs, szProblems);
    m_szWorkType = request.szWorkType;
    m_bHaveResponse = true;
    m_iSends = 0;
    SendResponse(uAt);
    // Must follow the queueing: AwaitReaction counts from the last queued time, so a planned delay
    // does not eat into the POS's time.
    AwaitReaction(uNowMs, true);
    break;
  }
  case Answer::Ack:
    QueueByte(uAt, ACK, "ACK instead of a response");
    // m_bHaveResponse stays false here, so an ACK from the POS brings the EOT but a NAK is
    // ignored, there being nothing to repeat.
    AwaitReaction(uNowMs, true);
    break;
  case Answer::Nak:
    QueueByte(uAt, NAK, "NAK instead of a response");
    // End closes the exchange but leaves the queue alone, so the byte still goes out at uAt.
    End(uNowMs, "answered NAK");
    break;
  case Answer::Eot:
    QueueByte(uAt, EOT, "EOT");
    End(uNowMs, "answered EOT");
    break;
  case Answer::Dle:
    QueueByte(uAt, DLE, "DLE: the terminal cancels");
    if (plan.szDleMessage) {
      ComposeContext context{&request, {{"DLE Message", *plan.szDleMessage}}, NowText(), m_iExchange};
      std::string szProblems;
      const WorkLayout& dle = DleMessageWork();
      Bytes frame = BuildFrame(ComposeResponse(dle.szWorkType, dle.response, context, szProblems));
      Queue(uAt, frame, "frame EE (" + dle.szName + "): " + *plan.szDleMessage);
    }
    End(uNowMs, "answered DLE");
    break;
  case Answer::Silence:
    m_recorder.Event(uNowMs, "no answer (silence)");
    AwaitReaction(uNowMs, false);
    break;
  }
}

void Terminal::SendResponse(std::uint64_t uAtMs) {
  Bytes text = m_responseText;
  // Only the local copy is changed; m_responseText stays as composed for later repeats.
  if (m_plan.bEtxInside) text.insert(text.begin() + static_cast<long>(text.size() / 2), ETX);
  Bytes frame = BuildFrame(text);
  // m_iSends still holds the number of earlier sends: with iBadLrc 2, sends one and two get a
  // flipped bit in the last byte and the third goes out right.
  bool bBadLrc = m_iSends < m_plan.iBadLrc;
  if (bBadLrc) frame.back() ^= 0x01;
  ++m_iSends;
  // Saved before the cut and without the noise, so a later NAK in Idle brings the whole frame,
  // though with any wrong LRC or inner ETX still in it.
  m_lastFrame = frame;
  std::string szMeaning = "frame " + m_szWorkType + " response" + (bBadLrc ? ", LRC wrong" : "") +
                          (m_plan.bEtxInside ? ", ETX inside the text" : "") +
                          (m_iSends > 1 ? ", repeat " + std::to_string(m_iSends - 1) : "");
  if (m_plan.iHangUpAfter && m_iSends == 1) {
    int iAfter = *m_plan.iHangUpAfter;
    // A negative count means half the frame, so 41 bytes are cut to 20; a count beyond the end
    // sends the whole frame.
    std::size_t nSent =
        iAfter < 0 ? frame.size() / 2 : std::min(frame.size(), static_cast<std::size_t>(iAfter));
    frame.resize(nSent);
    szMeaning += ", cut after " + std::to_string(nSent) + " bytes";
  }
  Bytes all = Concat(m_plan.noise, frame);
  if (!m_plan.noise.empty()) szMeaning = "noise, then " + szMeaning;
  if (m_plan.iTrickleMs > 0) {
    for (std::size_t i = 0; i < all.size(); ++i)
      QueueByte(uAtMs + i * static_cast<std::uint64_t>(m_plan.iTrickleMs), all[i],
                i == 0 ? (szMeaning + ", trickled").c_str() : "trickle");
  } else {
    Queue(uAtMs, all, szMeaning);
  }
  // An empty output carries the hang-up. Queue moves it up to the latest queued time, so it
  // follows the last trickled byte although uAtMs is earlier.
  if (m_plan.iHangUpAfter && m_iSends == 1) Queue(uAtMs, {}, "the line drops (hang-up)", true);
}

void Terminal::OnEnquiry(std::uint64_t uNowMs) {
  const std::uint8_t enq = ENQ;
  m_recorder.Traffic(uNowMs, "RX", &enq, 1, "ENQ");
  if (m_bInExchange) End(uNowMs, "a new ENQ came");
  Begin(uNowMs, "ENQ");
  switch (m_scenario.PlanForEnquiry(m_iExchange).enquiry) {
  case EnquiryAnswer::Ack:
    QueueByte(uNowMs, ACK, "ACK");
    m_state = State::AwaitRequest;
    // The request must be complete by then, not merely begun. A frame finished later finds the
    // state Idle and opens an exchange of its own.
    m_uStateDeadline = uNowMs + static_cast<std::uint64_t>(m_settings.iFrameTimeoutMs);
    break;
  case EnquiryAnswer::Nak:
    QueueByte(uNowMs, NAK, "NAK to the ENQ");
    End(uNowMs, "ENQ answered NAK");
    break;
  case EnquiryAnswer::Silence:
    m_recorder.Event(uNowMs, "no answer to the ENQ (silence)");
    AwaitReaction(uNowMs, false);
    break;
  }
}

void Terminal::OnAck(std::uint64_t uNowMs) {
  const std::uint8_t ack = ACK;
  if (m_state != State::AwaitReaction || !m_bEotOnAck) {
    m_recorder.Traffic(uNowMs, "RX", &ack, 1, "ACK not expected here; ignored");
    return;
  }
  m_recorder.Traffic(uNowMs, "RX", &ack, 1, "ACK");
  if (m_plan.bNoEot) {
    m_recorder.Event(uNowMs, "no EOT (no-eot)");
    // With bEotOnAck now false a further ACK is ignored, while a NAK can still fetch the response
    // again.
    AwaitReaction(uNowMs, false);
    return;
  }
  QueueByte(uNowMs, EOT, "EOT");
  End(uNowMs, "completed");
}

void Terminal::OnNak(std::uint64_t uNowMs) {
  const std::uint8_t nak = NAK;
  if (m_state == State::AwaitReaction && m_bHaveResponse) {
    // m_iSends includes the first send: NAKs one to three bring sends two to four, and the fourth
    // NAK finds 4 > 3 and ends the exchange.
    if (m_iSends > kMaxRepeats) {
      m_recorder.Traffic(uNowMs, "RX", &nak, 1, "NAK; no more repeats");
      End(uNowMs, "the POS refused the response " + std::to_string(m_iSends) + " times");
      return;
    }
    m_recorder.Traffic(uNowMs, "RX", &nak, 1, "NAK: the response again");
    SendResponse(uNowMs);
    AwaitReaction(uNowMs, true);
    return;
  }
  if (m_state != State::Idle) {
    m_recorder.Traffic(uNowMs, "RX", &nak, 1, "NAK not expected here; ignored");
    return;
  }
  m_recorder.Traffic(uNowMs, "RX", &nak, 1, "NAK: the last frame again");
  // A NAK in Idle counts as an exchange of its own, so it also uses up one of iCount.
  Begin(uNowMs, "NAK");
  if (m_lastFrame.empty())
    QueueByte(uNowMs, EOT, "EOT: no frame to repeat");
  else
    Queue(uNowMs, m_lastFrame, "the last frame again");
  End(uNowMs, "repeated on request");
}

void Terminal::OnPosCancel(std::uint64_t uNowMs) {
  const std::uint8_t dles[] = {DLE, DLE, DLE};
  m_iDleRun = 0;
  m_recorder.Traffic(uNowMs, "RX", dles, sizeof dles, "DLE DLE DLE: the POS cancels");
  if (!m_outputs.empty()) {
    m_recorder.Event(uNowMs, std::to_string(m_outputs.size()) + " pending sends dropped");
    m_outputs.clear();
    // Without this, Queue would hold the EOT back to the time of a dropped send: with one due at
    // 9000 and a cancel at 1000, the EOT would wait until 9000.
    m_uLastQueuedAt = uNowMs;
  }
  QueueByte(uNowMs, EOT, "EOT");
  if (m_bInExchange) End(uNowMs, "cancelled by the POS");
}

void Terminal::OnClock(std::uint64_t uNowMs) {
  if (m_assembler.Collecting() && uNowMs >= m_uFrameDeadline) {
    RecordFrame(uNowMs, m_assembler.Frame(), false,
                "incomplete frame dropped after " + std::to_string(m_settings.iFrameTimeoutMs) + " ms");
    m_assembler.Reset();
  }
  // Idle has no deadline; m_uStateDeadline then holds a stale value and must not be compared.
  if (m_state == State::Idle || uNowMs < m_uStateDeadline) return;
  End(uNowMs, m_state == State::AwaitRequest ? "no request frame after the ENQ" : "no reaction from the POS");
}

std::optional<std::uint64_t> Terminal::NextDeadline() const {
  std::optional<std::uint64_t> uNext;
  auto consider = [&uNext](std::uint64_t uAt) { uNext = uNext ? std::min(*uNext, uAt) : uAt; };
  // The front is the earliest output because Queue never lets times go backwards. With nothing
  // pending the result is empty and the caller waits without limit.
  if (!m_outputs.empty()) consider(m_outputs.front().uAtMs);
  if (m_assembler.Collecting()) consider(m_uFrameDeadline);
  if (m_state != State::Idle) consider(m_uStateDeadline);
  return uNext;
}

std::optional<Output> Terminal::TakeDue(std::uint64_t uNowMs) {
  if (m_outputs.empty() || m_outputs.front().uAtMs > uNowMs) return std::nullopt;
  Output output = std::move(m_outputs.front());
  m_outputs.pop_front();
  return output;
}

bool Terminal::Finished() const {
  // The count alone is not enough: the last EOT or NAK may still be queued after End.
  return m_bLineGone || (m_settings.iCount > 0 && m_iEnded >= m_settings.iCount && m_outputs.empty());
}

void Terminal::Begin(std::uint64_t uNowMs, const std::string& szHow) {
  ++m_iExchange;
  m_bInExchange = true;
  m_bHaveResponse = false;
  m_bEotOnAck = false;
  // Keeps settings such as bNoEot from carrying over to an exchange that has not been given its
  // plan yet.
  m_plan = Plan{};
  m_recorder.Event(uNowMs, "exchange " + std::to_string(m_iExchange) + " begins: " + szHow);
}

// Leaves m_lastFrame and the queued outputs in place, for a NAK in Idle and for answers not yet
// due.
void Terminal::End(std::uint64_t uNowMs, const std::string& szHow) {
  m_bInExchange = false;
  m_state = State::Idle;
  m_bHaveResponse = false;
  WipeBytes(m_responseText);
  m_responseText.clear();
  ++m_iEnded;
  m_recorder.Event(uNowMs, "exchange " + std::to_string(m_iExchange) + " ends: " + szHow);
}

void Terminal::AwaitReaction(std::uint64_t uNowMs, bool bEotOnAck) {
  m_state = State::AwaitReaction;
  m_bEotOnAck = bEotOnAck;
  // With now 1000, the last output due at 4000 and a wait of 65000, the deadline is 69000.
  m_uStateDeadline = std::max(uNowMs, m_uLastQueuedAt) + static_cast<std::uint64_t>(m_settings.iReplyWaitMs);
}

void Terminal::Queue(std::uint64_t uAtMs, Bytes bytes, std::string szMeaning, bool bHangUp) {
  // Raising an early time to the last queued one keeps the queue sorted, on which TakeDue and
  // NextDeadline rely, and sends outputs in the order they were queued.
  uAtMs = std::max(uAtMs, m_uLastQueuedAt);
  m_uLastQueuedAt = uAtMs;
  m_outputs.push_back(Output{uAtMs, std::move(bytes), bHangUp, std::move(szMeaning)});
}

void Terminal::QueueByte(std::uint64_t uAtMs, std::uint8_t b, const char* szMeaning) {
  Queue(uAtMs, Bytes{b}, szMeaning);
}

std::string Terminal::NowText() const {
  if (!m_settings.szFixedNow.empty()) return m_settings.szFixedNow;
  zeb::platform::LocalTime now = zeb::platform::Now();
  char szNow[32];
  std::snprintf(szNow, sizeof szNow, "%04d%02d%02d%02d%02d%02d", now.year, now.month, now.day, now.hour,
                now.minute, now.second);
  return szNow;
}

} // namespace catsim
