// Printing for a person (the terminal's character set) or for a program
// (JSON, UTF-8). Texts given here are CP949 as the module gives them.
#pragma once

#include <string>
#include <utility>
#include <vector>

// A JSON value built up by the commands and printed once.
class CJson {
public:
  static CJson Text(const std::string& szCp949);
  static CJson Number(long lValue);
  static CJson Flag(bool bValue);
  static CJson Object();
  static CJson Array();

  CJson& Set(const std::string& szKey, CJson value); // objects
  CJson& Push(CJson value);                          // arrays
  CJson& Append(const CJson& object);                // objects: the other's members after these
  std::string Dump(int iIndent = 0) const;

private:
  enum class Kind { Text, Number, Object, Array } m_kind = Kind::Text;
  std::string m_szScalar; // UTF-8 text, or a number's digits, true or false
  std::vector<std::pair<std::string, CJson>> m_members;
};

// Named values, as aligned lines or as one JSON object.
class COutputPrinter {
public:
  explicit COutputPrinter(bool bJson) : m_bJson(bJson) {}
  void Add(const std::string& szKey, const std::string& szValue);
  void AddNumber(const std::string& szKey, long lValue);
  bool Empty() const { return m_lines.empty(); }
  const CJson& Json() const { return m_json; }
  void Print() const;

private:
  bool m_bJson;
  std::vector<std::pair<std::string, std::string>> m_lines;
  CJson m_json = CJson::Object();
};

// The layout of zeb's JSON objects; a program reading them checks it. A
// change of a key's meaning or a key removed raises it, a key added does not.
constexpr long kJsonFormat = 1;

// One object on stdout, with its "format" first.
void PrintJson(const CJson& value);

// One line of text for the terminal: CP949 converted, line breaks flattened,
// trailing blanks dropped.
std::string ForTerminal(const std::string& szCp949);
// The text's lines (CR LF or LF apart) for the terminal.
std::vector<std::string> LinesForTerminal(const std::string& szCp949);
// Terminal text padded with spaces to iColumns screen columns (Korean
// letters take two); longer text is left as it is.
std::string PadRight(const std::string& szShown, int iColumns);
std::string PadLeft(const std::string& szShown, int iColumns);
