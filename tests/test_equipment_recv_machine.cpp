/*
 * Feeds hand-built frames to the receive machines of the sign pad, the PIN pad and the MultiPAD,
 * and compares the results they give. The builders compute LRC and CRC themselves, so that a
 * mistake in the code under test cannot hide in the test data. Feed drives a machine one byte at a
 * time and resets it after each final result, as a link does between two waits. The table in Cases
 * pairs byte streams with expected results, and each stream must give the same outcome whole, byte
 * by byte and cut in two at any place. The last tests look at the finished buffer, at what a
 * dropped frame leaves behind, and at Crc16 itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/Equipment_RecvMachine.h"
#include "support/Encoders.h"

using namespace std::string_literals;

namespace {

// ---- Frames, built here from their descriptions ----

std::string Lrc(const std::string& szAfterSTX) {
  // XOR over everything the caller passes, which includes ETX but not STX. For an acknowledgement
  // that is 00^02^06^03 = 07.
  std::uint8_t c = 0;
  for (char ch : szAfterSTX) c ^= static_cast<std::uint8_t>(ch);
  return std::string(1, static_cast<char>(c));
}

// STX, x, y as a point message.
std::string Point(std::uint8_t x, std::uint8_t y) {
  // The frame is six bytes long. Point(1, 2) gives 02 B1 01 02 03 B1, the last byte being
  // B1^01^02^03.
  const std::string body = "\xB1"s + static_cast<char>(x) + static_cast<char>(y) + "\x03";
  return "\x02" + body + Lrc(body);
}

// The text has to be ten characters long, because the machine expects ETX as the twelfth byte of
// the frame. With eleven characters that place holds text, and the frame is dropped; the torn case
// below is made that way.
std::string Identification(const std::string& szTen) {
  const std::string body = szTen + "\x03";
  return "\x02" + body + Lrc(body);
}

// STX, length of command through ETX, command, data, ETX, LRC.
std::string LengthFrame(std::uint8_t cCommand, const std::string& data) {
  // The length counts the command and ETX besides the data, high byte first. Data "01" gives 2 + 2
  // = 4, so the frame starts 02 00 04.
  const std::size_t n = data.size() + 2;
  const std::string body =
      std::string{static_cast<char>(n >> 8), static_cast<char>(n & 0xFF), static_cast<char>(cCommand)} +
      data + "\x03";
  return "\x02" + body + Lrc(body);
}

// CRC-16/UMTS bit by bit: polynomial 0x8005, start 0, no reflection.
std::uint16_t ReferenceCrc16(const std::string& bytes) {
  std::uint16_t crc = 0;
  for (char ch : bytes) {
    // Each byte enters at the top of the register, and the casts cut the shifted value back to 16
    // bits. A single byte 01 is shifted up to 0x8000 in seven steps, and the eighth gives 0x8005.
    crc ^= static_cast<std::uint16_t>(static_cast<std::uint8_t>(ch) << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
  }
  return crc;
}

// STX, six header bytes, length, data, CRC, ETX.
std::string MultiPADFrame(const std::string& head6, const std::string& data, int iCrcDelta = 0) {
  // The CRC covers header, length and data, but neither STX nor ETX. Unlike in LengthFrame, the
  // length here counts the data alone. An iCrcDelta other than 0 spoils the CRC and leaves the
  // rest of the frame intact.
  const std::string covered =
      head6 + static_cast<char>(data.size() >> 8) + static_cast<char>(data.size() & 0xFF) + data;
  const auto crc = static_cast<std::uint16_t>(ReferenceCrc16(covered) + iCrcDelta);
  return "\x02" + covered + static_cast<char>(crc >> 8) + static_cast<char>(crc & 0xFF) + "\x03";
}

// ---- Feeding ----

enum class EMachine { Sign, PIN, MultiPAD };

// The machine collects into the caller's buffer, so the buffer must outlive the machine that is
// returned.
std::unique_ptr<CEquipment_RecvMachine> MakeMachine(EMachine eMachine, SecureBytes& buffer) {
  switch (eMachine) {
  case EMachine::Sign:
    return std::make_unique<CSignPad_RecvMachine>(buffer);
  case EMachine::PIN:
    return std::make_unique<CPINPad_RecvMachine>(buffer);
  default:
    return std::make_unique<CMultiPAD_RecvMachine>(buffer);
  }
}

struct SOutcome {
  std::vector<int> results; // every result but "more"
  // A dropped frame leaves this unchanged, and it stays empty when no final result came.
  std::string lastFrame;    // the buffer at the last final result
  bool operator==(const SOutcome&) const = default;
};

// A drop is reported but does not end a wait: the machine goes on looking for the next STX without
// a reset.
bool IsFinal(int iResult) { return iResult != EQUIPMENT_RECV_MORE && iResult != EQUIPMENT_RECV_DROPPED; }

// Feeds the chunks as a link's waits do: each final result ends a wait,
// and the next wait starts with a reset machine.
SOutcome Feed(EMachine eMachine, const std::vector<std::string>& chunks) {
  // Declared before the machine, so it is destroyed after it.
  SecureBytes buffer;
  auto machine = MakeMachine(eMachine, buffer);
  machine->Reset();
  SOutcome outcome;
  for (const std::string& chunk : chunks) {
    for (char ch : chunk) {
      const int iResult = machine->PutByte(static_cast<std::uint8_t>(ch));
      if (iResult == EQUIPMENT_RECV_MORE) continue;
      outcome.results.push_back(iResult);
      if (!IsFinal(iResult)) continue;
      // The frame is copied out before the reset, because the next frame is built in the same
      // buffer.
      outcome.lastFrame.assign(buffer.begin(), buffer.end());
      machine->Reset();
    }
  }
  return outcome;
}

std::vector<std::string> ByteByByte(const std::string& bytes) {
  std::vector<std::string> chunks;
  for (char ch : bytes) chunks.emplace_back(1, ch);
  return chunks;
}

struct SCase {
  const char* szName;
  EMachine eMachine;
  std::string bytes;
  std::vector<int> results;
};

constexpr int kDrop = EQUIPMENT_RECV_DROPPED;

// For the PIN pad the commands 06 and 15 give their negated values, -6 and -21. Other answers
// combine the command with the first data byte: A1 and '0', which is 0x30, make 0xA130. Command 0
// is dropped and the wait goes on.
std::vector<SCase> Cases() {
  // The drop comes at the '2', where ETX was due. The ETX and LRC that follow, 03 and 46, are then
  // skipped as noise, since neither is STX.
  const std::string tornId = "\x02SIGNPAD0012\x03"s + Lrc("SIGNPAD0012\x03");
  std::string badLengthEtx = LengthFrame(0x06, "");
  // An acknowledgement is 02 00 02 06 03 07, so index 4 is its ETX. In the PIN data frame below,
  // two data bytes move ETX to index 6.
  badLengthEtx[4] = 'X';
  std::string badPointLrc = Point(1, 2);
  badPointLrc.back() ^= 0x01;
  std::string badPinLrc = LengthFrame(0xA1, "01");
  badPinLrc.back() ^= 0x40;
  // A length of 1 cannot hold both command and ETX; the smallest possible is 2.
  std::string shortLength = "\x02\x00\x01\x03"s;
  // The length is 0x7FFF, and one byte after it is enough for the expected result: the machine
  // refuses the length itself and does not wait for data to overflow the buffer.
  std::string hugeLength = "\x02\x7F\xFF\xA1"s;
  std::string pinDataNoEtx = LengthFrame(0xA1, "01");
  pinDataNoEtx[6] = '2';
  // Several data fields hold 02 or 03 on purpose, to show that the length and not the first ETX
  // ends a frame. For the missing ETX, the frame with "AB" has 14 bytes; the first 13 are kept and
  // 04 takes the place of ETX. The MultiPAD machine ends the wait there, where the other two would
  // drop the frame.
  return {
      {"sign point message", EMachine::Sign, Point(0x10, 0x20), {5}},
      {"sign restart point", EMachine::Sign, Point(0xEE, 0x00), {5}},
      {"sign identification", EMachine::Sign, Identification("SIGNPAD001"), {8}},
      {"sign acknowledgement", EMachine::Sign, LengthFrame(0x06, ""), {11}},
      {"sign data frame", EMachine::Sign, LengthFrame(0xA1, "abc\x03\x02xyz"), {11}},
      {"sign noise before a frame", EMachine::Sign, "\xFF\x00\x31"s + Point(1, 2), {5}},
      {"sign torn identification, then a point", EMachine::Sign, tornId + Point(1, 2), {kDrop, 5}},
      {"sign point without ETX, then a point",
       EMachine::Sign,
       "\x02\xB1\x01\x02\x04"s + Point(3, 4),
       {kDrop, 5}},
      {"sign length frame without ETX", EMachine::Sign, badLengthEtx + LengthFrame(0x06, ""), {kDrop, 11}},
      {"sign bad LRC", EMachine::Sign, badPointLrc, {ZEB_ERR_RECV_LRC}},
      {"sign length too short for command and ETX", EMachine::Sign, shortLength, {ZEB_ERR_RECV_DESTROYED}},
      {"sign length beyond the buffer", EMachine::Sign, hugeLength, {ZEB_ERR_RECV_DESTROYED}},
      {"sign two frames in a row", EMachine::Sign, LengthFrame(0x06, "") + Point(5, 6), {11, 5}},
      {"PIN acknowledgement", EMachine::PIN, "\x02\x00\x02\x06\x03\x07"s, {-6}},
      {"PIN negative acknowledgement", EMachine::PIN, "\x02\x00\x02\x15\x03\x14"s, {-21}},
      {"PIN data frame", EMachine::PIN, LengthFrame(0xA1, "01"), {0xA130}},
      {"PIN frame without ETX, then an ack",
       EMachine::PIN,
       pinDataNoEtx + LengthFrame(0x06, ""),
       {kDrop, -6}},
      {"PIN bad LRC", EMachine::PIN, badPinLrc, {ZEB_ERR_RECV_LRC}},
      {"PIN length too short", EMachine::PIN, shortLength, {ZEB_ERR_RECV_DESTROYED}},
      {"PIN length beyond the buffer", EMachine::PIN, hugeLength, {ZEB_ERR_RECV_DESTROYED}},
      {"PIN command 0 is no answer",
       EMachine::PIN,
       LengthFrame(0x00, "") + LengthFrame(0x06, ""),
       {kDrop, -6}},
      {"MultiPAD frame",
       EMachine::MultiPAD,
       "\x55"s + MultiPADFrame("\x00\x0B\x01\x0E\x01\x31"s, "OK\x03"),
       {4}},
      {"MultiPAD data holding STX and ETX",
       EMachine::MultiPAD,
       MultiPADFrame("\x00\x0B\x01\x0E\x01\x31"s, "\x02\x03\x03"),
       {4}},
      {"MultiPAD frame without data",
       EMachine::MultiPAD,
       MultiPADFrame("\x00\x0B\x01\x0E\x01\x31"s, ""),
       {ZEB_ERR_RECV_DESTROYED}},
      {"MultiPAD bad CRC",
       EMachine::MultiPAD,
       MultiPADFrame("\x00\x0B\x01\x0E\x01\x31"s, "AB", 1),
       {ZEB_ERR_RECV_LRC}},
      {"MultiPAD missing ETX",
       EMachine::MultiPAD,
       MultiPADFrame("\x00\x0B\x01\x0E\x01\x31"s, "AB").substr(0, 13) + "\x04\x04"s,
       {ZEB_ERR_RECV_DESTROYED}},
      {"MultiPAD length beyond the buffer",
       EMachine::MultiPAD,
       "\x02\x00\x0B\x01\x0E\x01\x31\xFF\xFF"s,
       {ZEB_ERR_RECV_DESTROYED}},
  };
}

TEST(EquipmentRecvMachineTest, FramesGiveTheirResultsWhicheverWayTheyArrive) {
  for (const SCase& c : Cases()) {
    const SOutcome whole = Feed(c.eMachine, {c.bytes});
    EXPECT_EQ(whole.results, c.results) << c.szName;
    EXPECT_EQ(Feed(c.eMachine, ByteByByte(c.bytes)), whole) << c.szName;
    // From 1 to size - 1, so that neither part is empty.
    for (std::size_t nSplit = 1; nSplit < c.bytes.size(); ++nSplit)
      EXPECT_EQ(Feed(c.eMachine, {c.bytes.substr(0, nSplit), c.bytes.substr(nSplit)}), whole)
          << c.szName << " split at " << nSplit;
  }
}

TEST(EquipmentRecvMachineTest, AFinishedFrameIsInTheBuffer) {
  const std::string pin = LengthFrame(0xA1, "01");
  // The noise byte before STX is not kept, while STX and the LRC are: the buffer holds the frame
  // exactly as it was sent.
  EXPECT_EQ(Feed(EMachine::PIN, {"\x99" + pin}).lastFrame, pin);
  const std::string multi = MultiPADFrame("\x00\x0B\x01\x0E\x01\x31"s, "123");
  EXPECT_EQ(Feed(EMachine::MultiPAD, {multi}).lastFrame, multi);
  const std::string id = Identification("PAD0000001");
  EXPECT_EQ(Feed(EMachine::Sign, {id}).lastFrame, id);
}

TEST(EquipmentRecvMachineTest, ADroppedFrameTellsItsStepAndSize) {
  SecureBytes buffer;
  CSignPad_RecvMachine machine(buffer);
  int iResult = EQUIPMENT_RECV_MORE;
  // The text stops at the twelfth byte, so iResult is the answer to that very byte and not to
  // something after it.
  for (char ch : "\x02SIGNPAD0012"s) iResult = machine.PutByte(static_cast<std::uint8_t>(ch));
  EXPECT_EQ(iResult, EQUIPMENT_RECV_DROPPED);
  // Step and size of the drop remain readable although the machine is already back at step 0 with
  // an empty buffer. The link's log line about a torn identification shows the same two numbers.
  EXPECT_EQ(machine.DroppedStep(), 7);
  EXPECT_EQ(machine.DroppedSize(), 12);
  EXPECT_EQ(machine.Step(), 0);
  EXPECT_TRUE(buffer.empty());
}

TEST(EquipmentRecvMachineTest, CrcMatchesAnIndependentComputation) {
  const std::string cancelCovered = "\x00\x0B\x01\x0E\x01\x31\x00\x00"s;
  // The reference is checked against a fixed value first, so that the two computations cannot
  // agree on a shared mistake.
  EXPECT_EQ(ReferenceCrc16(cancelCovered), 0xE6B7);
  EXPECT_EQ(Crc16(cancelCovered.data(), cancelCovered.size()), 0xE6B7);
  for (const std::string& data : {"A"s, "0123456789"s, std::string(300, '\xA5')}) {
    const std::string frame = MultiPADFrame("\x10\x20\x30\x40\x50\x60"s, data);
    // Skips STX in front, and the two CRC bytes and ETX at the end: four bytes in all. The
    // 300-byte data gives length 0x012C, which needs both length bytes.
    EXPECT_EQ(Crc16(frame.data() + 1, frame.size() - 4), ReferenceCrc16(frame.substr(1, frame.size() - 4)));
    EXPECT_EQ(Feed(EMachine::MultiPAD, {frame}).results, std::vector<int>{4});
  }
}

} // namespace
