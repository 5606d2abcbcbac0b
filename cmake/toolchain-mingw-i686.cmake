# Cross build of the Windows DLL with mingw-w64 (i686), POSIX thread model
# (std::thread and std::mutex need it), GCC runtime linked statically.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZEB_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
