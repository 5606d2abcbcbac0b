/*
 * Loads a shared object, preferring the copy in this module's own folder over the loader's search
 * path, and looks up entries in it.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace zeb::platform {

namespace {

// The folder, with its separator, of the object that holds this code.
std::string OwnFolder() {
  // The address of a function in this module tells dladdr which loaded file to name.
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&LoadBesideModule), &info) == 0 || info.dli_fname == nullptr)
    return "";
  const std::string szPath = info.dli_fname;
  const std::size_t nSlash = szPath.rfind('/');
  return nSlash == std::string::npos ? "" : szPath.substr(0, nSlash + 1);
}

} // namespace

void* LoadBesideModule(const std::string& szFileName) {
  const std::string szFolder = OwnFolder();
  if (!szFolder.empty())
    if (void* pObject = ::dlopen((szFolder + szFileName).c_str(), RTLD_NOW | RTLD_LOCAL)) return pObject;
  return ::dlopen(szFileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// A null handle is stopped here because dlsym may take it as a search through all global symbols.
void* FindEntry(void* pObject, const char* szName) { return pObject ? ::dlsym(pObject, szName) : nullptr; }

} // namespace zeb::platform
