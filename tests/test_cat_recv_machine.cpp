/*
 * Drives the byte-fed receive machine through scripted passes and checks the event it reports, the
 * bytes it leaves in the buffer and the partial frames it drops. Feed plays the part of the
 * receive loop: after Reset it hands over one pass with PutByte, gives one Clock reading, and
 * stops at the first event other than More. The table covers framing, check byte, noise and
 * time-outs; the later tests call the machine directly to see its steps, its deadline and Reset.
 * Time is a number stored with each pass, so no test has to wait.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cat/CAT_RecvMachine.h"
#include "support/Encoders.h"

using namespace std::string_literals;

namespace {

constexpr int kFrameTimeoutMs = 5000;

// The check byte covers the text and the ETX but not the STX, hence data() + 1. For the text "A"
// it is 0x41 ^ 0x03 = 0x42, with bit 0x20 set 0x62, which is the 'b' of the table's hand-written
// frames.
std::string Frame(const std::string& szText) {
  std::string frame = "\x02" + szText + "\x03";
  frame += static_cast<char>(XorCheck(frame.data() + 1, frame.size() - 1));
  return frame;
}

std::string Text(const SecureBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Bytes taken out of the ring in one pass of the receive loop, and the
// clock reading after them.
struct SPass {
  std::string bytes;
  std::uint64_t iNowMs;
};

struct SOutcome {
  ECATRecvEvent result = ECATRecvEvent::More;
  std::string buffer;
  int iDropped = 0;            // partial frames dropped by the frame time-out
  std::size_t nLeftInPass = 0; // bytes of the last pass not fed after the result
};

// Feeds the passes as the receive loop does: every byte until a result,
// then one clock reading.
SOutcome Feed(const std::vector<SPass>& passes) {
  SecureBytes buffer;
  CCAT_RecvMachine machine(buffer);
  machine.Reset();
  SOutcome outcome;
  for (const SPass& pass : passes) {
    for (std::size_t i = 0; i < pass.bytes.size(); ++i) {
      outcome.result = machine.PutByte(static_cast<std::uint8_t>(pass.bytes[i]));
      if (outcome.result != ECATRecvEvent::More) {
        outcome.nLeftInPass = pass.bytes.size() - i - 1;
        outcome.buffer = Text(buffer);
        return outcome;
      }
    }
    // The clock is read after the pass, so a frame completed by a pass returns before that pass's
    // own time counts: in "a byte just before the frame deadline" the last bytes carry 6000, the
    // deadline itself, and still give a frame.
    if (machine.Clock(pass.iNowMs, [] { return kFrameTimeoutMs; })) ++outcome.iDropped;
  }
  outcome.buffer = Text(buffer);
  return outcome;
}

struct SCase {
  const char* szName;
  std::vector<SPass> passes;
  ECATRecvEvent result;
  std::string buffer;
  int iDropped;
};

// The literal is split after \x1C because the 'A' of "APPROVED" would otherwise be read as one
// more hex digit of the escape.
const std::string kGood = Frame("D6" + "0000\x1C"s + "APPROVED");
// Needs kGood to be initialised first, which the order of definition in this file ensures. One
// flipped bit is enough to make the check byte wrong.
const std::string kBadLRC = kGood.substr(0, kGood.size() - 1) + static_cast<char>(kGood.back() ^ 0x01);

} // namespace

TEST(CATRecvMachine, Table) {
  // With the 5000 ms time-out, a frame whose STX came in the pass read at 1000 is dropped at 6000,
  // not at 5999. Later bytes do not extend the deadline, which is what the trickle case shows.
  const SCase cases[] = {
      {"good frame in one pass", {{kGood, 0}}, ECATRecvEvent::Frame, kGood, 0},
      {"good frame in pieces",
       {{kGood.substr(0, 3), 0}, {kGood.substr(3), 4999}},
       ECATRecvEvent::Frame,
       kGood,
       0},
      {"empty text", {{"\x02\x03\x23", 0}}, ECATRecvEvent::Frame, "\x02\x03\x23", 0},
      {"bad LRC", {{kBadLRC, 0}}, ECATRecvEvent::LrcMismatch, kBadLRC, 0},
      {"ETX inside the text ends it",
       {{"\x02"
         "A\x03"
         "b"
         "CD\x03",
         0}},
       ECATRecvEvent::Frame,
       "\x02"
       "A\x03"
       "b",
       0},
      {"ETX inside the text, next byte no LRC",
       {{"\x02"
         "A\x03"
         "B\x03",
         0}},
       ECATRecvEvent::LrcMismatch,
       "\x02"
       "A\x03"
       "B",
       0},
      {"noise and ENQ before STX", {{"\x05xyz\x00"s + kGood, 0}}, ECATRecvEvent::Frame, kGood, 0},
      {"control bytes inside the text",
       {{Frame("A\x06\x15\x04\x10"), 0}},
       ECATRecvEvent::Frame,
       Frame("A\x06\x15\x04\x10"),
       0},
      {"ACK", {{"\x06", 0}}, ECATRecvEvent::ACK, "\x06", 0},
      {"NAK", {{"\x15", 0}}, ECATRecvEvent::NAK, "\x15", 0},
      {"EOT", {{"\x04", 0}}, ECATRecvEvent::EOT, "\x04", 0},
      {"DLE", {{"\x10", 0}}, ECATRecvEvent::DLE, "\x10", 0},
      {"noise then EOT", {{"zz\x04", 0}}, ECATRecvEvent::EOT, "\x04", 0},
      {"silence", {{"", 0}, {"", 60000}}, ECATRecvEvent::More, "", 0},
      {"noise starts no frame clock",
       {{"abc", 0}, {"def", 9000}, {kGood, 9001}},
       ECATRecvEvent::Frame,
       kGood,
       0},
      {"frame time-out drops the partial frame",
       {{"\x02"
         "D6",
         1000},
        {"", 6000},
        {kGood, 6001}},
       ECATRecvEvent::Frame,
       kGood,
       1},
      // The two extra "0" cancel out in the LRC.
      {"a byte just before the frame deadline",
       {{"\x02"
         "D6",
         1000},
        {"00", 5999},
        {kGood.substr(3), 6000}},
       ECATRecvEvent::Frame,
       "\x02"
       "D600" +
           kGood.substr(3),
       0},
      {"trickle slower than the frame time-out",
       {{kGood.substr(0, 2), 0}, {kGood.substr(2, 2), 3000}, {"", 5000}, {kGood.substr(4), 6000}},
       ECATRecvEvent::More,
       "",
       1},
      {"after a drop the rest of the old frame is noise",
       {{"\x02"
         "D6",
         0},
        {"", 5000},
        {"xx\x03"
         "A",
         5001},
        {"\x06", 5002}},
       ECATRecvEvent::ACK,
       "\x06",
       1},
      {"the frame clock restarts with the next frame",
       {{"\x02", 0},
        {"", 5000},
        {"\x02"
         "A",
         20000},
        {"", 24999},
        {"\x03"
         "b",
         25000}},
       ECATRecvEvent::Frame,
       "\x02"
       "A\x03"
       "b",
       1},
  };
  for (const SCase& c : cases) {
    const SOutcome outcome = Feed(c.passes);
    EXPECT_EQ(outcome.result, c.result) << c.szName;
    EXPECT_EQ(outcome.buffer, c.buffer) << c.szName;
    EXPECT_EQ(outcome.iDropped, c.iDropped) << c.szName;
  }
}

TEST(CATRecvMachine, StopsAtTheResultAndLeavesTheRestInTheQueue) {
  const SOutcome outcome = Feed({{"\x06" + kGood, 0}});
  EXPECT_EQ(outcome.result, ECATRecvEvent::ACK);
  // The ACK is byte 0 of the pass, so size - 0 - 1 bytes remain: the whole frame after it is left
  // for the next call.
  EXPECT_EQ(outcome.nLeftInPass, kGood.size());
}

TEST(CATRecvMachine, FrameDeadlineFollowsTheFirstByteAndTheTimeOutIsAskedOnlyThen) {
  SecureBytes buffer;
  CCAT_RecvMachine machine(buffer);
  machine.Reset();
  int iAsked = 0;
  const auto timeout = [&iAsked] {
    ++iAsked;
    return 2000;
  };
  EXPECT_FALSE(machine.Clock(100, timeout));
  EXPECT_FALSE(machine.HasFrameDeadline());
  machine.PutByte(CAT_STX);
  EXPECT_EQ(machine.Step(), CCAT_RecvMachine::STEP_TEXT);
  // The deadline counts from the first clock reading after the STX, so 300 + 2000 = 2300. The
  // reading at 100 found no frame open and did not call timeout.
  EXPECT_FALSE(machine.Clock(300, timeout));
  ASSERT_TRUE(machine.HasFrameDeadline());
  EXPECT_EQ(machine.FrameDeadline(), 2300u);
  EXPECT_FALSE(machine.Clock(2299, timeout));
  EXPECT_EQ(iAsked, 1);
  // Reaching the deadline exactly already counts as expired, and the drop clears the deadline, the
  // step and the buffer together.
  EXPECT_TRUE(machine.Clock(2300, timeout));
  EXPECT_FALSE(machine.HasFrameDeadline());
  EXPECT_EQ(machine.Step(), CCAT_RecvMachine::STEP_IDLE);
  EXPECT_TRUE(buffer.empty());
}

TEST(CATRecvMachine, ResetEmptiesTheBuffer) {
  SecureBytes buffer = {'o', 'l', 'd'};
  CCAT_RecvMachine machine(buffer);
  machine.Reset();
  EXPECT_TRUE(buffer.empty());
  machine.PutByte(CAT_STX);
  machine.PutByte('A');
  EXPECT_EQ(machine.Step(), CCAT_RecvMachine::STEP_TEXT);
  machine.PutByte(CAT_ETX);
  EXPECT_EQ(machine.Step(), CCAT_RecvMachine::STEP_LRC);
  // Reset must also work in the middle of a frame, here while the machine waits for the check
  // byte.
  machine.Reset();
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(machine.Step(), CCAT_RecvMachine::STEP_IDLE);
}

TEST(CATRecvMachine, TheLRCAlwaysHasBitFiveSet) {
  // A text whose plain XOR is 0x03 must not end in an ETX look-alike.
  const std::string frame = Frame("\x01\x01");
  EXPECT_EQ(static_cast<std::uint8_t>(frame.back()), 0x23);
  EXPECT_EQ(Feed({{frame, 0}}).result, ECATRecvEvent::Frame);
}
