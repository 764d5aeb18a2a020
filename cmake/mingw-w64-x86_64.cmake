# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix
# thread model of g++, which gives std::thread and std::mutex). Everything is
# linked statically, so a program needs nothing beside the DLLs every Windows
# has: no libstdc++, libgcc or libwinpthread DLL to ship.
#
# Libraries are looked up in MinGW's own sysroot and in the prefix that
# scripts/windows-deps fills (pugixml, RE2, GoogleTest built for Windows);
# VORELAN_WINDOWS_DEPS names another prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORELAN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORELAN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORELAN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VORELAN_MINGW_TRIPLET}-windres)

if(NOT VORELAN_WINDOWS_DEPS)
  if(DEFINED ENV{VORELAN_WINDOWS_DEPS})
    set(VORELAN_WINDOWS_DEPS "$ENV{VORELAN_WINDOWS_DEPS}")
  else()
    get_filename_component(VORELAN_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build-windows/deps"
                           ABSOLUTE)
  endif()
endif()
# try_compile projects load this file again: hand them the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORELAN_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${VORELAN_MINGW_TRIPLET} "${VORELAN_WINDOWS_DEPS}")
# Build tools run on this machine; headers, libraries and packages must be
# Windows ones, never the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
