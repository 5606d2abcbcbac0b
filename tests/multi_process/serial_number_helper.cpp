// Creates instances one after another and writes the "Transaction Serial
// Number" each one took, one per line, to the file named by the first
// argument. The second argument is the number of instances.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ZEB_Module.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 3;
  const int iCount = std::atoi(argv[2]);
  int iFailures = 0;
  for (int i = 0; i < iCount; ++i) {
    const int iProcID = ZEB_Creat();
    const int iSize = ZEB_Output(iProcID, "Transaction Serial Number", nullptr, 0);
    if (iSize <= 0) {
      ++iFailures;
      continue;
    }
    std::vector<char> value(static_cast<std::size_t>(iSize));
    if (ZEB_Output(iProcID, "Transaction Serial Number", value.data(), iSize) != ZEB_OK) ++iFailures;
    std::fprintf(out, "%s\n", value.data());
    ZEB_Destroy(iProcID);
  }
  return std::fclose(out) == 0 && iFailures == 0 ? 0 : 1;
}
