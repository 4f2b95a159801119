# Cross-compiles the Windows program on Debian with MinGW-w64 (package
# g++-mingw-w64-x86-64-posix): the posix-threads flavour of the compiler, because the program
# uses std::thread, std::mutex and std::condition_variable; the C and C++ run-times are linked
# in, so that tarveloweb.exe is one file that needs only the DLLs every Windows has.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TW_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TW_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TW_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TW_MINGW_TRIPLET}-windres)

# Headers and libraries of the target only; programs (python3, wine) of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TW_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -O2 as on Linux (GCC 12 at -O3 warns wrongly about string copies).
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")

# libgcc, libstdc++ and winpthread inside the executable: no MinGW DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
