// What the fuzz targets share: a module folder of their own, one instance
// record emptied after every input, and the input cut into pieces.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/DB_Run_Make.h"
#include "engine/Run_ProcInfo.h"

namespace fuzz {

// ZEB_MODULE_HOME as given, else a fresh folder below /tmp: the fuzz run's
// registry store and its log (every reported error is logged) go there.
inline void UseModuleFolder() {
  if (const char* szHome = ::getenv("ZEB_MODULE_HOME"); szHome != nullptr && *szHome != '\0') return;
  char szFolder[] = "/tmp/zeb-fuzz-XXXXXX";
  if (::mkdtemp(szFolder) == nullptr || ::setenv("ZEB_MODULE_HOME", szFolder, 1) != 0) {
    std::perror("module folder");
    ::abort();
  }
  std::fprintf(stderr, "module folder: %s\n", szFolder);
}

// Leaves nothing of one input for the next; the error text would grow
// without end otherwise.
inline void Reset(CRun_ProcInfo& info) {
  info.szError.clear();
  info.inputs.clear();
  info.inputStorage.clear();
  info.outputs.byName.clear();
  info.outputs.byIndex.clear();
  info.send.clear();
  info.recv.clear();
  info.pCurrentRunSpec = nullptr;
  info.bBinaryFrame = false;
}

// The one instance record of the run, made on first use.
inline CRun_ProcInfo& Instance() {
  static CRun_ProcInfo info(1);
  static const int iInit = info.InitProcInfo();
  if (iInit != 0) ::abort();
  return info;
}

inline std::string Text(const std::uint8_t* pData, std::size_t nSize) {
  return std::string(reinterpret_cast<const char*>(pData), nSize);
}

// Every work of the terminal's process, in catalogue order.
inline const std::vector<const RunSpec*>& TerminalWorks() {
  static const std::vector<const RunSpec*> works = [] {
    std::vector<const RunSpec*> list;
    for (const RunSpec& runSpec : CDBRunCheck::Instance().Processes().at("PaymentTerminal"))
      list.push_back(&runSpec);
    return list;
  }();
  return works;
}

// "KEY=VALUE" lines; a line without "=" is a key with an empty value.
inline std::vector<std::pair<std::string, std::string>> Pairs(const std::string& szText) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t iStart = 0;
  while (iStart < szText.size()) {
    std::size_t iEnd = szText.find('\n', iStart);
    if (iEnd == std::string::npos) iEnd = szText.size();
    const std::string szLine = szText.substr(iStart, iEnd - iStart);
    const std::size_t iEquals = szLine.find('=');
    if (iEquals == std::string::npos)
      pairs.emplace_back(szLine, "");
    else
      pairs.emplace_back(szLine.substr(0, iEquals), szLine.substr(iEquals + 1));
    iStart = iEnd + 1;
  }
  return pairs;
}

} // namespace fuzz
