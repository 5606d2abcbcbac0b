// The module's part of the registry as both backends see it: key paths
// below the root key, compared without regard to case.
#pragma once

#include <string>
#include <string_view>

#include "platform/Registry.h"

namespace zeb::platform {

inline constexpr std::string_view kRegistryRootKey = "SOFTWARE\\Velmora\\Module";

inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower(text[i]) != lower(prefix[i])) return false;
  return true;
}

// The path of a key below the root key ("" for the root itself):
// kRegNotFound outside the root key, kRegInvalidParameter for an empty path
// component.
inline long RegistryPathBelowRoot(const std::string& szKeyPath, std::string& szBelow) {
  if (!StartsWithNoCase(szKeyPath, kRegistryRootKey)) return kRegNotFound;
  std::string_view rest = std::string_view(szKeyPath).substr(kRegistryRootKey.size());
  if (rest.empty()) {
    szBelow.clear();
    return kRegSuccess;
  }
  if (rest.front() != '\\') return kRegNotFound;
  rest.remove_prefix(1);
  if (rest.empty() || rest.back() == '\\' || rest.find("\\\\") != std::string_view::npos)
    return kRegInvalidParameter;
  szBelow.assign(rest);
  return kRegSuccess;
}

} // namespace zeb::platform
