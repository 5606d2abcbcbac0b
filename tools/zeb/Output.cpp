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

CJson& CJson::Set(const std::string& szKey, CJson value) {
  m_members.emplace_back(zeb::platform::Cp949ToUtf8(szKey), std::move(value));
  return *this;
}

CJson& CJson::Push(CJson value) {
  m_members.emplace_back(std::string(), std::move(value));
  return *this;
}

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

std::string ForTerminal(const std::string& szCp949) {
  std::string text = zeb::platform::Cp949ToTerminal(szCp949);
  for (char& c : text)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return text;
}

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
    std::printf("%s\n", m_json.Dump().c_str());
    return;
  }
  for (const auto& [szKey, szValue] : m_lines)
    std::printf("%-34s %s\n", ForTerminal(szKey).c_str(), ForTerminal(szValue).c_str());
}
