# Cross build of the Windows host with MinGW-w64 (Debian: g++-mingw-w64-x86-64).
# The POSIX thread model gives the standard library its threads and mutexes.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_orvek_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_orvek_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_orvek_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_orvek_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_orvek_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained executable: no MinGW runtime DLLs to ship beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
