/*
 * Maps the interface type of a work to a new object of the class that runs it. CreateRunInterface
 * walks a constant table and calls the creation function of the row whose range holds the type. A
 * further type needs a row here, or a place inside an existing range.
 */
#include "module/Run_InterfaceFactory.h"

#include <vector>

#include "cat/Run_Interface_CAT.h"
#include "catalogue/RunSpec.h"
#include "devices/Run_Interface_Equipment.h"
#include "devices/Run_Interface_Equipment_Customize.h"
#include "host/Run_Interface_Net.h"
#include "module/ModuleCalls.h"

namespace {

// One row per interface class: the interface types it runs.
struct SInterfaceRow {
  // Both ends belong to the range, and a class with one type repeats it. A value numbered between
  // the two ends goes to the same class, so the enum's numbering matters here.
  enumRunInterface iFirstType;
  enumRunInterface iLastType;
  std::unique_ptr<CRun_Interface> (*fnCreate)();
};

// Gives every class a creation function of the one signature that fnCreate takes. The class needs
// a default constructor, and the object is later deleted through CRun_Interface.
template <class TInterface> std::unique_ptr<CRun_Interface> Create() {
  return std::make_unique<TInterface>();
}

// The composite device works run their device works through the module's
// entry points.
std::unique_ptr<CRun_Interface> CreateCustomize() {
  // Needs its own function because this constructor takes an argument; the table passed is static
  // and outlives the object.
  return std::make_unique<CRun_I_Equipment_Customize>(ModuleEntryPoints());
}

// Built on the first call and constant afterwards, so later calls from several threads only read
// it.
const std::vector<SInterfaceRow>& InterfaceTable() {
  // clang-format off
  static const std::vector<SInterfaceRow> rows = {
    {RUN_INTERFACE_NET_A4,           RUN_INTERFACE_NET_A4,           Create<CRun_I_NetA4>},
    {RUN_INTERFACE_NET_A5,           RUN_INTERFACE_NET_A5,           Create<CRun_I_NetA5>},
    {RUN_INTERFACE_CAT_SINGLE,       RUN_INTERFACE_CAT_SINGLE,       Create<CRun_I_CATSingle>},
    {RUN_INTERFACE_CAT_SET,          RUN_INTERFACE_CAT_SET_ESCAPED,  Create<CRun_I_CATSet>},
    {RUN_INTERFACE_CAT_BMP2DATA,     RUN_INTERFACE_CAT_BMP2DATA,     Create<CRun_I_CAT_BMP2Data>},
    {RUN_INTERFACE_CAT_HEX_TO_ASCII, RUN_INTERFACE_CAT_HEX_TO_ASCII, Create<CRun_I_CAT_HexToAscii>},
    {RUN_INTERFACE_CAT_SEARCH_CAT,   RUN_INTERFACE_CAT_SEARCH_CAT,   Create<CRun_I_CAT_SearchCAT>},
    {RUN_INTERFACE_EQUIPMENT_SIGN_SET,       RUN_INTERFACE_EQUIPMENT_SIGN_SET,       Create<CRun_I_Equipment_Sign_Set>},
    {RUN_INTERFACE_EQUIPMENT_PIN_SINGLE,     RUN_INTERFACE_EQUIPMENT_PIN_SINGLE,     Create<CRun_I_Equipment_PIN_Single>},
    {RUN_INTERFACE_EQUIPMENT_SIGN_SEARCH,    RUN_INTERFACE_EQUIPMENT_SIGN_SEARCH,    Create<CRun_I_Equipment_Sign_SearchEquipment>},
    {RUN_INTERFACE_EQUIPMENT_MULTIPAD_SINGLE, RUN_INTERFACE_EQUIPMENT_MULTIPAD_SINGLE, Create<CRun_I_Equipment_MultiPAD_Single>},
    {RUN_INTERFACE_EQUIPMENT_CUSTOMIZE,      RUN_INTERFACE_EQUIPMENT_CUSTOMIZE,      CreateCustomize},
  };
  // clang-format on
  return rows;
}

} // namespace

std::unique_ptr<CRun_Interface> CreateRunInterface(int iRun_Interface) {
  // The first matching row wins; overlapping ranges would make the order of rows decide.
  for (const SInterfaceRow& row : InterfaceTable())
    if (iRun_Interface >= row.iFirstType && iRun_Interface <= row.iLastType) return row.fnCreate();
  // Run_Unit turns the null pointer into an error report and ZEB_ERR_UNSUPPORTED_INTERFACE.
  return nullptr;
}
