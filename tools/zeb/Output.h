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
  static CJson Object();
  static CJson Array();

  CJson& Set(const std::string& szKey, CJson value); // objects
  CJson& Push(CJson value);                          // arrays
  std::string Dump(int iIndent = 0) const;

private:
  enum class Kind { Text, Number, Object, Array } m_kind = Kind::Text;
  std::string m_szScalar; // UTF-8 text or the number's digits
  std::vector<std::pair<std::string, CJson>> m_members;
};

// Named values, as aligned lines or as one JSON object.
class COutputPrinter {
public:
  explicit COutputPrinter(bool bJson) : m_bJson(bJson) {}
  void Add(const std::string& szKey, const std::string& szValue);
  void AddNumber(const std::string& szKey, long lValue);
  void Print() const;

private:
  bool m_bJson;
  std::vector<std::pair<std::string, std::string>> m_lines;
  CJson m_json = CJson::Object();
};

// One line of text for the terminal: CP949 converted, line breaks flattened.
std::string ForTerminal(const std::string& szCp949);
