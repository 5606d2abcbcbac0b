// Device works against the pad simulator: padsim runs as a child process
// with its pseudo-terminal linked at <module folder>/ports/COMn, where the
// module finds "\\.\COMn". The device works are defined here, as an
// installation's works file would define them, and run through the work
// interface of their type on a fresh instance record.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "PadsimProcess.h"
#include "catalogue/RunSpec.h"
#include "module/Run_InterfaceFactory.h"
#include "support/DB_Parameter.h"

namespace devicetest {

using enginetest::FieldRow;
using enginetest::MakeBody;
using enginetest::MakeFrame;

using zebtest::CPadsim;

// ---- The device works ----

inline RunSpec Work(const char* szName, enumRunInterface iType, bool bRecv, std::map<int, FieldGroup> send,
                    std::map<int, FieldGroup> recv) {
  RunSpec work;
  work.szName = szName;
  work.szDescription = "서명 요청#GuideSeparator#설명";
  work.iRun_Interface = iType;
  work.bRecv = bRecv;
  work.SendGroups = std::move(send);
  work.RecvGroups = std::move(recv);
  return work;
}

// Sign pad: the signature request (command A1) with its key and four lines
// of text, answered with the signature.
inline RunSpec SignRequestWork() {
  return Work("SYS/Read/SignRequest_A1", RUN_INTERFACE_EQUIPMENT_SIGN_SET, true,
              MakeFrame({{"STX", 1, 1, "02"}, {"Length", 55, 2, "82"}, {"Command", 57, 1, "A1"}},
                        {{"Sign Data Encrypt Key", 58, 16, ""},
                         {"Msg 1", 58, 16},
                         {"Msg 2", 58, 16},
                         {"Msg 3", 58, 16},
                         {"Msg 4", 58, 16}},
                        {{"ETX", 2, 1, "03"}, {"LRC", 44, 1}}),
              MakeFrame({{"STX", 1, 1}, {"Length", 55, 2}, {"Command", 57, 1}},
                        {{"LCD Type", 58, 1},
                         {"Define Function", 58, 2},
                         {"Model No", 58, 3},
                         {"SW Version", 58, 2},
                         {"Compress Method", 58, 2},
                         {"Sign MAC Value", 58, 16},
                         {"Sign Data Len", 49, 4},
                         {"Sign Data", 68, 1536, nullptr, 1}},
                        {{"ETX", 2, 1}, {"LRC", 44, 1}}));
}

// Sign pad search: the highest COM number as the request; the port and
// line speed found as the answer.
inline RunSpec SearchWork() {
  return Work("Util/SearchEquipment", RUN_INTERFACE_EQUIPMENT_SIGN_SEARCH, true,
              MakeFrame({}, {{"Max Port", 63, 2, ""}}),
              MakeFrame({}, {{"Port", 63, 64}, {"FS1", 11, 1}, {"Baudrate", 63, 6}, {"FS2", 11, 1}}));
}

// PIN pad: an encrypted PIN (command F7 00), a PIN bound to the account
// number (F7 04), two lines of text (F8 00, acknowledged only).
inline RunSpec PINRequestWork() {
  return Work("SYS/Read/PINRequest_F700", RUN_INTERFACE_EQUIPMENT_PIN_SINGLE, true,
              MakeFrame({{"STX", 1, 1, "02"}, {"Length", 55, 2, "5"}, {"Command", 57, 1, "F7"}},
                        {{"Sub", 57, 1, "00"}, {"PIN Kind", 58, 2, ""}},
                        {{"ETX", 2, 1, "03"}, {"LRC", 44, 1}}),
              MakeFrame({{"STX", 1, 1}, {"Length", 55, 2}, {"Command", 57, 1}},
                        {{"Sub", 57, 1}, {"PIN Block", 58, 16}}, {{"ETX", 2, 1}, {"LRC", 44, 1}}));
}

inline RunSpec AccountPINWork() {
  return Work("SYS/Read/PINRequest_F704", RUN_INTERFACE_EQUIPMENT_PIN_SINGLE, true,
              MakeFrame({{"STX", 1, 1, "02"}, {"Length", 55, 2, "39"}, {"Command", 57, 1, "F7"}},
                        {{"Sub", 57, 1, "04"},
                         {"PIN Kind", 58, 2, ""},
                         {"KEY Index", 58, 2, ""},
                         {"TPK Data", 58, 16, ""},
                         {"Account Number", 58, 16, ""}},
                        {{"ETX", 2, 1, "03"}, {"LRC", 44, 1}}),
              MakeFrame({{"STX", 1, 1}, {"Length", 55, 2}, {"Command", 57, 1}},
                        {{"Sub", 57, 1}, {"PIN Block", 58, 16}}, {{"ETX", 2, 1}, {"LRC", 44, 1}}));
}

inline RunSpec MessageWork() {
  return Work("SYS/Display/Message_F800", RUN_INTERFACE_EQUIPMENT_PIN_SINGLE, false,
              MakeFrame({{"STX", 1, 1, "02"}, {"Length", 55, 2, "35"}, {"Command", 57, 1, "F8"}},
                        {{"Sub", 57, 1, "00"}, {"Msg 1", 58, 16}, {"Msg 2", 58, 16}},
                        {{"ETX", 2, 1, "03"}, {"LRC", 44, 1}}),
              {});
}

// MultiPAD: the reader's state (a one-byte question, a four-character
// answer).
inline RunSpec StateQuestionWork() {
  return Work("SecurityCardRead/State_Question_E141", RUN_INTERFACE_EQUIPMENT_MULTIPAD_SINGLE, true,
              MakeFrame({{"STX", 1, 1, "02"}, {"Header", 57, 6, "00E1410E0131"}, {"Length", 55, 2, "1"}},
                        {{"Question", 58, 1, "Q"}}, {{"CRC", 45, 2}, {"ETX", 2, 1, "03"}}),
              MakeFrame({{"STX", 1, 1}, {"Header", 57, 6}, {"Length", 55, 2}}, {{"State", 58, 4}},
                        {{"CRC", 57, 2}, {"ETX", 2, 1}}));
}

// The composite works: their inputs filed by the request's body, their
// answers cut from FS-separated fields.
inline RunSpec CustomSignWork() {
  return Work("ReadCustomize/SignRequest", RUN_INTERFACE_EQUIPMENT_CUSTOMIZE, true,
              MakeBody({{"CAT ID", 63, 16},
                        {"Card Data", 63, 40},
                        {"Transaction Serial Number", 63, 10},
                        {"Msg 1", 63, 16},
                        {"Msg 2", 63, 16},
                        {"Msg 3", 63, 16},
                        {"Msg 4", 63, 16}}),
              MakeBody({{"LCD Type", 63, 1},
                        {"FS1", 11, 1},
                        {"Define Function", 63, 2},
                        {"FS2", 11, 1},
                        {"Model No", 63, 3},
                        {"FS3", 11, 1},
                        {"SW Version", 63, 2},
                        {"FS4", 11, 1},
                        {"Compress Method", 63, 2},
                        {"FS5", 11, 1},
                        {"Sign Data Len", 63, 4},
                        {"FS6", 11, 1},
                        {"Sign Data", 63, 3072},
                        {"FS7", 11, 1},
                        {"Sign MAC Value", 63, 16},
                        {"FS8", 11, 1}}));
}

inline RunSpec CustomPINWork() {
  return Work("ReadCustomize/PINRequest", RUN_INTERFACE_EQUIPMENT_CUSTOMIZE, true,
              MakeBody({{"Encryption Option", 63, 1, ""},
                        {"PIN Kind", 63, 2},
                        {"KEY Index", 63, 2},
                        {"TPK Data", 63, 16},
                        {"Card Data", 63, 40},
                        {"Msg 1", 63, 16},
                        {"Msg 2", 63, 16}}),
              MakeBody({{"KEY Index", 63, 2}, {"FS1", 11, 1}, {"PIN Block", 64, 16}, {"FS2", 11, 1}}));
}

// A fresh instance record in a fresh module folder with its ports/ folder;
// the simulators started here end before the folder goes.
class DeviceTest : public enginetest::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    ::mkdir((m_szFolder + "ports").c_str(), 0700);
    Info().bBinaryFrame = true;
  }
  void TearDown() override {
    m_padsims.clear();
    EngineTest::TearDown();
  }

  CPadsim& StartPadsim(int iComPort, const std::vector<std::string>& args) {
    m_padsims.push_back(std::make_unique<CPadsim>(m_szFolder, iComPort, args));
    EXPECT_NE(m_padsims.back()->Device(), "") << "padsim did not start";
    return *m_padsims.back();
  }

  void SetPara(int iParaID, const std::string& szValue) { Info().Para().SetPara(iParaID, szValue, 1); }

  // The work's inputs, then the whole pipeline of its interface.
  int RunWork(const RunSpec& work, const std::vector<std::pair<std::string, std::string>>& inputs) {
    for (const auto& [szKey, szValue] : inputs) Run_InputAdd(Info(), szKey.c_str(), szValue.c_str());
    Info().pCurrentRunSpec = &work;
    Info().inputStorage.clear();
    return CreateRunInterface(work.iRun_Interface)->Run_Unit(Info());
  }

  bool WaitForLog(const std::string& szText, std::size_t nCount = 1) const {
    return zebtest::WaitForLogText(
        m_szFolder, [this] { return Logs(); }, szText, nCount);
  }

  std::vector<std::unique_ptr<CPadsim>> m_padsims;
};

} // namespace devicetest
