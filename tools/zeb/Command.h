// What the commands of zeb share: their arguments, the module instance they
// work on, the report of a failed module call and the fields the guide
// describes.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Output.h"
#include "WorkKeys.h"
#include "platform/Interrupt.h"

struct SArguments {
  bool bJson = false;
  bool bQuiet = false;
  bool bForce = false;      // param set: store a value the setting cannot take
  bool bVerbose = false;    // ports: each device's driver and USB identity
  bool bFollow = false;     // log: wait for new lines
  std::string szCategories; // log: "SY.,ERR."
  std::string szDate;       // log: YYYYMMDD
  std::vector<std::string> words;
};

// A wrong command line: the message on stderr, kExitUsage returned.
int UsageError(const std::string& szMessage, const char* szCommand);

// One module instance for the life of the object.
class CInstance {
public:
  CInstance();
  ~CInstance();
  CInstance(const CInstance&) = delete;
  CInstance& operator=(const CInstance&) = delete;

  int Id() const { return m_iProcID; }
  int Input(const std::string& szKey, const std::string& szValue) const;
  int Execute(const std::string& szWork) const;
  // The usual native sequence: size query, buffer, read.
  std::optional<std::string> Output(const std::string& szKey) const;
  std::string Text(const std::string& szKey) const { return Output(szKey).value_or(""); }
  int Number(const std::string& szKey) const;

private:
  int m_iProcID;
};

CJson ResultJson(const std::string& szWhat, int iResult);
void PrintFailure(const std::string& szWhat, int iResult, const std::string& szErrorInfo);
// A failed module call with the instance's error text: on stdout as JSON,
// else on stderr; when the call named a work or process that matches
// nothing, the nearest known keys follow. Gives the exit status.
int ReportFailure(const CInstance& instance, const std::string& szWhat, int iResult, bool bJson,
                  const std::optional<SWorkKey>& named = std::nullopt);

// CP949 text in the terminal's character set, line by line, indented.
void PrintIndented(const std::string& szCp949, int iIndent);

struct SGuideField {
  std::string szKey;
  bool bFraming; // a control byte of the frame (STX, FS, ETX ...): always the same value
};

// Fields of a layout the guide wrote, "SendF" (request) or "RecvF"
// (response).
std::vector<SGuideField> GuideFields(const CInstance& instance, const std::string& szDirection);
// Output values of the fields; people are spared the framing bytes, JSON
// has every field.
void AddFieldOutputs(const CInstance& instance, const std::vector<SGuideField>& fields, bool bJson,
                     COutputPrinter& printer, std::set<std::string>& added);

// The commands; each gives the exit status.
int RunWork(const SArguments& args);
int ShowGuide(const SArguments& args);
int Analyze(const SArguments& args);
int Param(const SArguments& args);
int Ports(const SArguments& args);
int ShowLog(const SArguments& args);
int ListKeys(const SArguments& args);
int Works(const SArguments& args);
// Ctrl-C, SIGTERM, SIGHUP: cancel the running work once, else end zeb.
void OnInterrupt(const zeb::platform::Interruption& interruption);
