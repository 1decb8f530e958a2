# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (posix threads, so
# std::thread and std::mutex work), and runs the test programs under wine64.
# QRW_WINDOWS_PREFIX names a folder with the Windows builds of the libraries
# the tree needs (OpenCL import library, GoogleTest, fmt's headers); the
# scripts/windows.sh sets it up.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QRW_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QRW_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QRW_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QRW_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${QRW_MINGW_TRIPLE}-dlltool)
set(CMAKE_OBJDUMP ${QRW_MINGW_TRIPLE}-objdump)

set(QRW_WINDOWS_PREFIX "" CACHE PATH "Folder with the Windows builds of the tree's libraries")
set(CMAKE_FIND_ROOT_PATH /usr/${QRW_MINGW_TRIPLE} ${QRW_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own run-time libraries go into the programs and DLLs, so that
# nothing but the system's DLLs has to be found beside them. libgomp stays a
# DLL (MinGW ships no static form fit for a DLL); it is staged into bin/.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

find_program(QRW_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT QRW_WINE64)
  find_program(QRW_WINE64 NAMES wine64 wine)
endif()
if(QRW_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QRW_WINE64})
endif()
