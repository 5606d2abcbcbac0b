#include <memory>
#include <vector>

#include "engine/Run_Interface.h"

namespace {

// One row per interface class: the interface types it runs.
struct SInterfaceRow {
  int iFirstType;
  int iLastType;
  std::unique_ptr<CRun_Interface> (*fnCreate)();
};

template <class TInterface> std::unique_ptr<CRun_Interface> Create() {
  return std::make_unique<TInterface>();
}

// Rows are added with their classes, e.g. {4, 8, Create<CRun_I_CATSet>}.
const std::vector<SInterfaceRow>& InterfaceTable() {
  static const std::vector<SInterfaceRow> rows = {};
  return rows;
}

} // namespace

std::unique_ptr<CRun_Interface> CreateRunInterface(int iRun_Interface) {
  for (const SInterfaceRow& row : InterfaceTable())
    if (iRun_Interface >= row.iFirstType && iRun_Interface <= row.iLastType) return row.fnCreate();
  return nullptr;
}
