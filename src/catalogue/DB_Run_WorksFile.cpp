// Works files of an installation: JSON read into the records the built-in
// tables are written in, built into runtime copies by the same functions,
// then verified like the built-in works. A broken file is refused whole and
// never stops the module.
#include <algorithm>
#include <climits>
#include <nlohmann/json.hpp>
#include <optional>

#include "catalogue/CAT_Catalogue.h"
#include "catalogue/DB_Run_Make.h"
#include "platform/Platform.h"
#include "platform/TextCodec.h"
#include "support/Utility.h"

namespace {

using Json = nlohmann::json;

// Passed to WriteErrorLine as the unit name in the log lines of DBRun_LoadWorksFolder.
const char* const kUnit = "DB_Run_WorksFile";
// 1048576 bytes. Read compares before parsing, so a larger file costs no JSON work; a file of
// exactly this size is still read.
constexpr std::size_t kMaxFileSize = 1 << 20;
constexpr int kMaxFieldLength = 65535;
constexpr int kMaxLevel = 9;

// The built-in lists a file may use by name.
struct SBuiltInList {
  const char* szName;
  // The address of the list, not a copy. AppendList goes through it when a group names the list,
  // so the fields come from the built-in table itself.
  const zeb::catalogue::FieldList* pFields;
};
const SBuiltInList kBuiltInLists[] = {
    {"PaymentTerminal/Header", &zeb::catalogue::Header},
    {"PaymentTerminal/Tail", &zeb::catalogue::Tail},
};

// Interface types a work may name: those the driver knows (14 was never
// given to an interface).
bool IsInterfaceType(int iType) {
  constexpr int iUnassigned = 14;
  // Both ends count as known. The test rests on RUN_INTERFACE_NET_A4 being the lowest and
  // RUN_INTERFACE_NONE the highest value, so an interface type added outside that range would be
  // refused here until the range is widened.
  return iType >= RUN_INTERFACE_NET_A4 && iType <= RUN_INTERFACE_NONE && iType != iUnassigned;
}

// The JSON forms a member may be required to have. Group stands in none of the member tables;
// ReadGroups checks it itself, because the names in "request" and "response" are group numbers and
// not a fixed set.
enum class EKind { Text, Integer, Flag, Array, Object, Group };

const char* KindText(EKind eKind) {
  switch (eKind) {
  case EKind::Text:
    return "a text";
  case EKind::Integer:
    return "a whole number";
  case EKind::Flag:
    return "true or false";
  case EKind::Array:
    return "a list";
  case EKind::Object:
    return "an object";
  case EKind::Group:
    return "a list or the name of a list";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a new kind is given no text.
  return "";
}

bool IsKind(const Json& value, EKind eKind) {
  switch (eKind) {
  case EKind::Text:
    return value.is_string();
  case EKind::Integer:
    // True for signed and unsigned JSON integers, false for 1.0 or 1e3, which the parser stores as
    // floating point. IntegerIn relies on this having been checked.
    return value.is_number_integer();
  case EKind::Flag:
    return value.is_boolean();
  case EKind::Array:
    return value.is_array();
  case EKind::Object:
    return value.is_object();
  case EKind::Group:
    return value.is_string() || value.is_array();
  }
  return false;
}

// One permitted member of a JSON object. CWorksReader::Members refuses whatever its table does not
// list, so a new member must be entered here before a file may use it.
struct SMember {
  const char* szName;
  EKind eKind;
  bool bRequired;
};

constexpr SMember kFileMembers[] = {{"lists", EKind::Object, false}, {"works", EKind::Array, true}};
constexpr SMember kFieldMembers[] = {{"key", EKind::Text, true},         {"label", EKind::Text, true},
                                     {"option", EKind::Integer, true},   {"length", EKind::Integer, true},
                                     {"description", EKind::Text, true}, {"level", EKind::Integer, false}};
constexpr SMember kWorkMembers[] = {{"process", EKind::Text, true},      {"name", EKind::Text, true},
                                    {"description", EKind::Text, false}, {"interface", EKind::Integer, true},
                                    {"bRecv", EKind::Flag, true},        {"inputs", EKind::Array, false},
                                    {"result", EKind::Array, false},     {"request", EKind::Object, false},
                                    {"response", EKind::Object, false}};
constexpr SMember kInputMembers[] = {{"key", EKind::Text, true}, {"value", EKind::Text, true}};
constexpr SMember kResultMembers[] = {
    {"key", EKind::Text, true}, {"required", EKind::Text, false}, {"return", EKind::Integer, false}};

// A text member of an object in CP949, if it is one.
std::optional<std::string> TextMember(const Json& object, const char* szName) {
  // ReadWork asks for the names before Members has checked the work, so the value can still be
  // anything, such as a number or a list.
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(szName);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return zeb::platform::Utf8ToCp949(it->get<std::string>());
}

std::optional<int> IntegerIn(const Json& value, int iLow, int iHigh) {
  // Checked before the signed read below: 18446744073709551615 would turn into -1 there and pass a
  // range that starts at INT_MIN.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT_MAX))
    return std::nullopt;
  const auto iValue = value.get<std::int64_t>();
  if (iValue < iLow || iValue > iHigh) return std::nullopt;
  return static_cast<int>(iValue);
}

// "10000" and the like: digits only, a frame part below 90000 or the
// net-cancel link of a request.
std::optional<int> GroupNumber(const std::string& szText, bool bRequest) {
  // At most five digits keep std::stoi from overflowing. Refusing a leading zero rules out group 0
  // and leaves one spelling per group; otherwise "010" and "10" would both fill group 10.
  if (szText.empty() || szText.size() > 5 || szText[0] == '0' ||
      !std::all_of(szText.begin(), szText.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int iGroup = std::stoi(szText);
  // "10000" passes in both directions, "91000" only in a request. "92000" never passes, so a file
  // cannot fill the group that ReadWork makes from the result rule.
  if (iGroup < GROUP_FRAME_LIMIT || (bRequest && iGroup == GROUP_NET_CANCEL)) return iGroup;
  return std::nullopt;
}

// Reads one works file into the record it was given. Defects are collected instead of ending the
// reading at the first one, so a single run reports as many as possible. A work is added to the
// record only when its own parts were all read; whether the file is accepted is decided later from
// the defects.
class CWorksReader {
public:
  explicit CWorksReader(SWorksFile& file) : m_file(file) {}

  // The lists are read before the works because groups look them up by name. Size, JSON syntax and
  // the top-level members are hard stops; behind them each work is read on its own, so a broken
  // one does not hide the defects of the next.
  void Read(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kMaxFileSize) return Defect("", StringFormat("larger than %zu bytes", kMaxFileSize));
    Json top;
    try {
      top = Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::exception& e) {
      return Defect("", StringFormat("JSON: %s", e.what()));
    }
    // After this "works" is known to be present and a list, and "lists", if given, an object. The
    // unchecked accesses below depend on it.
    if (!Members(top, kFileMembers, "")) return;
    if (top.contains("lists")) ReadLists(top["lists"]);
    const Json& works = top["works"];
    for (std::size_t n = 0; n < works.size(); ++n) ReadWork(works[n], n + 1);
  }

private:
  void Defect(const std::string& szField, std::string szMessage) {
    m_file.defects.push_back({m_szWork, szField, std::move(szMessage)});
  }

  // File texts are UTF-8; the module's texts CP949.
  const char* Keep(const std::string& szUtf8) {
    // A std::list leaves its strings in place as it grows, so pointers handed out earlier stay
    // valid. In a vector a reallocation would move short strings, whose characters lie inside the
    // string object.
    m_file.texts.push_back(zeb::platform::Utf8ToCp949(szUtf8));
    return m_file.texts.back().c_str();
  }

  // Checks names, kinds and required members in one pass and records each mismatch. Callers may
  // use the operator[] and get calls on required members only after it returned true; optional
  // members still need a contains test.
  bool Members(const Json& object, std::span<const SMember> members, const std::string& szField) {
    if (!object.is_object()) {
      Defect(szField, "not an object");
      return false;
    }
    bool bFits = true;
    for (const auto& item : object.items()) {
      const std::string& szName = item.key();
      const Json& value = item.value();
      auto it = std::find_if(members.begin(), members.end(),
                             [&](const SMember& member) { return szName == member.szName; });
      if (it == members.end()) {
        Defect(szField, StringFormat("member [%s] unknown", szName.c_str()));
        bFits = false;
      } else if (!IsKind(value, it->eKind)) {
        Defect(szField, StringFormat("member [%s] must be %s", szName.c_str(), KindText(it->eKind)));
        bFits = false;
      }
    }
    for (const SMember& member : members) {
      if (member.bRequired && !object.contains(member.szName)) {
        Defect(szField, StringFormat("member [%s] missing", member.szName));
        bFits = false;
      }
    }
    return bFits;
  }

  std::optional<int> Number(const Json& object, const char* szName, int iLow, int iHigh,
                            const std::string& szField) {
    // The member must exist and be an integer: operator[] on a constant object has no defined
    // result for a missing name.
    std::optional<int> value = IntegerIn(object[szName], iLow, iHigh);
    if (!value) Defect(szField, StringFormat("member [%s] must be from %d to %d", szName, iLow, iHigh));
    return value;
  }

  // Label "" is the key itself, as in the built-in tables.
  std::optional<SRunFields> ReadField(const Json& object, const std::string& szWhere) {
    if (!Members(object, kFieldMembers, szWhere)) return std::nullopt;
    const std::string szKey = object["key"].get<std::string>();
    // Defects name the field by its key once there is one, otherwise by its place, such as
    // "request group 10000 #2".
    const std::string szField = szKey.empty() ? szWhere : szKey;
    const std::optional<int> iOption = Number(object, "option", INT_MIN, INT_MAX, szField);
    const std::optional<int> iLength = Number(object, "length", 0, kMaxFieldLength, szField);
    const std::optional<int> iLevel =
        object.contains("level") ? Number(object, "level", 0, kMaxLevel, szField) : std::optional<int>(0);
    // Tested only after all three numbers were read, so a field with a bad option and a bad length
    // gets both defects.
    if (!iOption || !iLength || !iLevel) return std::nullopt;
    const std::string szLabel = object["label"].get<std::string>();
    // Index 0 is provisional; ReadItems numbers the fields once their final order is known.
    return SRunFields{.iIndex = 0,
                      .szKey = Keep(szKey),
                      .szLabel = Keep(szLabel.empty() ? szKey : szLabel),
                      .iOption = *iOption,
                      .iLength = *iLength,
                      .szDescription = Keep(object["description"].get<std::string>()),
                      .iLevel = *iLevel};
  }

  void ReadLists(const Json& lists) {
    for (const auto& [szName, items] : lists.items()) {
      const std::string szWhere = "list " + szName;
      // Refused because FindBuiltIn is asked first in AppendList, so a list of the same name in
      // the file would never be used.
      if (FindBuiltIn(szName) != nullptr) {
        Defect(szWhere, "a built-in list has this name");
      } else if (!items.is_array()) {
        Defect(szWhere, "must be a list of fields");
      } else {
        std::vector<SRunFields> fields;
        // A list enters m_lists only when all its fields were read. A group naming a broken list
        // therefore gets the defect "unknown" in addition to the list's own. Names of other lists
        // are not taken inside a list, so lists cannot refer to each other in a circle.
        if (ReadItems(items, szWhere, false, fields)) m_lists[szName] = std::move(fields);
      }
    }
  }

  static const SBuiltInList* FindBuiltIn(const std::string& szName) {
    for (const SBuiltInList& list : kBuiltInLists)
      if (szName == list.szName) return &list;
    return nullptr;
  }

  bool AppendList(const std::string& szName, const std::string& szWhere, std::vector<SRunFields>& fields) {
    if (const SBuiltInList* pBuiltIn = FindBuiltIn(szName)) {
      // Copies the field records, but their text pointers still lead to the built-in texts or to
      // m_file.texts.
      fields.insert(fields.end(), pBuiltIn->pFields->begin(), pBuiltIn->pFields->end());
      return true;
    }
    auto it = m_lists.find(szName);
    if (it == m_lists.end()) {
      Defect(szWhere, StringFormat("list [%s] unknown", szName.c_str()));
      return false;
    }
    fields.insert(fields.end(), it->second.begin(), it->second.end());
    return true;
  }

  // Fields, and in a group the names of lists whose fields stand there;
  // numbered from 1 in that order.
  bool ReadItems(const Json& items, const std::string& szWhere, bool bListNames,
                 std::vector<SRunFields>& fields) {
    bool bRead = true;
    for (std::size_t n = 0; n < items.size(); ++n) {
      if (items[n].is_string() && bListNames) {
        // The call stands before "&& bRead" so that it runs even after an earlier item failed and
        // its defects are recorded too.
        bRead = AppendList(items[n].get<std::string>(), szWhere, fields) && bRead;
      } else {
        std::optional<SRunFields> field =
            ReadField(items[n], StringFormat("%s #%zu", szWhere.c_str(), n + 1));
        if (field) fields.push_back(*field);
        bRead = field.has_value() && bRead;
      }
    }
    // Numbered over the combined result, replacing the indexes that came with a list: after a
    // named list of three fields, a field written in the group gets 4.
    for (std::size_t n = 0; n < fields.size(); ++n) fields[n].iIndex = static_cast<int>(n + 1);
    return bRead;
  }

  bool ReadGroups(const Json& groups, bool bRequest, std::span<const SRunInputDefault> inputs,
                  std::map<int, FieldGroup>& out) {
    bool bRead = true;
    for (const auto& [szNumber, value] : groups.items()) {
      const std::string szWhere =
          StringFormat("%s group %s", bRequest ? "request" : "response", szNumber.c_str());
      const std::optional<int> iGroup = GroupNumber(szNumber, bRequest);
      if (!iGroup) {
        Defect(szWhere, "no group number: 1 to 89999 for frame parts, 91000 for the net-cancel link of a "
                        "request; 92000 is made from the result rule");
        bRead = false;
        continue;
      }
      std::vector<SRunFields> fields;
      if (!IsKind(value, EKind::Group)) {
        Defect(szWhere, StringFormat("must be %s", KindText(EKind::Group)));
        // A lone list name is wrapped into a list of one, so "request": {"10000":
        // "PaymentTerminal/Header"} takes the same path as the list form.
        bRead = false;
      } else if (ReadItems(value.is_string() ? Json::array({value}) : value, szWhere, true, fields)) {
        out[*iGroup] = DBRun_MakeFieldGroup(*iGroup, fields, inputs);
      } else {
        bRead = false;
      }
    }
    return bRead;
  }

  bool ReadInputs(const Json& work, std::vector<SRunInputDefault>& inputs) {
    if (!work.contains("inputs")) return true;
    bool bRead = true;
    const Json& items = work["inputs"];
    for (std::size_t n = 0; n < items.size(); ++n) {
      if (!Members(items[n], kInputMembers, StringFormat("input #%zu", n + 1))) {
        bRead = false;
        continue;
      }
      inputs.push_back(
          {Keep(items[n]["key"].get<std::string>()), Keep(items[n]["value"].get<std::string>())});
    }
    return bRead;
  }

  bool ReadResult(const Json& work, std::vector<RFG_ReturnResult>& rule) {
    if (!work.contains("result")) return true;
    bool bRead = true;
    const Json& items = work["result"];
    for (std::size_t n = 0; n < items.size(); ++n) {
      const std::string szWhere = StringFormat("result #%zu", n + 1);
      if (!Members(items[n], kResultMembers, szWhere)) {
        bRead = false;
        continue;
      }
      const Json& entry = items[n];
      std::optional<int> iReturn = entry.contains("return")
                                       ? Number(entry, "return", INT_MIN, INT_MAX, szWhere)
                                       : std::optional<int>(0);
      if (!iReturn) {
        bRead = false;
        continue;
      }
      // Null when the member is absent, which stays distinct from a "required" that is present but
      // empty.
      const char* szRequired =
          entry.contains("required") ? Keep(entry["required"].get<std::string>()) : nullptr;
      rule.push_back({Keep(entry["key"].get<std::string>()), szRequired, *iReturn});
    }
    return bRead;
  }

  void ReadWork(const Json& work, std::size_t nPosition) {
    // Names are known before the rest is read, so a broken work is named.
    const std::optional<std::string> szName = TextMember(work, "name");
    const std::optional<std::string> szProcess = TextMember(work, "process");
    m_szWork = szName ? *szName : StringFormat("#%zu", nPosition);
    // Noted before any check of the rest, so that DBRun_AddWorksFile can give a reason for this
    // key even when the work is never built.
    if (szName && szProcess) m_file.named.emplace_back(*szProcess, *szName);
    if (!Members(work, kWorkMembers, "")) return;
    // A work key is split at the first "/" after a process name.
    const bool bNamed = !szName->empty() && !szProcess->empty() && szProcess->find('/') == std::string::npos;
    if (!bNamed) Defect("", "process and name must not be empty, the process name holds no \"/\"");

    // A number outside int has already been recorded as a defect, so the file is refused whatever
    // the substitute 0 means as a type.
    const int iType = Number(work, "interface", INT_MIN, INT_MAX, "").value_or(0);
    const bool bKnownType = IsInterfaceType(iType);
    if (!bKnownType) Defect("", StringFormat("interface type [%d] unknown", iType));
    std::vector<SRunInputDefault> inputs;
    std::vector<RFG_ReturnResult> rule;
    RunSpec run;
    // Inputs come first because the groups take their defaults from them.
    bool bRead = ReadInputs(work, inputs);
    bRead = ReadResult(work, rule) && bRead;
    if (work.contains("request")) bRead = ReadGroups(work["request"], true, inputs, run.SendGroups) && bRead;
    // Read even when "bRecv" is false, so mistakes in an unused response are still reported.
    if (work.contains("response"))
      bRead = ReadGroups(work["response"], false, inputs, run.RecvGroups) && bRead;
    if (!bRead || !bKnownType || !bNamed) return;

    // Without a response, response groups and result rule are not taken.
    run.bRecv = work["bRecv"].get<bool>();
    if (run.bRecv)
      run.RecvGroups[GROUP_RESULT] = DBRun_MakeResultGroup(rule);
    else
      run.RecvGroups.clear();
    run.szName = Keep(work["name"].get<std::string>());
    run.szDescription = Keep(work.value("description", ""));
    run.iRun_Interface = static_cast<enumRunInterface>(iType);
    m_file.works.emplace_back(*szProcess, std::move(run));
  }

  SWorksFile& m_file;
  std::string m_szWork; // the work the next defect belongs to
  // Only the file's own lists, by their JSON name. Built-in ones are found through FindBuiltIn.
  std::map<std::string, std::vector<SRunFields>> m_lists;
};

std::string DefectText(const std::string& szFileName, const SWorkDefect& defect) {
  return StringFormat("File[%s], Work[%s], Field[%s] : %s", szFileName.c_str(), defect.szWork.c_str(),
                      defect.szField.c_str(), defect.szMessage.c_str());
}

} // namespace

SWorksFile DBRun_ReadWorksFile(const std::string& szFileName, std::span<const std::uint8_t> bytes) {
  SWorksFile file;
  file.szFileName = szFileName;
  CWorksReader(file).Read(bytes);
  return file;
}

// Verification adds to the defects the reader left, and an empty list is the only condition for
// filing. Appending can reallocate a process's list, so pointers to its RunSpec elements must not
// be kept across this call.
bool CDBRunCheck::DBRun_AddWorksFile(SWorksFile& file) {
  DBRun_VerifyWorksFile(file);
  if (file.defects.empty()) {
    for (auto& [szProcess, runSpec] : file.works) m_processes[szProcess].push_back(std::move(runSpec));
    file.works.clear();
    // Splicing hands over the list nodes without moving a string, so the text pointers in the
    // works filed above remain valid.
    m_texts.splice(m_texts.end(), file.texts);
    return true;
  }
  // Each work is told its own first defect, or the file's first.
  for (const auto& named : file.named) {
    auto it = std::find_if(file.defects.begin(), file.defects.end(),
                           [&](const SWorkDefect& defect) { return defect.szWork == named.second; });
    const SWorkDefect& defect = it != file.defects.end() ? *it : file.defects.front();
    // emplace keeps an existing entry: when two refused files name the same key, the reason from
    // the first one stays.
    m_refused.emplace(named.first + "/" + named.second, DefectText(file.szFileName, defect));
  }
  return false;
}

void CDBRunCheck::DBRun_LoadWorksFolder(const std::string& szFolder) {
  const char* const szFunc = "DBRun_LoadWorksFolder";
  std::optional<std::vector<std::string>> names = zeb::platform::ListFolder(szFolder, ".json");
  if (!names) return;
  // A later file is verified next to the works of those already added, so a fixed order gives the
  // same result on each start. The comparison goes by characters: "10.json" comes before "2.json".
  std::sort(names->begin(), names->end());
  for (const std::string& szName : *names) {
    SWorksFile file;
    // Folder and name are joined as they are, so szFolder must end with its separator.
    if (std::optional<std::vector<std::uint8_t>> bytes = zeb::platform::ReadWholeFile(szFolder + szName)) {
      file = DBRun_ReadWorksFile(szName, *bytes);
    } else {
      file.szFileName = szName;
      // The defect sends an unreadable file down the same refusal path as a broken one. It has no
      // named works, so only the log tells of it.
      file.defects.push_back({"", "", "cannot be read"});
    }
    // Counted now because a successful DBRun_AddWorksFile empties the list.
    const std::size_t nWorks = file.works.size();
    if (DBRun_AddWorksFile(file)) {
      WriteLog(LOG_SY, "[Works File] File[%s] : Spec[%zu] added", szName.c_str(), nWorks);
      continue;
    }
    for (const SWorkDefect& defect : file.defects)
      WriteErrorLine(kUnit, szFunc, __LINE__, "[Works File] " + DefectText(szName, defect));
    WriteErrorLine(
        kUnit, szFunc, __LINE__,
        StringFormat("[Works File] File[%s] refused : Defect[%zu]", szName.c_str(), file.defects.size()));
  }
}

// Meant for a key the registry could not find: an entry also arises when a refused file reuses the
// name of an installed work, and it is not removed later. The pointer stays valid while the
// registry lives, since map entries do not move and none is erased here.
const std::string* CDBRunCheck::DBRun_RefusedWork(const std::string& szWorkKey) const {
  auto it = m_refused.find(szWorkKey);
  return it != m_refused.end() ? &it->second : nullptr;
}
