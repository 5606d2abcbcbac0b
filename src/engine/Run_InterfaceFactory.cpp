#include <memory>
#include <vector>

#include "cat/Run_Interface_CAT.h"
#include "devices/Run_Interface_Equipment.h"
#include "devices/Run_Interface_Equipment_Customize.h"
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

const std::vector<SInterfaceRow>& InterfaceTable() {
  // clang-format off
  static const std::vector<SInterfaceRow> rows = {
    {3,  3,  Create<CRun_I_CATSingle>},
    {4,  8,  Create<CRun_I_CATSet>},
    {9,  9,  Create<CRun_I_CAT_BMP2Data>},
    {10, 10, Create<CRun_I_CAT_HexToAscii>},
    {11, 11, Create<CRun_I_CAT_SearchCAT>},
    {12, 12, Create<CRun_I_Equipment_Sign_Set>},
    {13, 13, Create<CRun_I_Equipment_PIN_Single>},
    {15, 15, Create<CRun_I_Equipment_Sign_SearchEquipment>},
    {16, 16, Create<CRun_I_Equipment_MultiPAD_Single>},
    {17, 17, Create<CRun_I_Equipment_Customize>},
  };
  // clang-format on
  return rows;
}

} // namespace

std::unique_ptr<CRun_Interface> CreateRunInterface(int iRun_Interface) {
  for (const SInterfaceRow& row : InterfaceTable())
    if (iRun_Interface >= row.iFirstType && iRun_Interface <= row.iLastType) return row.fnCreate();
  return nullptr;
}
