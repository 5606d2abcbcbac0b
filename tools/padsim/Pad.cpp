/*
 * Turns received bytes into a list of actions for the caller to carry out in order. OnBytes feeds
 * the cutter, OnFrame drops frames with a wrong check and passes the others to the handler for the
 * configured pad kind, and the handlers queue their answers through Send. State kept between calls
 * covers the signature in progress, a PIN answer held for confirm, the count of checked answers
 * and the hang-up already used. After performing a hang-up the caller has to call OnLineReturned,
 * which resumes an interrupted signature.
 */
#include "Pad.h"

namespace padsim {
namespace {

constexpr std::uint8_t kInitialise = 0xA0;
constexpr std::uint8_t kSignRequest = 0xA1;
constexpr std::uint8_t kConfirm = 0xA2;
constexpr std::uint8_t kCancel = 0xAC;
constexpr std::uint8_t kEnd = 0x04;
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNak = 0x15;
constexpr std::uint8_t kPINCommand = 0xF7;
constexpr std::uint8_t kPINConfirm = 0x0C;
constexpr std::uint8_t kPINCancel = 0x06;
constexpr std::uint8_t kDisplay = 0xF8;
const Bytes kMultiPADCancelHeader{0x00, 0x0B, 0x01, 0x0E, 0x01, 0x31};

// The sign request's answer as this pad lays it out, fixed-width text
// fields, then the signature's byte count and bytes.
struct AnswerField {
  // The key is compared as written with the KEY of --set, spaces and case included.
  const char* szKey;
  std::size_t nWidth;
  const char* szDefault;
};
constexpr AnswerField kSignAnswer[] = {
    {"LCD Type", 1, "1"},    {"Define Function", 2, "01"}, {"Model No", 3, "P10"},
    {"SW Version", 2, "10"}, {"Compress Method", 2, "01"}, {"Sign MAC Value", 16, "0123456789ABCDEF"},
};

Bytes Text(const std::string& sz) { return Bytes(sz.begin(), sz.end()); }

std::string CommandName(std::uint8_t c) {
  switch (c) {
  case kInitialise:
    return "initialise";
  case kConfirm:
    return "confirm";
  case kCancel:
    return "cancel";
  case kEnd:
    return "end";
  case kSignRequest:
    return "sign request";
  default:
    return "request";
  }
}

} // namespace

Pad::Pad(Settings settings)
    : m_settings(std::move(settings)), m_cutter(m_settings.eKind == PadKind::MultiPAD) {}

std::vector<Action> Pad::OnBytes(const std::uint8_t* p, std::size_t n, int iLineSpeed) {
  std::vector<Action> actions;
  if (m_settings.iAnswerSpeed != 0 && iLineSpeed != 0 && iLineSpeed != m_settings.iAnswerSpeed) {
    // Bytes read at another speed are noise, so a frame begun earlier must not be completed with
    // them.
    m_cutter.Reset();
    actions.push_back({Action::Note, {}, "line noise at " + std::to_string(iLineSpeed) + " Bd"});
    return actions;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (auto frame = m_cutter.Put(p[i])) OnFrame(*frame, actions);
  return actions;
}

void Pad::OnFrame(const Bytes& frame, std::vector<Action>& actions) {
  const bool bMultiPAD = m_settings.eKind == PadKind::MultiPAD;
  if (!CheckMatches(frame, bMultiPAD)) {
    actions.push_back({Action::Note, {}, "frame with a wrong check: ignored"});
    return;
  }
  switch (m_settings.eKind) {
  case PadKind::Sign:
    return OnSignFrame(frame, actions);
  case PadKind::PIN:
    return OnPINFrame(frame, actions);
  case PadKind::MultiPAD:
    return OnMultiPADFrame(frame, actions);
  }
}

void Pad::Send(Bytes frame, const std::string& szMeaning, std::vector<Action>& actions, bool bCheckable) {
  std::string szText = szMeaning;
  // Only checkable answers are counted, because the flag is tested first. With iBadCheck 2 the
  // first two go out broken and the third is good; points and deliberately torn frames use up none
  // of them.
  if (bCheckable && m_iAnswers++ < m_settings.iBadCheck) {
    BreakCheck(frame, m_settings.eKind == PadKind::MultiPAD);
    szText += " (wrong check)";
  }
  actions.push_back({Action::Write, std::move(frame), szText});
}

bool Pad::HangUpNow(std::vector<Action>& actions) {
  // A pad hangs up once at most, and a negative iHangUpAfter turns it off. On true the caller must
  // return without queuing more, since the line is going away.
  if (m_bHungUp || m_settings.iHangUpAfter < 0) return false;
  m_bHungUp = true;
  actions.push_back({Action::HangUp, {}, "hang-up"});
  return true;
}

// ---- Sign pad ----

void Pad::OnSignFrame(const Bytes& frame, std::vector<Action>& actions) {
  // The cutter's shortest frame for this pad has four bytes, so index 3 exists.
  const std::uint8_t cCommand = frame[3];
  actions.push_back({Action::Note, {}, CommandName(cCommand)});
  // The note comes before this test, so a silent pad still records what it was asked.
  if (m_settings.bSilence) return;
  switch (cCommand) {
  case kInitialise:
    return AnswerInitialise(actions);
  case kConfirm:
    // A confirm counts only after all points were sent and the pad is waiting; clearing the flag
    // makes a second confirm go unanswered.
    if (!m_bAwaitConfirm) return;
    m_bAwaitConfirm = false;
    return Send(LengthFrame(m_cSignCommand, SignAnswerData()), "signature", actions);
  case kCancel:
    m_bStreaming = m_bAwaitConfirm = false;
    return;
  case kEnd:
    return;
  case kSignRequest:
    m_cSignCommand = cCommand;
    // A new request starts from the first point again, even if an earlier signature was cut short.
    m_nNextPoint = 0;
    m_bStreaming = true;
    return StreamStrokes(actions);
  default:
    return Send(LengthFrame(kAck, {}), "acknowledgement", actions);
  }
}

void Pad::AnswerInitialise(std::vector<Action>& actions) {
  // The order decides when several options are set: point message, then acknowledgement, then
  // identification.
  if (m_settings.bPointForAck) return Send(PointMessage(10, 10), "point message", actions);
  if (m_settings.bInitAck) return Send(LengthFrame(kAck, {}), "acknowledgement", actions);
  if (m_settings.bTornId && !m_bTornSent) {
    m_bTornSent = true;
    Bytes torn = Identification(m_settings.szIdentification);
    // Index 11 is STX plus ten characters, so this relies on an identification of exactly that
    // length. The good identification follows at once, and later requests get only the good one.
    torn[11] = 'X'; // no ETX where it belongs
    Send(torn, "torn identification", actions, false);
  }
  Send(Identification(m_settings.szIdentification), "identification", actions);
}

void Pad::StreamStrokes(std::vector<Action>& actions) {
  const std::vector<StrokePoint>& points = m_settings.strokes;
  for (;;) {
    // Tested before the end of the list, so a count equal to the number of points hangs up between
    // the last point and the signature. With 3, points 0 to 2 go out; after the return
    // m_nNextPoint is still 3 and HangUpNow is false, so sending continues with the fourth.
    if (static_cast<int>(m_nNextPoint) == m_settings.iHangUpAfter && HangUpNow(actions)) return;
    if (m_nNextPoint == points.size()) break;
    const StrokePoint point = points[m_nNextPoint++];
    const char* szMeaning = point.x == 0xEE ? "restart" : point.x == 0xEA ? "pen lift" : "point";
    Send(PointMessage(point.x, point.y), szMeaning, actions, false);
  }
  m_bStreaming = false;
  // Without points there is nothing to confirm, so the signature follows directly.
  if (points.empty() || m_settings.bPadConfirms) {
    Send(LengthFrame(m_cSignCommand, SignAnswerData()), "signature", actions);
  } else {
    m_bAwaitConfirm = true;
    actions.push_back({Action::Note, {}, "signature shown, waiting for confirm"});
  }
}

Bytes Pad::SignAnswerData() const {
  std::string szData;
  for (const AnswerField& field : kSignAnswer) {
    std::string szValue = field.szDefault;
    // Later settings overwrite earlier ones, so the last --set for a key wins; keys not in the
    // table have no effect.
    for (const auto& [szKey, szSet] : m_settings.fields)
      if (szKey == field.szKey) szValue = szSet;
    // Pads with spaces or cuts to the fixed width, so that the following fields keep their
    // offsets. "AB" for Model No becomes "AB ".
    szValue.resize(field.nWidth, ' ');
    szData += szValue;
  }
  char szCount[8];
  std::snprintf(szCount, sizeof szCount, "%04zu", m_settings.signData.size());
  Bytes data = Text(szData + szCount);
  data.insert(data.end(), m_settings.signData.begin(), m_settings.signData.end());
  return data;
}

// ---- PIN pad ----

void Pad::OnPINFrame(const Bytes& frame, std::vector<Action>& actions) {
  const std::uint8_t cCommand = frame[3];
  // A frame of six bytes carries no data, and index 4 would be its ETX; hence 0 instead.
  const std::uint8_t cSub = frame.size() > 6 ? frame[4] : 0;
  if (cCommand == kPINCommand && frame.size() == 7 && (cSub == kPINConfirm || cSub == kPINCancel)) {
    const bool bConfirm = cSub == kPINConfirm;
    actions.push_back({Action::Note, {}, bConfirm ? "confirm" : "cancel"});
    if (bConfirm && !m_pendingAnswer.empty()) Send(std::move(m_pendingAnswer), "PIN block", actions);
    // Confirm and cancel both end the wait. The clear also gives the moved-from vector a defined
    // empty state.
    m_pendingAnswer.clear();
    return;
  }
  actions.push_back({Action::Note, {}, "request"});
  if (m_settings.bSilence) return;
  if (HangUpNow(actions)) return;
  if (m_settings.bNak) return Send(LengthFrame(kNak, {}), "negative acknowledgement", actions);
  if (m_settings.bAckOnly || cCommand == kDisplay)
    return Send(LengthFrame(kAck, {}), "acknowledgement", actions);
  // The answer repeats the request's command and first data byte. With the default PIN block the
  // data is 17 bytes, the length field 19 and the whole frame 23.
  Bytes data{cSub};
  const Bytes block = Text(m_settings.szPINBlock);
  data.insert(data.end(), block.begin(), block.end());
  Bytes answer = LengthFrame(cCommand, data);
  if (m_settings.bEtxMissing) {
    // The second byte from the end is ETX. The XOR stays as computed with ETX in place.
    answer[answer.size() - 2] = 'X';
    return Send(answer, "PIN block without ETX", actions, false);
  }
  if (m_settings.bWaitConfirm) {
    m_pendingAnswer = answer;
    actions.push_back({Action::Note, {}, "PIN entered, waiting for confirm"});
    return;
  }
  Send(answer, "PIN block", actions);
}

// ---- MultiPAD ----

void Pad::OnMultiPADFrame(const Bytes& frame, std::vector<Action>& actions) {
  const Bytes header(frame.begin() + 1, frame.begin() + 7);
  const bool bCancel = header == kMultiPADCancelHeader && frame.size() == 12;
  actions.push_back({Action::Note, {}, bCancel ? "cancel" : "request"});
  // HangUpNow stands last so that a cancel or a silenced request does not use up the single
  // hang-up.
  if (bCancel || m_settings.bSilence || HangUpNow(actions)) return;
  Send(MultiPADFrame(header, m_settings.bEmptyAnswer ? Bytes{} : m_settings.multiAnswer), "answer", actions);
}

std::vector<Action> Pad::OnLineReturned() {
  std::vector<Action> actions;
  // Half a frame from the old line must not be joined to bytes from the new one. Only an
  // unfinished signature goes on by itself; the other pads wait for the next request.
  m_cutter.Reset();
  if (m_bStreaming) StreamStrokes(actions);
  return actions;
}

} // namespace padsim
