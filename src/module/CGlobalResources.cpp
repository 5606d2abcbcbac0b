#include "module/CGlobalResources.h"

#include <climits>
#include <exception>
#include <system_error>

#include "ZEB_Module.h"
#include "platform/Platform.h"
#include "support/DB_Parameter.h"
#include "support/Utility.h"

namespace {

// Made when the library loads, before any entry point can run.
[[maybe_unused]] CGlobalResources& g_resources = CGlobalResources::Instance();

template <class Jobs> void JoinJobs(Jobs& jobs) {
  for (auto& job : jobs)
    if (job.thread.joinable()) job.thread.join();
}

} // namespace

CGlobalResources& CGlobalResources::Instance() {
  static CGlobalResources resources;
  return resources;
}

CGlobalResources::~CGlobalResources() {
  if (zeb::platform::ProcessIsEnding()) {
    AbandonAll();
    return;
  }
  JoinDestroyThreads();
}

// The threads are gone and may have left any lock taken: nothing is
// joined, deleted or logged.
void CGlobalResources::AbandonAll() {
  for (SDestroyJob& job : m_jobs) {
    if (job.thread.joinable()) job.thread.detach();
    [[maybe_unused]] CRun_ProcInfo* pLeft = job.pRecord.release();
  }
  for (auto& entry : m_table) [[maybe_unused]] CRun_ProcInfo* pLeft = entry.second.release();
  [[maybe_unused]] CRun_ProcInfo* pDefault = m_pDefault.release();
}

int CGlobalResources::Create() {
  int iProcID = 0;
  {
    std::lock_guard lock(m_lock);
    if (m_iLastProcID < INT_MAX) iProcID = ++m_iLastProcID;
  }
  // The default record reads the log options from the store, so that the
  // first creation line of a process is written by them.
  if (iProcID == 0 || !PrepareDefault()) { // every handle has been handed out, or no memory
    WriteLog(LOG_ERR, "%s", "Initialization Error");
    return ZEB_ERR_INSTANCE_INIT;
  }
  WriteLog(LOG_SY, "[Resource] ZEB_Creat(%d)", iProcID);
  if (CreateRecord(iProcID) == 0) return iProcID;
  WriteLog(LOG_ERR, "%s", "Initialization Error");
  RequestDestroy(iProcID);
  return ZEB_ERR_INSTANCE_INIT;
}

bool CGlobalResources::PrepareDefault() {
  try {
    CParameter::SetDefaultThreadData(&Default().Para().GetThreadDataMap());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int CGlobalResources::CreateRecord(int iProcID) {
  try {
    auto pRecord = std::make_unique<CRun_ProcInfo>(iProcID);
    CBusyHolder record;
    {
      std::lock_guard lock(m_lock);
      record = CBusyHolder(*pRecord); // a destroy of this handle waits for the initialisation
      m_table.emplace(iProcID, std::move(pRecord));
    }
    return record->InitProcInfo();
  } catch (const std::exception&) {
    return ZEB_ERR_GENERAL; // reported by the caller as an initialisation error
  }
}

void CGlobalResources::RequestDestroy(int iProcID) {
  std::unique_ptr<CRun_ProcInfo> pRecord;
  {
    std::lock_guard lock(m_lock);
    if (auto node = m_table.extract(iProcID)) pRecord = std::move(node.mapped());
  }
  StartDestroyThread(iProcID, std::move(pRecord));
  WriteLog(LOG_SY, "[Resource] ZEB_Destroy(%d)", iProcID);
}

CBusyHolder CGlobalResources::Find(int iProcID) {
  if (iProcID <= 0) return {};
  std::lock_guard lock(m_lock);
  auto it = m_table.find(iProcID);
  if (it == m_table.end()) return {};
  return CBusyHolder(*it->second); // raised before the lock is released
}

CRun_ProcInfo& CGlobalResources::Default() {
  static CGarbagePI garbage(*this);
  return *m_pDefault;
}

void CGlobalResources::StartDestroyThread(int iProcID, std::unique_ptr<CRun_ProcInfo> pRecord) {
  ReapFinishedJobs();
  std::list<SDestroyJob> started;
  SDestroyJob& job = started.emplace_back(SDestroyJob{iProcID, std::move(pRecord), {}, false});
  {
    // The new thread reports its end under this lock, so it is in the list
    // before it can be reaped.
    std::lock_guard lock(m_jobsLock);
    try {
      job.thread = std::thread([this, &job] { RunDestroyJob(job); });
      m_jobs.splice(m_jobs.end(), started);
      return;
    } catch (const std::system_error&) {
      // No thread to be had: destroy on the caller's thread instead.
    }
  }
  RunDestroyJob(job);
}

void CGlobalResources::RunDestroyJob(SDestroyJob& job) {
  WriteLog(LOG_SY, "[Resource] ZEB_Destroy (%d) Thread Begin", job.iProcID);
  if (job.pRecord) {
    job.pRecord->StopAndWaitIdle();
    job.pRecord.reset();
  }
  WriteLog(LOG_SY, "[Resource] ZEB_Destroy (%d) Thread End", job.iProcID);
  std::lock_guard lock(m_jobsLock);
  job.bFinished = true;
}

void CGlobalResources::ReapFinishedJobs() {
  std::list<SDestroyJob> finished;
  {
    std::lock_guard lock(m_jobsLock);
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
      auto next = std::next(it);
      if (it->bFinished) finished.splice(finished.end(), m_jobs, it);
      it = next;
    }
  }
  JoinJobs(finished);
}

void CGlobalResources::JoinDestroyThreads() {
  for (;;) {
    std::list<SDestroyJob> running;
    {
      std::lock_guard lock(m_jobsLock);
      running.splice(running.end(), m_jobs);
    }
    if (running.empty()) return;
    JoinJobs(running);
  }
}

void CGlobalResources::DeleteLeftInstances() {
  std::map<int, std::unique_ptr<CRun_ProcInfo>> left;
  {
    std::lock_guard lock(m_lock);
    left.swap(m_table);
  }
  for (auto& [iProcID, pRecord] : left) {
    pRecord->StopAndWaitIdle();
    pRecord.reset();
    WriteLog(LOG_ERR, "[Memory Leak] GarbagePI ZEB_Creat[%d]", iProcID);
  }
}

void CGlobalResources::DeleteDefault() {
  CParameter::SetDefaultThreadData(nullptr);
  m_pDefault.reset();
}

CGarbagePI::CGarbagePI(CGlobalResources& resources) : m_resources(resources) {
  m_resources.m_pDefault = std::make_unique<CRun_ProcInfo>(0);
}

CGarbagePI::~CGarbagePI() {
  if (zeb::platform::ProcessIsEnding()) return;
  // Destroy threads may still be waiting for their instances; they finish
  // before anything they use goes away.
  m_resources.JoinDestroyThreads();
  m_resources.DeleteLeftInstances();
  m_resources.DeleteDefault();
}

CBusyHolder Run_FindProcInfo(int iProcID) {
  CBusyHolder info = CGlobalResources::Instance().Find(iProcID);
  if (!info) WriteLog(LOG_ERR, "[Error : Unidentified iProcID[%d]", iProcID);
  return info;
}
