// zeb works check: works files verified as the module would at its first
// call, against the built-in works and the files named before, without
// installing anything.
#include <cstdio>
#include <string>

#include "Command.h"
#include "ResultCodes.h"
#include "catalogue/CAT_Catalogue.h"
#include "catalogue/DB_Run_Make.h"
#include "platform/Platform.h"

namespace {

constexpr int kExitDefects = 1;

// An unreadable file becomes an SWorksFile with a single defect, so Works reports it in the same
// form as a file with faulty contents.
SWorksFile ReadFile(const std::string& szPath) {
  if (std::optional<std::vector<std::uint8_t>> bytes = zeb::platform::ReadWholeFile(szPath))
    return DBRun_ReadWorksFile(szPath, *bytes);
  SWorksFile file;
  file.szFileName = szPath;
  file.defects.push_back({"", "", "cannot be read"});
  return file;
}

CJson DefectsAsJson(const SWorksFile& file) {
  CJson defects = CJson::Array();
  for (const SWorkDefect& defect : file.defects)
    defects.Push(CJson::Object()
                     .Set("work", CJson::Text(defect.szWork))
                     .Set("field", CJson::Text(defect.szField))
                     .Set("message", CJson::Text(defect.szMessage)));
  return defects;
}

void PrintFile(const SWorksFile& file, std::size_t nWorks) {
  if (file.defects.empty()) {
    std::printf("%s: ok, %zu works\n", file.szFileName.c_str(), nWorks);
    return;
  }
  std::printf("%s: refused, %zu defects\n", file.szFileName.c_str(), file.defects.size());
  for (const SWorkDefect& defect : file.defects)
    std::printf("  Work[%s] Field[%s] : %s\n", ForTerminal(defect.szWork).c_str(),
                ForTerminal(defect.szField).c_str(), ForTerminal(defect.szMessage).c_str());
}

} // namespace

int Works(const SArguments& args) {
  if (args.words.size() < 2 || args.words[0] != "check") return UsageError("works check FILE...", "works");
  // A registry of this command's own, starting from the built-in works. It lives across the whole
  // loop, which is how a later file is checked against the earlier ones.
  CDBRunCheck registry(zeb::catalogue::TerminalWorks());
  CJson files = CJson::Array();
  bool bAllGood = true;
  for (std::size_t n = 1; n < args.words.size(); ++n) {
    SWorksFile file = ReadFile(args.words[n]);
    // Counted before the registry is handed the file, so the number is what was read, whatever the
    // call does to the file.
    const std::size_t nWorks = file.works.size();
    const bool bAdded = registry.DBRun_AddWorksFile(file);
    // The file was added in a statement of its own, so an earlier refusal does not keep later
    // files from being checked.
    bAllGood = bAllGood && bAdded;
    if (!args.bJson) {
      PrintFile(file, nWorks);
      continue;
    }
    // "works" counts accepted works: a refused file with 12 works reports 0 here and explains
    // itself in "defects".
    files.Push(CJson::Object()
                   .Set("file", CJson::Text(file.szFileName))
                   .Set("accepted", CJson::Flag(bAdded))
                   .Set("works", CJson::Number(static_cast<long>(bAdded ? nWorks : 0)))
                   .Set("defects", DefectsAsJson(file)));
  }
  if (args.bJson) PrintJson(CJson::Object().Set("files", std::move(files)));
  // One refused file is enough for the failing status, even when the others were accepted.
  return bAllGood ? 0 : kExitDefects;
}
