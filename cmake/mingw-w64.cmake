# Cross-building for 64-bit Windows with Debian's MinGW-w64 compiler (g++-mingw-w64-x86-64-posix):
#
#   cmake -B build-win --toolchain cmake/mingw-w64.cmake -DCVR30_GUI=OFF
#
# The programs are linked statically (libgcc, libstdc++, winpthread), so that cvr30convert.exe
# runs on a Windows machine that has nothing else installed. Tests run under wine64 (Debian's
# wine64 package), which ctest starts as the cross-compiling emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CVR30_MINGW_PREFIX x86_64-w64-mingw32)
# The -posix variant: its libstdc++ has std::thread and std::mutex.
set(CMAKE_C_COMPILER ${CVR30_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CVR30_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${CVR30_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CVR30_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# wine64's program is not on PATH; the package's file list says where it is.
if(NOT CVR30_WINE)
    execute_process(COMMAND dpkg -L wine64 OUTPUT_VARIABLE wineFiles ERROR_QUIET)
    string(REPLACE "\n" ";" wineFiles "${wineFiles}")
    foreach(file IN LISTS wineFiles)
        if(file MATCHES "/wine64$" AND NOT IS_DIRECTORY "${file}" AND EXISTS "${file}")
            set(CVR30_WINE "${file}" CACHE FILEPATH "wine64, to run the Windows tests")
            break()
        endif()
    endforeach()
endif()
if(CVR30_WINE)
    # A wine configuration of the build folder's own, made on the first start, and no wine
    # debugging chatter in the tests' output.
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
        ${CVR30_WINE})
endif()
