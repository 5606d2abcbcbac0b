/*
 * Turns named values into output, as a JSON tree or as aligned text. Texts come in as CP949 and
 * are converted on the way out: to UTF-8 when a CJson text or key is made, to the terminal's
 * character set by ForTerminal just before printing. COutputPrinter records each value for both
 * forms and Print picks one. Padding measures screen columns, so it needs text that is already
 * converted.
 */
#include "Output.h"

#include <cstdio>

#include "platform/TextCodec.h"

namespace {

std::string Quote(const std::string& szUtf8) {
  std::string out = "\"";
  for (unsigned char c : szUtf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// East Asian wide letters (Hangul, CJK, full-width forms) take two columns.
bool IsWide(char32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6);
}

// Screen columns of UTF-8 text; -1 when the text is not UTF-8.
int Utf8Columns(const std::string& szText) {
  int iColumns = 0;
  for (std::size_t i = 0; i < szText.size();) {
    const unsigned char lead = static_cast<unsigned char>(szText[i]);
    const int nLength = lead < 0x80           ? 1
                        : (lead >> 5) == 0x6  ? 2
                        : (lead >> 4) == 0xE  ? 3
                        : (lead >> 3) == 0x1E ? 4
                                              : 0;
    // A stray continuation byte or a letter cut off at the end sends Columns to its byte count.
    if (nLength == 0 || i + static_cast<std::size_t>(nLength) > szText.size()) return -1;
    // The mask keeps the lead byte's payload bits and each following byte adds six. For EA B0 80
    // cp goes 0xA, 0x2B0, 0xAC00: a Hangul letter, two columns.
    char32_t cp = nLength == 1 ? lead : lead & (0x7F >> nLength);
    for (int k = 1; k < nLength; ++k) {
      const unsigned char next = static_cast<unsigned char>(szText[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return -1;
      cp = (cp << 6) | (next & 0x3F);
    }
    iColumns += IsWide(cp) ? 2 : 1;
    i += static_cast<std::size_t>(nLength);
  }
  return iColumns;
}

// In the double-byte Korean character sets a letter is two bytes and two
// columns, so bytes count as columns there.
int Columns(const std::string& szShown) {
  const int iUtf8 = Utf8Columns(szShown);
  return iUtf8 >= 0 ? iUtf8 : static_cast<int>(szShown.size());
}

std::string Spaces(const std::string& szShown, int iColumns) {
  // Negative when the text is wider than the column; held at 0 because the cast to size_t would
  // make it huge.
  const int iMissing = iColumns - Columns(szShown);
  return std::string(static_cast<std::size_t>(iMissing > 0 ? iMissing : 0), ' ');
}

} // namespace

CJson CJson::Text(const std::string& szCp949) {
  CJson value;
  value.m_szScalar = zeb::platform::Cp949ToUtf8(szCp949);
  return value;
}

CJson CJson::Number(long lValue) {
  CJson value;
  value.m_kind = Kind::Number;
  value.m_szScalar = std::to_string(lValue);
  return value;
}

// Written bare, as numbers are.
CJson CJson::Flag(bool bValue) {
  CJson value;
  value.m_kind = Kind::Number;
  value.m_szScalar = bValue ? "true" : "false";
  return value;
}

CJson CJson::Object() {
  CJson value;
  value.m_kind = Kind::Object;
  return value;
}

CJson CJson::Array() {
  CJson value;
  value.m_kind = Kind::Array;
  return value;
}

// Keys are not looked up first: a key set twice is written twice, and members keep the order of
// the calls.
CJson& CJson::Set(const std::string& szKey, CJson value) {
  m_members.emplace_back(zeb::platform::Cp949ToUtf8(szKey), std::move(value));
  return *this;
}

CJson& CJson::Append(const CJson& object) {
  m_members.insert(m_members.end(), object.m_members.begin(), object.m_members.end());
  return *this;
}

CJson& CJson::Push(CJson value) {
  // Elements share m_members with object members; Dump leaves the empty key out for arrays.
  m_members.emplace_back(std::string(), std::move(value));
  return *this;
}

// iIndent is the depth of the closing bracket, and members stand two deeper. The opening bracket
// gets no indent, since it follows what the caller has already written on that line.
std::string CJson::Dump(int iIndent) const {
  if (m_kind == Kind::Text) return Quote(m_szScalar);
  if (m_kind == Kind::Number) return m_szScalar;
  const bool bObject = m_kind == Kind::Object;
  if (m_members.empty()) return bObject ? "{}" : "[]";
  const std::string szInner(static_cast<std::size_t>(iIndent + 2), ' ');
  std::string out = bObject ? "{" : "[";
  for (std::size_t i = 0; i < m_members.size(); ++i) {
    out += (i ? ",\n" : "\n") + szInner;
    if (bObject) out += Quote(m_members[i].first) + ": ";
    out += m_members[i].second.Dump(iIndent + 2);
  }
  return out + "\n" + std::string(static_cast<std::size_t>(iIndent), ' ') + (bObject ? "}" : "]");
}

void PrintJson(const CJson& value) {
  // Append takes over members only, so value has to be an object; a bare text or number would
  // leave just the format.
  CJson stamped = CJson::Object().Set("format", CJson::Number(kJsonFormat));
  stamped.Append(value);
  std::printf("%s\n", stamped.Dump().c_str());
}

std::string ForTerminal(const std::string& szCp949) {
  std::string text;
  for (char c : zeb::platform::Cp949ToTerminal(szCp949)) {
    const bool bBreak = c == '\r' || c == '\n' || c == '\t';
    // A break becomes a space only after a character other than a space: "A\r\n\tB" gives "A B",
    // and leading breaks vanish.
    if (bBreak && (text.empty() || text.back() == ' ')) continue;
    text += bBreak ? ' ' : c;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<std::string> LinesForTerminal(const std::string& szCp949) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // With <= an empty text still yields one empty line, and so does the end of a text closed by a
  // line feed: for "a\n" start goes 0, 2, 3.
  while (start <= szCp949.size()) {
    std::size_t end = szCp949.find('\n', start);
    if (end == std::string::npos) end = szCp949.size();
    std::string szLine = szCp949.substr(start, end - start);
    if (!szLine.empty() && szLine.back() == '\r') szLine.pop_back();
    lines.push_back(ForTerminal(szLine));
    start = end + 1;
  }
  return lines;
}

std::string PadRight(const std::string& szShown, int iColumns) { return szShown + Spaces(szShown, iColumns); }

std::string PadLeft(const std::string& szShown, int iColumns) { return Spaces(szShown, iColumns) + szShown; }

void COutputPrinter::Add(const std::string& szKey, const std::string& szValue) {
  m_lines.emplace_back(szKey, szValue);
  m_json.Set(szKey, CJson::Text(szValue));
}

void COutputPrinter::AddNumber(const std::string& szKey, long lValue) {
  m_lines.emplace_back(szKey, std::to_string(lValue));
  m_json.Set(szKey, CJson::Number(lValue));
}

void COutputPrinter::Print() const {
  if (m_bJson) {
    PrintJson(m_json);
    return;
  }
  for (const auto& [szKey, szValue] : m_lines)
    std::printf("%s %s\n", PadRight(ForTerminal(szKey), 34).c_str(), ForTerminal(szValue).c_str());
}
