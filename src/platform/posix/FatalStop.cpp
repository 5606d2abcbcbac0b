#include <cstdio>
#include <cstdlib>

#include "platform/Platform.h"
#include "platform/WindowSystem.h"

namespace zeb::platform {

// On stderr always; in a message box too when a screen is reachable, which
// the user closes before the process ends.
void FatalStop(const char* szCaption, const char* szMessage) {
  std::fprintf(stderr, "%s: %s\n", szCaption, szMessage);
  std::fflush(stderr);
  if (CWindowSystem* pSystem = ScreenWindowSystem()) pSystem->ShowMessageBox(szCaption, szMessage);
  std::abort();
}

} // namespace zeb::platform
