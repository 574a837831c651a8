# Cross-compiling the Windows program with Debian's mingw-w64 (the posix
# thread model, so std::thread and std::mutex work), linked statically so the
# .exe needs no DLL beside the system's own.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KV_MINGW_TRIPLE}-windres)

# Headers and libraries come from the mingw sysroot and from the prefix our
# own dependency build installs into (KV_WIN_PREFIX); programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${KV_MINGW_TRIPLE} ${KV_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--gc-sections")
# Every library is linked in statically: expat's header must not ask for its
# DLL, and zlib comes as libz.a rather than zlib1.dll. Unused functions are
# dropped, and with them imports the program never calls.
set(CMAKE_C_FLAGS_INIT "-DXML_STATIC -ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "-DXML_STATIC -ffunction-sections -fdata-sections")
set(ZLIB_USE_STATIC_LIBS ON)
# Header-only libraries copied from the host's packages (stb) live there too.
if(KV_WIN_PREFIX)
  set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${KV_WIN_PREFIX}/include)
  set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${KV_WIN_PREFIX}/include)
endif()

# Test programs run under Wine when CMake or ctest needs to run them.
find_program(KV_WINE NAMES wine64 wine)
if(KV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KV_WINE})
endif()
