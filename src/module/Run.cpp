/*
 * Takes a work text to its result. Run_Execute holds the instance and chooses between the guide,
 * the manual analysis and a catalogue work. For a work, RunWorkKey looks up the key and leaves the
 * spec in the instance, where Run_Unit picks it up and hands the instance to a new interface
 * object. Errors gather in the instance on the way and are published once at the end, before the
 * result is settled.
 */
#include "module/Run.h"

#include <cstring>
#include <memory>
#include <string>

#include "ZEB_Module.h"
#include "catalogue/DB_Run_Make.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_ProcInfo.h"
#include "guide/Run_Guide.h"
#include "module/CGlobalResources.h"
#include "module/ModuleCalls.h"
#include "module/Run_InterfaceFactory.h"
#include "support/DB_Parameter.h"
#include "support/Utility.h"

namespace {

constexpr const char* kUnit = "Run";
constexpr const char* kRealPrefix = "Real";
constexpr const char* kServerProcess = "ZEB_Server";

// Begin and end lines stand between empty lines in the log.
void LogSeparated(const std::string& szLine) {
  WriteLog(LOG_SY, "%s", "");
  // The line holds the caller's text, so it goes in as a value: a percent sign in it is not read
  // as a format.
  WriteLog(LOG_SY, "%s", szLine.c_str());
  WriteLog(LOG_SY, "%s", "");
}

// The work key without its "Real" prefix; the prefix chooses RealMode.
std::string TakeRealPrefix(CRun_ProcInfo& info, std::string szWork) {
  const bool bReal = szWork.starts_with(kRealPrefix);
  // Written in both cases, so that "true" from an earlier call does not stay on the instance:
  // "RealA/B" gives "true" and the key "A/B", a following "A/B" gives "false".
  info.Para().SetPara(PARA_RealMode, bReal ? "true" : "false", false);
  if (bReal) szWork.erase(0, std::strlen(kRealPrefix));
  return szWork;
}

// A "NetCancel" field of group 91000 names the work of the same process
// that cancels this one on the network.
void LinkNetCancel(CRun_ProcInfo& info, const CDBRunCheck& registry, const std::string& szProcess,
                   const RunSpec& runSpec) {
  auto group = runSpec.SendGroups.find(GROUP_NET_CANCEL);
  if (group == runSpec.SendGroups.end()) return;
  for (const RunField& field : group->second.fields) {
    // The null tests come first because strcmp needs two real strings.
    if (field.szKey == nullptr || std::strcmp(field.szKey, kNetCancelKey) != 0 || field.szDefault == nullptr)
      continue;
    for (const RunSpec& work : registry.DBRun_GetRunSpecList(&info, szProcess)) {
      if (std::strcmp(work.szName, field.szDefault) == 0) {
        // The instance keeps the element's address, not a copy, so the registry's list must stay
        // in place while the instance uses it.
        info.pNetCancelRunSpec = &work;
        return;
      }
    }
  }
}

int RunWorkKey(CRun_ProcInfo& info, const std::string& szWorkKey) {
  // Tested on the whole key and as a prefix: each process whose name begins with "ZEB_Server" gets
  // false.
  info.bBinaryFrame = !szWorkKey.starts_with(kServerProcess);
  const CDBRunCheck& registry = CDBRunCheck::Instance();
  const auto [szProcess, szName] = registry.DBRun_SplitWorkKey(szWorkKey);
  const RunSpec* pSpec = registry.DBRun_FindRunSpec(&info, szProcess, szName);
  if (pSpec == nullptr) {
    info.ReportError(kUnit, "Run_Execute", __LINE__, "[Miss WorkKey] : Key[%s]", szWorkKey.c_str());
    // A second report follows only when the registry knows a reason for refusing this key.
    if (const std::string* pWhy = registry.DBRun_RefusedWork(szWorkKey))
      info.ReportError(kUnit, "Run_Execute", __LINE__, "[Refused WorkKey] : Key[%s], %s", szWorkKey.c_str(),
                       pWhy->c_str());
    Run_GuideWorkKeyList(info);
    return ZEB_ERR_UNKNOWN_WORK;
  }
  LinkNetCancel(info, registry, szProcess, *pSpec);
  // Must be set before Run_Unit, which dereferences it without a test.
  info.pCurrentRunSpec = pSpec;
  info.inputStorage.clear();
  return Run_Unit(info);
}

} // namespace

int Run_Execute(int iProcID, const char* szWork) {
  const std::string szText = szWork != nullptr ? szWork : ""; // no text finds no work
  LogPruning();
  LogSeparated(StringFormat("[ZEB_Execute] [%s] Begin", szText.c_str()));
  CBusyHolder info = Run_FindProcInfo(iProcID);
  // Returns between the Begin and End lines, so an unknown handle shows in the log as a Begin
  // alone.
  if (!info) return ZEB_ERR_UNKNOWN_HANDLE;

  std::string szShown = szText;
  int iResult = 0;
  if (szText == "Guide") {
    iResult = Run_Guide(*info);
  } else if (szText == "Manual_Analyze") {
    iResult = Run_ManualAnalyze(*info);
  } else {
    // Guide and Manual_Analyze were compared with the prefix still on, so "RealGuide" is looked up
    // as the work key "Guide". The End line shows the shortened key.
    szShown = TakeRealPrefix(*info, szText);
    iResult = RunWorkKey(*info, szShown);
  }
  // An error met earlier in the instance's life makes a success a failure.
  if (!info->szError.empty()) {
    Run_ErrorInfoPublish(*info);
    // Only a success is replaced: 0 with error text becomes -1, while -2001 stays as the more
    // exact answer.
    if (iResult == ZEB_OK) iResult = ZEB_ERR_GENERAL;
  }
  LogSeparated(StringFormat("[ZEB_Execute] [%s] End, Result[%d]", szShown.c_str(), iResult));
  return iResult;
}

int Run_Unit(CRun_ProcInfo& info) {
  const RunSpec& runSpec = *info.pCurrentRunSpec;
  // Answered before the factory is asked, which has no row for this type and would make it an
  // unsupported interface.
  if (runSpec.iRun_Interface == RUN_INTERFACE_NONE) return ZEB_OK;
  // Each run gets a new object that is destroyed on return, so whatever must outlast the run
  // belongs in info.
  std::unique_ptr<CRun_Interface> pInterface = CreateRunInterface(runSpec.iRun_Interface);
  if (!pInterface) {
    info.ReportError(kUnit, "Run_Unit", __LINE__, "[Run_Interface] RunSpec[%s], iRun_Interface[%d]",
                     runSpec.szName, runSpec.iRun_Interface);
    return ZEB_ERR_UNSUPPORTED_INTERFACE;
  }
  return pInterface->Run_Unit(info);
}

void Run_GuideWorkKeyList(CRun_ProcInfo& info) {
  // The process goes in front of each name: works B and C of process A are reported as A/B and
  // A/C.
  for (const auto& [szProcess, works] : CDBRunCheck::Instance().Processes())
    for (const RunSpec& work : works)
      info.ReportError(kUnit, "Run_GuideWorkKeyList", __LINE__, "[WorkKey List] : Key = %s/%s",
                       szProcess.c_str(), work.szName);
}
