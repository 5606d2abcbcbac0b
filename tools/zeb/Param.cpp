// zeb param: the module's settings by option path, read and written in the
// module's own parameter store.
#include <cstdio>
#include <string>
#include <vector>

#include "Command.h"
#include "ResultCodes.h"
#include "SettingKinds.h"
#include "platform/TextCodec.h"
#include "support/DB_Parameter.h"

namespace {

constexpr const char* kSecretShown = "********";

const SParaEntry* SettingOf(const std::string& szOptionPath) {
  const SParaEntry* entry = CParameter::FindByOptionPath(szOptionPath);
  if (entry == nullptr)
    std::fprintf(stderr, "zeb: no setting %s (see zeb param list)\n", szOptionPath.c_str());
  return entry;
}

// Key material is never shown, as in the log.
std::string Shown(const SParaEntry& entry, const std::string& szValue) {
  return entry.bSecret && !szValue.empty() ? kSecretShown : szValue;
}

int ParamList(CParameter& store, bool bJson) {
  COutputPrinter printer(bJson);
  for (int iID = PARA_FIRST_SETTING; iID <= PARA_LAST_SETTING; ++iID) {
    const SParaEntry& entry = *CParameter::FindByID(iID);
    printer.Add(entry.szOptionPath, Shown(entry, store.GetPara(iID, 1)));
  }
  printer.Print();
  return 0;
}

int ParamGet(CParameter& store, const std::string& szOptionPath, bool bJson) {
  const SParaEntry* entry = SettingOf(szOptionPath);
  if (entry == nullptr) return kExitUsage;
  COutputPrinter printer(bJson);
  printer.Add(entry->szOptionPath, Shown(*entry, store.GetPara(entry->iID, 1)));
  printer.Print();
  if (!bJson) PrintIndented(entry->szDescription, 2);
  return 0;
}

// While the store is not in real mode it sends the production host's
// settings to their test twins; an option path names one key, so the
// switch is set for this store alone (nothing is written).
void AddressKeysAsNamed(CParameter& store) { store.SetPara(PARA_RealMode, "true", 1); }

// A value the setting cannot take is refused unless forced.
bool Refused(const SParaEntry& entry, const std::string& szValue, bool bForce) {
  const SSettingKind* kind = SettingKindOf(entry.iID);
  if (kind == nullptr || kind->fnAccepts(szValue)) return false;
  std::fprintf(stderr, "zeb: %s takes %s, not \"%s\"%s\n", entry.szOptionPath.c_str(),
               kind->szExpects.c_str(), szValue.c_str(),
               bForce ? " (stored anyway: --force)" : " (--force stores it anyway)");
  return !bForce;
}

int ParamSet(CParameter& store, const std::string& szOptionPath, const std::string& szTerminalValue,
             const SArguments& args) {
  const SParaEntry* entry = SettingOf(szOptionPath);
  if (entry == nullptr) return kExitUsage;
  if (Refused(*entry, szTerminalValue, args.bForce)) return kExitUsage;
  const bool bJson = args.bJson;
  const std::string szValue = zeb::platform::TerminalToCp949(szTerminalValue);
  if (entry->iID != PARA_RealMode) AddressKeysAsNamed(store);
  if (store.SetPara(entry->iID, szValue, 0) != szValue) {
    std::fprintf(stderr, "zeb: could not write %s\n", entry->szOptionPath.c_str());
    return 1;
  }
  COutputPrinter printer(bJson);
  printer.Add(entry->szOptionPath, Shown(*entry, szValue));
  printer.Print();
  return 0;
}

} // namespace

int Param(const SArguments& args) {
  const std::vector<std::string>& words = args.words;
  const std::string szVerb = words.empty() ? "" : words[0];
  const bool bList = szVerb == "list" && words.size() == 1;
  const bool bGet = szVerb == "get" && words.size() == 2;
  const bool bSet = szVerb == "set" && words.size() == 3;
  if (!bList && !bGet && !bSet) return UsageError("param needs list, get PATH or set PATH VALUE", "param");
  CParameter store; // the module's settings, as a new instance sees them
  if (bList) return ParamList(store, args.bJson);
  if (bGet) return ParamGet(store, words[1], args.bJson);
  return ParamSet(store, words[1], words[2], args);
}
