// Loading an optional part of the module at run time.
#pragma once

#include <string>

namespace zeb::platform {

// Loads the shared object szFileName from the folder of the module's own
// binary (the library, or the program the module is linked into), else
// through the system's library search; nothing when neither has it. It
// stays loaded for the life of the process.
void* LoadBesideModule(const std::string& szFileName);
// An entry point of a loaded object, or nothing.
void* FindEntry(void* pObject, const char* szName);

} // namespace zeb::platform
