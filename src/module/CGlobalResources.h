// The instance registry: the table of live instances by handle, the handle
// counter, the default record (handle 0) and the destroy threads.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/Run_ProcInfo.h"

class CGlobalResources {
public:
  // The module's one registry, made when the library loads.
  static CGlobalResources& Instance();

  ~CGlobalResources();
  CGlobalResources(const CGlobalResources&) = delete;
  CGlobalResources& operator=(const CGlobalResources&) = delete;

  // A new, initialised instance: its handle, or -2012.
  int Create();

  // Takes the handle out of the table at once; a thread of its own then
  // waits until no call uses the record (setting its stop flag meanwhile)
  // and deletes it. Unknown handles only log.
  void RequestDestroy(int iProcID);

  // The instance, kept busy by the holder; empty for 0, negative and
  // unknown handles.
  CBusyHolder Find(int iProcID);

  // The record with handle 0, made on first use; never in the table.
  CRun_ProcInfo& Default();

  // The given record, or the default record when there is none.
  CRun_ProcInfo& RecordOrDefault(CRun_ProcInfo* pInfo) { return pInfo ? *pInfo : Default(); }

  // Returns once every destroy thread started so far has ended.
  void JoinDestroyThreads();

private:
  friend class CGarbagePI;

  CGlobalResources() = default;

  struct SDestroyJob {
    int iProcID;
    std::unique_ptr<CRun_ProcInfo> pRecord; // nothing when the handle was unknown
    std::thread thread;
    bool bFinished = false;
  };

  // The default record exists and is the mirror of new snapshots.
  bool PrepareDefault();
  int CreateRecord(int iProcID);
  void StartDestroyThread(int iProcID, std::unique_ptr<CRun_ProcInfo> pRecord);
  void RunDestroyJob(SDestroyJob& job);
  void ReapFinishedJobs();
  void DeleteLeftInstances();
  void DeleteDefault();
  void AbandonAll();

  std::mutex m_lock; // guards the table and the handle counter
  std::map<int, std::unique_ptr<CRun_ProcInfo>> m_table;
  int m_iLastProcID = 0;

  std::mutex m_jobsLock;
  std::list<SDestroyJob> m_jobs;

  std::unique_ptr<CRun_ProcInfo> m_pDefault;
};

// The instance a call works on, kept busy by the holder. An unknown handle
// is logged ("[Error : Unidentified iProcID[%d]") and gives an empty holder;
// the call then returns -2008.
CBusyHolder Run_FindProcInfo(int iProcID);

// Made together with the default record; its destruction at unload deletes
// the instances that were never destroyed, each logged as a leak.
class CGarbagePI {
public:
  explicit CGarbagePI(CGlobalResources& resources);
  ~CGarbagePI();
  CGarbagePI(const CGarbagePI&) = delete;
  CGarbagePI& operator=(const CGarbagePI&) = delete;

private:
  CGlobalResources& m_resources;
};
