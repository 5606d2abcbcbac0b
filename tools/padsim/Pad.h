// The pads' behaviour, without any line: the POS's bytes go in, what the
// pad does about them comes out (bytes to send, a hang-up, a note for the
// record). main.cpp moves the bytes between this and the line.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Frames.h"

namespace padsim {

enum class PadKind { Sign, PIN, MultiPAD };

// One point of a signature as the pad reports it (0xEA: pen lifted,
// x 0xEE: the customer started again).
struct StrokePoint {
  std::uint8_t x;
  std::uint8_t y;
};

struct Settings {
  PadKind eKind = PadKind::Sign;
  int iAnswerSpeed = 0; // 0: any line speed
  // Sign pad.
  std::string szIdentification = "SIGNPAD001";
  bool bInitAck = false;     // acknowledgement instead of identification
  bool bPointForAck = false; // a point message instead of identification
  bool bTornId = false;      // a torn identification before the good one
  std::vector<StrokePoint> strokes;
  bool bPadConfirms = false; // the pad's own OK key: no confirm frame needed
  Bytes signData;
  std::vector<std::pair<std::string, std::string>> fields; // answer fields set by --set
  // PIN pad.
  std::string szPINBlock = "1234FFFFFFFFFFFF";
  bool bNak = false;
  bool bAckOnly = false;
  bool bWaitConfirm = false;
  bool bEtxMissing = false;
  // MultiPAD.
  Bytes multiAnswer{'0', '0', '0', '0'};
  bool bEmptyAnswer = false;
  // Every pad.
  int iBadCheck = 0; // the first N answers with a wrong LRC or CRC
  bool bSilence = false;
  int iHangUpAfter = -1; // sign pad: after N points; others: instead of the answer
};

struct Action {
  enum Kind { Write, HangUp, Note } eKind;
  Bytes bytes;
  std::string szMeaning;
};

class Pad {
public:
  explicit Pad(Settings settings);

  std::vector<Action> OnBytes(const std::uint8_t* p, std::size_t n, int iLineSpeed);
  // The line came back after a hang-up: what the pad goes on with.
  std::vector<Action> OnLineReturned();

private:
  void OnFrame(const Bytes& frame, std::vector<Action>& actions);
  void OnSignFrame(const Bytes& frame, std::vector<Action>& actions);
  void OnPINFrame(const Bytes& frame, std::vector<Action>& actions);
  void OnMultiPADFrame(const Bytes& frame, std::vector<Action>& actions);
  void AnswerInitialise(std::vector<Action>& actions);
  void StreamStrokes(std::vector<Action>& actions);
  void Send(Bytes frame, const std::string& szMeaning, std::vector<Action>& actions, bool bCheckable = true);
  Bytes SignAnswerData() const;
  bool HangUpNow(std::vector<Action>& actions);

  Settings m_settings;
  FrameCutter m_cutter;
  int m_iAnswers = 0;
  bool m_bTornSent = false;
  bool m_bHungUp = false;
  // A signature in progress: the request's command, the next point to send.
  std::uint8_t m_cSignCommand = 0;
  std::size_t m_nNextPoint = 0;
  bool m_bStreaming = false;
  bool m_bAwaitConfirm = false;
  Bytes m_pendingAnswer; // sent on confirm (PIN pad with bWaitConfirm)
};

} // namespace padsim
