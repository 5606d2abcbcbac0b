// A second process on the settings of the module folder ZEB_MODULE_HOME
// names, for the settings tests.
//   parameter_helper construct            builds the settings as a process start does
//   parameter_helper exchange FILE COUNT  takes COUNT transaction serial numbers,
//                                         one per line into FILE
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/DB_Parameter.h"

namespace {

std::string Increment(const std::string& szValue) { return std::to_string(std::atol(szValue.c_str()) + 1); }

} // namespace

int main(int argc, char** argv) {
  const std::string szAction = argc > 1 ? argv[1] : "";
  CParameter para;
  if (szAction == "construct" && argc == 2) return 0;
  if (szAction != "exchange" || argc != 4) return 2;
  std::ofstream out(argv[2]);
  const int iCount = std::atoi(argv[3]);
  for (int i = 0; i < iCount; ++i)
    out << para.ExchangePara(PARA_TransactionSerialNumber, Increment).value_or("") << "\n";
  out.close();
  return out ? 0 : 1;
}
