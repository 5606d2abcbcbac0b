// The X11 window system, when the environment names a display: the backend
// object beside the module is loaded once; whether the display can really
// be reached is found by each window that opens its connection.
#include "platform/WindowSystem.h"

#include <mutex>

#include "platform/DynamicLibrary.h"
#include "platform/Platform.h"

namespace zeb::platform {

namespace {

constexpr const char* kX11Object = "libZEB_Module_x11.so";

CWindowSystem* LoadX11() {
  const auto entry =
      reinterpret_cast<WindowSystemEntry>(FindEntry(LoadBesideModule(kX11Object), kWindowSystemEntry));
  return entry ? entry(kWindowSystemVersion) : nullptr;
}

} // namespace

CWindowSystem* ScreenWindowSystem() {
  if (GetEnv("DISPLAY").value_or("").empty()) return nullptr;
  static std::once_flag once;
  static CWindowSystem* pSystem = nullptr;
  std::call_once(once, [] { pSystem = LoadX11(); });
  return pSystem;
}

} // namespace zeb::platform
