// Work and field definitions: the constant records the catalogue is written
// in, and their runtime copies with group numbers, offsets and defaults.
#pragma once

#include <map>
#include <span>
#include <vector>

// Interface types: which work interface runs a work. The number is part of
// a work's definition; a definition may name a type this build has no
// interface for, which the driver refuses.
enum enumRunInterface : int {
  RUN_INTERFACE_NET_A4 = 1,
  RUN_INTERFACE_NET_A5 = 2,
  RUN_INTERFACE_CAT_SINGLE = 3,
  RUN_INTERFACE_CAT_SET = 4,
  RUN_INTERFACE_CAT_SET_WITHOUT_ENQ = 5,
  RUN_INTERFACE_CAT_SET_DATA_SIZE_PLUS_5 = 6, // DATA SIZE derived from DATA, five more
  RUN_INTERFACE_CAT_SET_DATA_SIZE = 7,        // DATA SIZE derived from DATA
  RUN_INTERFACE_CAT_SET_ESCAPED = 8,          // DATA escaped and unescaped
  RUN_INTERFACE_CAT_BMP2DATA = 9,
  RUN_INTERFACE_CAT_HEX_TO_ASCII = 10,
  RUN_INTERFACE_CAT_SEARCH_CAT = 11,
  RUN_INTERFACE_EQUIPMENT_SIGN_SET = 12,
  RUN_INTERFACE_EQUIPMENT_PIN_SINGLE = 13,
  RUN_INTERFACE_EQUIPMENT_SIGN_SEARCH = 15,
  RUN_INTERFACE_EQUIPMENT_MULTIPAD_SINGLE = 16,
  RUN_INTERFACE_EQUIPMENT_CUSTOMIZE = 17, // composite: device works in instances of their own
  RUN_INTERFACE_NONE = 18,                // executing the work does nothing and succeeds
};

struct SRunInputDefault {
  const char* szKey;
  const char* szValue; // "" required, "~x" overridable default, else fixed
};

struct RFG_ReturnResult {
  const char* szKey;      // output compared, or "No Comparison"
  const char* szRequired; // value it is compared with
  int iReturn;            // 0: must equal; else: result when it equals
};

struct SRunFields {
  int iIndex;
  const char* szKey;
  const char* szLabel; // may be absent
  int iOption;         // enumFieldOption
  int iLength;
  const char* szDescription;
  int iLevel = 0; // nesting depth of nested length fields
};

struct SRunSpec {
  const char* szName;
  const char* szDescription;
  std::span<const SRunInputDefault> inputDefaults;
  std::span<const RFG_ReturnResult> resultRule;
  std::span<const SRunFields> sendHeader;
  std::span<const SRunFields> recvHeader;
  std::span<const SRunFields> sendBody;
  std::span<const SRunFields> recvBody;
  std::span<const SRunFields> sendTail;
  std::span<const SRunFields> recvTail;
  enumRunInterface iRun_Interface;
  bool bRecv;
};

enum enumFieldGroup {
  GROUP_MESSAGE_HEAD = 10000, // host messages: before the header
  GROUP_HEADER = 20000,
  GROUP_BODY = 30000,
  GROUP_TAIL = 40000,
  GROUP_FRAME_LIMIT = 90000, // groups at or above this are not frame parts
  GROUP_NET_CANCEL = 91000,
  GROUP_RESULT = 92000,
};

// The field of group 91000 whose default names the work that cancels this
// one on the network.
inline constexpr const char* kNetCancelKey = "NetCancel";

struct RunField {
  int iIndex = 0; // group number + position, or iReturn of a result entry
  const char* szKey = nullptr;
  const char* szLabel = nullptr;
  const char* szDescription = "";
  int iOption = 0;
  int iOffset = 0;
  int iLength = 0;
  const char* szDefault = nullptr; // absent: optional input
  int iLevel = 0;
};

struct FieldGroup {
  std::vector<RunField> fields;
  int iTotalLength = 0; // -1: open length
};

struct RunSpec {
  const char* szName = "";
  const char* szDescription = "";
  std::map<int, FieldGroup> SendGroups;
  std::map<int, FieldGroup> RecvGroups;
  enumRunInterface iRun_Interface{};
  bool bRecv = false;
};
