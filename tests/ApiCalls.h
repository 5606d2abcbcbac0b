// The native call sequences of a POS, for the tests of the public interface.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ZEB_Module.h"

namespace zebtest {

using Inputs = std::vector<std::pair<std::string, std::string>>;

// A new instance with its inputs given in order; 0 when one is refused.
inline int NewInstance(const Inputs& inputs) {
  const int iProcID = ZEB_Creat();
  for (const auto& [szKey, szValue] : inputs)
    if (ZEB_Input(iProcID, szKey.c_str(), szValue.c_str()) != ZEB_OK) {
      ADD_FAILURE() << "input " << szKey << " refused";
      return 0;
    }
  return iProcID;
}

// The whole value through the usual native sequence (size query, buffer,
// copy), or the negative result as "<code>".
inline std::string Output(int iProcID, const std::string& szKey) {
  const int iSize = ZEB_Output(iProcID, szKey.c_str(), nullptr, 0);
  if (iSize < 0) return "<" + std::to_string(iSize) + ">";
  std::vector<char> buffer(static_cast<std::size_t>(iSize), 'x');
  const int iResult = ZEB_Output(iProcID, szKey.c_str(), buffer.data(), iSize);
  if (iResult != 0) return "<" + std::to_string(iResult) + ">";
  EXPECT_EQ(buffer.back(), '\0') << szKey;
  return std::string(buffer.data(), buffer.size() - 1);
}

} // namespace zebtest
