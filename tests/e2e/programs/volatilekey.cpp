// volatilekey.exe: creates a volatile key under HKEY_CURRENT_USER, for the
// end-to-end tests. No lasting key can be created below a volatile one, so
// with the saver's folder key made this way the saver cannot store its
// section; the key goes with `reg delete` or when the registry server stops.
//   volatilekey.exe KEY
// Exit code 1 when the key exists already or cannot be created.
#include <cstdio>

#include "handles.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: volatilekey.exe KEY\n", stderr);
    return 2;
  }
  rollimar::UniqueHKey key;
  DWORD disposition = 0;
  const LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, argv[1], 0, nullptr, REG_OPTION_VOLATILE, KEY_READ,
                                           nullptr, key.put(), &disposition);
  if (status != ERROR_SUCCESS || disposition != REG_CREATED_NEW_KEY) {
    std::fprintf(stderr, "volatilekey: not created (error %ld)\n", static_cast<long>(status));
    return 1;
  }
  return 0;
}
