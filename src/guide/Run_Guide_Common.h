// Pieces both guide works share: reading the caller's inputs and writing
// numbered outputs.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Run_InputOutput.h"
#include "engine/Run_ProcInfo.h"

// The text of an input as the caller gave it (a view into the input map),
// or nothing when the key was never given.
inline std::optional<std::string_view> FindInputText(const CRun_ProcInfo& info, const char* szKey) {
  auto it = info.inputs.find(szKey);
  if (it == info.inputs.end()) return std::nullopt;
  const SecureBytes& value = it->second;
  return std::string_view(reinterpret_cast<const char*>(value.data()), ContentLength(value, value.size()));
}

// Writes outputs until one write fails; that first failure is the result.
class CGuideOutput {
public:
  explicit CGuideOutput(CRun_ProcInfo& info) : m_info(info) {}

  void Put(const std::string& szKey, std::string_view szValue) {
    if (m_iResult == 0)
      m_iResult = m_info.outputs.Set(-1, szKey.c_str(), szValue.data(), static_cast<int>(szValue.size()));
  }
  void Put(const std::string& szKey, int iValue) { Put(szKey, std::to_string(iValue)); }

  int Result() const { return m_iResult; }

private:
  CRun_ProcInfo& m_info;
  int m_iResult = 0;
};
