# Cross build of the Windows DLL with mingw-w64 (x86_64), POSIX thread model
# (std::thread and std::mutex need it), GCC runtime linked statically.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZEB_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
