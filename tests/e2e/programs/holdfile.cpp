// holdfile.exe: keeps a file open without sharing it for writing or
// deleting, as a program that has it mapped (a copy of the saver that does
// not answer) would, until the process is ended.
//   holdfile.exe PATH
// Prints "held" once the file is open; exit code 2 when it cannot be opened.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: holdfile.exe PATH\n", stderr);
    return 2;
  }
  // A 32-bit program on 64-bit Windows would see SysWOW64 for System32.
  PVOID redirection = nullptr;
  using DisableFn = BOOL(WINAPI*)(PVOID*);
  const auto disable = reinterpret_cast<DisableFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "Wow64DisableWow64FsRedirection")));
  if (disable != nullptr) disable(&redirection);
  const HANDLE file =
      ::CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  std::fputs("held\n", stdout);
  std::fflush(stdout);
  ::Sleep(INFINITE);
  return 0;
}
