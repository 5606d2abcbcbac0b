// Files that only the module's user may read, replaced as a whole: a reader
// sees the old content or the new one, never a mix, also when several
// threads or processes replace the same file at once.
#pragma once

#include <cstddef>
#include <string>

namespace zeb::platform {

// Writes the bytes to a new file beside szPath (owner read and write
// only), then puts it in szPath's place in one step. False when the file
// could not be written; szPath is then unchanged.
bool ReplacePrivateFile(const std::string& szPath, const void* pData, std::size_t nSize);

} // namespace zeb::platform
