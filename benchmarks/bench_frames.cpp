// The frame engine on a prepared instance, per iteration: the credit
// approval request built from a POS's inputs, and a credit approval
// response, as the terminal sends it, cut into the work's outputs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

#include "catalogue/DB_Run_Make.h"
#include "engine/Run_AnalyzeRecvMsg.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_MakeSendMsg.h"
#include "engine/Run_ProcInfo.h"
#include "support/SecureBuffer.h"

namespace {

constexpr const char* kCreditApproval = "RurezaruRizi_Tell/CreditAuth_D6";
// The ASCII file separator, which stands before each response field and once more after the last.
constexpr char FS = 0x1C;

// The pointers refer to string literals, which live as long as the program. szKey also serves as
// the error text when its input cannot be filed.
struct SInput {
  const char* szKey;
  const char* szValue;
};

// A 12000 won approval: 1000 service charge, 1000 tax, 10000 taxable.
constexpr SInput kCreditInputs[] = {
    {"Business Number", "1234567890"},
    {"Installment Period", "00"},
    {"Transaction Amount", "12000"},
    {"Service Amount", "1000"},
    {"Tax Amount", "1000"},
    {"Taxable Amount", "10000"},
    {"Non-Taxable Amount", "0"},
    {"Receipt Print Flag", "1"},
    {"User Data", "0001POS-01 RECEIPT 000123"},
    {"Select CAT ID", "90012345"},
};

// STX, the text, ETX and the check byte over text and ETX.
std::string TerminalFrame(const std::string& szText) {
  std::string szFrame = "\x02" + szText + "\x03";
  std::uint8_t cCheck = 0;
  // The loop starts at 1 to leave out STX and runs through ETX. For the text "A" the result is
  // 0x41 ^ 0x03 = 0x42.
  for (std::size_t i = 1; i < szFrame.size(); ++i) cCheck ^= static_cast<std::uint8_t>(szFrame[i]);
  // Setting bit 0x20 keeps the check byte out of the range 0x00 to 0x1F, so it can never look like
  // STX, ETX or FS: 0x42 goes out as 0x62, and 0x03 would go out as 0x23.
  return szFrame + static_cast<char>(cCheck | 0x20);
}

// Each field after its FS, then the closing FS.
std::string Fields(std::initializer_list<const char*> values) {
  std::string szText;
  // The value must become a std::string first: FS added to a bare const char* would move the
  // pointer instead of joining text. The values "a" and "" give FS a FS, and the closing separator
  // makes it FS a FS FS.
  for (const char* szValue : values) szText += FS + std::string(szValue);
  return szText + FS;
}

// An approval without signature, every field the terminal fills filled.
std::string CreditApprovalResponse() {
  // The values count by position. An empty string still yields its separator, so dropping one
  // would shift all later values into the wrong fields.
  return TerminalFrame("D6" + Fields({"1234567890",
                                      "0000",
                                      "940915******1234",
                                      "00",
                                      "20240105123456",
                                      "",
                                      "12000",
                                      "300000001",
                                      "07",
                                      "00951234567",
                                      "D",
                                      "정상승인",
                                      "07",
                                      "정상 승인되었습니다",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "이용해 주셔서 감사합니다",
                                      "",
                                      "현금영수증 문의 국번없이 126",
                                      "90012345",
                                      "국민카드",
                                      "국민카드",
                                      "",
                                      "",
                                      "",
                                      ""}));
}

const RunSpec& CreditApproval() {
  const RunSpec* pSpec =
      CDBRunCheck::Instance().DBRun_FindRunSpec(nullptr, PROCESS_PAYMENT_TERMINAL, kCreditApproval);
  // A catalogue without this work leaves nothing to measure, and there is no benchmark state here
  // to report to, so the process ends.
  if (pSpec == nullptr) std::abort();
  return *pSpec;
}

// An instance record with the credit approval as its current work, as the
// pipeline has it when the request is built: the inputs filed under their
// request fields.
std::unique_ptr<CRun_ProcInfo> PreparedInstance(benchmark::State& state) {
  // Failures are reported through the state and the record is returned all the same, never null.
  // After SkipWithError the caller's measuring loop runs no iteration, so a half-filled record is
  // not measured.
  auto pInfo = std::make_unique<CRun_ProcInfo>(1);
  if (pInfo->InitProcInfo() != 0) state.SkipWithError("InitProcInfo failed");
  pInfo->pCurrentRunSpec = &CreditApproval();
  for (const SInput& input : kCreditInputs) {
    const std::string szValue = input.szValue;
    RunField field;
    // The length passed includes the terminating zero: "12000" goes in as 6. The field is new for
    // every input, so nothing carries over from the one before.
    if (Run_InputStorageSave(szValue.c_str(), *pInfo, field, input.szKey,
                             static_cast<int>(szValue.size()) + 1) != 0)
      state.SkipWithError(input.szKey);
  }
  return pInfo;
}

// The record is prepared once, outside the timed loop; an iteration costs only the building of the
// frame from inputs already filed.
void BM_BuildCreditApprovalRequest(benchmark::State& state) {
  const std::unique_ptr<CRun_ProcInfo> pInfo = PreparedInstance(state);
  const RunSpec& runSpec = CreditApproval();
  for (auto _ : state) {
    if (Run_MakeSendMsgGroups(*pInfo, runSpec.SendGroups, pInfo->send) != 0) {
      state.SkipWithError(pInfo->szError.c_str());
      break;
    }
    // Makes the compiler treat the frame's address as used, so that it cannot drop the work as
    // having no effect.
    benchmark::DoNotOptimize(pInfo->send.data());
  }
  // The size comes from the last build and stands for all of them, since the inputs do not change
  // between iterations. A frame of 200 bytes built 1000 times counts as 200000 bytes.
  const auto nFrame = static_cast<std::int64_t>(pInfo->send.size());
  state.SetBytesProcessed(state.iterations() * nFrame);
  state.counters["frame_bytes"] = static_cast<double>(nFrame);
}
BENCHMARK(BM_BuildCreditApprovalRequest);

void BM_ParseCreditApprovalResponse(benchmark::State& state) {
  const std::unique_ptr<CRun_ProcInfo> pInfo = PreparedInstance(state);
  const RunSpec& runSpec = CreditApproval();
  const std::string szFrame = CreditApprovalResponse();
  // Points into szFrame, which must stay alive and unchanged while the loop runs. The length
  // covers the whole frame, from STX to the check byte.
  const auto* pFrame = reinterpret_cast<const std::uint8_t*>(szFrame.data());
  const int nFrame = static_cast<int>(szFrame.size());
  for (auto _ : state) {
    if (Run_AnalyzeRecvMsgGroups(*pInfo, runSpec.RecvGroups, pFrame, nFrame, 0, true, false) != 0) {
      state.SkipWithError(pInfo->szError.c_str());
      break;
    }
    // The outputs land in the record and are not read in the loop; this makes the compiler assume
    // that memory is observed, so the writes stay.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * nFrame);
  state.counters["frame_bytes"] = nFrame;
  // The number of named outputs the record holds after the last parse, a quick sign that the
  // response was really cut up.
  state.counters["outputs"] = static_cast<double>(pInfo->outputs.byName.size());
}
BENCHMARK(BM_ParseCreditApprovalResponse);

} // namespace
