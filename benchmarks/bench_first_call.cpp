// A process's first call into the module, as a POS program makes it when it
// starts: ZEB_Creat builds the catalogue and the parameter table, prepares
// the settings store and takes a serial number. Prints the microseconds that
// call took as its one line, then destroys the instance. The module folder
// comes from the environment.
#include <chrono>
#include <cstdio>

#include "ZEB_Module.h"

int main() {
  const auto start = std::chrono::steady_clock::now();
  const int iProcID = ZEB_Creat();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ZEB_Destroy(iProcID);
  if (iProcID <= 0) return 1;
  std::printf("%lld\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()));
  return 0;
}
