// The terminal simulator's scenario parser over fuzzed rule lines, each
// line one rule ("SELECTOR : ACTION; ACTION ..."; "#" comments). A rule it
// cannot read is refused with a message; the plans of the rules it took are
// made for a few exchanges, enquiries and a credit request alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "Layouts.h"
#include "Scenario.h"

namespace {

const catsim::DecodedRequest& CreditRequest() {
  static const std::string szText = "D6\x1c"
                                    "1234567890\x1c"
                                    "00\x1c"
                                    "12000\x1c"
                                    "1000\x1c";
  static const catsim::DecodedRequest request =
      catsim::DecodeRequest(catsim::Bytes(szText.begin(), szText.end()));
  return request;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  catsim::Scenario scenario;
  const std::string szText = fuzz::Text(pData, nSize);
  std::size_t iStart = 0;
  while (iStart <= szText.size()) {
    std::size_t iEnd = szText.find('\n', iStart);
    if (iEnd == std::string::npos) iEnd = szText.size();
    std::string szError;
    if (!scenario.AddRuleLine(szText.substr(iStart, iEnd - iStart), szError) && szError.empty()) std::abort();
    iStart = iEnd + 1;
  }
  for (int iExchange = 1; iExchange <= 3; ++iExchange) {
    scenario.PlanForEnquiry(iExchange);
    scenario.PlanForRequest(iExchange, CreditRequest());
  }
  return 0;
}
