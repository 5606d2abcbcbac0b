/*
 * Looks an interface type up in a constant table and compares the groups found there with those a
 * work defines. The missing-group check runs on the lookup's result, so one table row settles both
 * answers. No state changes here.
 */
#include "catalogue/InterfaceGroups.h"

namespace {

// The order within these lists is also the order in which missing groups are reported.
constexpr int kHostRequest[] = {GROUP_MESSAGE_HEAD, GROUP_HEADER, GROUP_BODY};
constexpr int kFrameRequest[] = {GROUP_HEADER, GROUP_BODY, GROUP_TAIL};
// A composite work sends nothing itself; its body holds the inputs.
constexpr int kCompositeRequest[] = {GROUP_BODY};

struct SInterfaceGroups {
  enumRunInterface iRun_Interface;
  // A view of one of the static arrays above, so a span handed to a caller stays valid for the
  // whole run.
  std::span<const int> request;
};

// One row per interface type; a type without a row needs no group.
// clang-format off
constexpr SInterfaceGroups kInterfaceGroups[] = {
    {RUN_INTERFACE_NET_A4,                    kHostRequest},
    {RUN_INTERFACE_NET_A5,                    kHostRequest},
    {RUN_INTERFACE_CAT_SINGLE,                kFrameRequest},
    {RUN_INTERFACE_CAT_SET,                   kFrameRequest},
    {RUN_INTERFACE_CAT_SET_WITHOUT_ENQ,       kFrameRequest},
    {RUN_INTERFACE_CAT_SET_DATA_SIZE_PLUS_5,  kFrameRequest},
    {RUN_INTERFACE_CAT_SET_DATA_SIZE,         kFrameRequest},
    {RUN_INTERFACE_CAT_SET_ESCAPED,           kFrameRequest},
    {RUN_INTERFACE_CAT_BMP2DATA,              kFrameRequest},
    {RUN_INTERFACE_CAT_HEX_TO_ASCII,          kFrameRequest},
    {RUN_INTERFACE_CAT_SEARCH_CAT,            kFrameRequest},
    {RUN_INTERFACE_EQUIPMENT_SIGN_SET,        kFrameRequest},
    {RUN_INTERFACE_EQUIPMENT_PIN_SINGLE,      kFrameRequest},
    {RUN_INTERFACE_EQUIPMENT_SIGN_SEARCH,     kFrameRequest},
    {RUN_INTERFACE_EQUIPMENT_MULTIPAD_SINGLE, kFrameRequest},
    {RUN_INTERFACE_EQUIPMENT_CUSTOMIZE,       kCompositeRequest},
};
// clang-format on

} // namespace

std::span<const int> RequestGroupsOf(enumRunInterface iRun_Interface) {
  for (const SInterfaceGroups& row : kInterfaceGroups)
    if (row.iRun_Interface == iRun_Interface) return row.request;
  return {};
}

std::vector<int> MissingRequestGroups(const RunSpec& runSpec) {
  std::vector<int> missing;
  // Only the presence of the key counts; a group with no fields passes. A RUN_INTERFACE_NET_A4
  // work holding just 20000 and 30000 yields {10000}, and a type without a row yields an empty
  // list.
  for (int iGroup : RequestGroupsOf(runSpec.iRun_Interface))
    if (!runSpec.SendGroups.contains(iGroup)) missing.push_back(iGroup);
  return missing;
}
