# Shared part of the mingw-w64 toolchain files: the -posix compilers (their
# thread model gives std::mutex, which GoogleTest needs), a fully static run
# time so the programs import only system DLLs, and Wine to run them in ctest.
# The including file sets ROLLIMAR_MINGW_TRIPLE and CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${ROLLIMAR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ROLLIMAR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ROLLIMAR_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ROLLIMAR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread linked in: no mingw DLL beside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# ctest and add_test run the programs through Wine; the one launcher runs
# both 32- and 64-bit programs once wine32 is installed.
find_program(ROLLIMAR_WINE wine)
if(ROLLIMAR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ROLLIMAR_WINE})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR wine)
endif()
