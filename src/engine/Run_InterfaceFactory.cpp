/*
 * Turns a work's interface type into a new object of the class that runs it, by looking the number
 * up in a table of inclusive ranges.
 */
#include <memory>
#include <vector>

#include "cat/Run_Interface_CAT.h"
#include "engine/Run_Interface.h"
#include "host/Run_Interface_Net.h"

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

const std::vector<SInterfaceRow>& InterfaceTable() {
  // clang-format off
  static const std::vector<SInterfaceRow> rows = {
    {1,  1,  Create<CRun_I_NetA4>},
    {2,  2,  Create<CRun_I_NetA5>},
    {3,  3,  Create<CRun_I_CATSingle>},
    {4,  8,  Create<CRun_I_CATSet>},
    {9,  9,  Create<CRun_I_CAT_BMP2Data>},
    {10, 10, Create<CRun_I_CAT_HexToAscii>},
    {11, 11, Create<CRun_I_CAT_SearchCAT>},
  };
  // clang-format on
  return rows;
}

} // namespace

// The first row whose range holds the type wins: 5 falls in 4 to 8 and gives a CRun_I_CATSet.
// Types outside the table, such as 0 or 12, give a null pointer, which the caller has to check
// for.
std::unique_ptr<CRun_Interface> CreateRunInterface(int iRun_Interface) {
  for (const SInterfaceRow& row : InterfaceTable())
    if (iRun_Interface >= row.iFirstType && iRun_Interface <= row.iLastType) return row.fnCreate();
  return nullptr;
}
