// setvalue.exe: writes one registry value under HKEY_CURRENT_USER with
// RegSetValueExW, with any type and any data, including empty data of a
// non-text type and text without its terminating NUL, which `reg add` cannot.
//   setvalue.exe KEY NAME TYPE [DATA]
// TYPE: REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ
// or a number. DATA (absent: empty data):
//   text:T      T in UTF-16 with its NUL      raw:T       T in UTF-16, no NUL
//   dword:N     four bytes, little-endian     hex:A0B1..  the bytes given
//   repeat:N:T  T repeated to N characters, then the NUL
#include "handles.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace rollimar {
namespace {

bool ParseType(const std::wstring& text, DWORD& type) {
  static const struct {
    const wchar_t* name;
    DWORD type;
  } kTypes[] = {{L"REG_NONE", REG_NONE},     {L"REG_SZ", REG_SZ},       {L"REG_EXPAND_SZ", REG_EXPAND_SZ},
                {L"REG_BINARY", REG_BINARY}, {L"REG_DWORD", REG_DWORD}, {L"REG_MULTI_SZ", REG_MULTI_SZ}};
  for (const auto& entry : kTypes) {
    if (text == entry.name) {
      type = entry.type;
      return true;
    }
  }
  wchar_t* end = nullptr;
  unsigned long number = std::wcstoul(text.c_str(), &end, 0);
  if (text.empty() || *end != L'\0') return false;
  type = static_cast<DWORD>(number);
  return true;
}

void AppendText(std::vector<BYTE>& data, const std::wstring& text) {
  const auto* bytes = reinterpret_cast<const BYTE*>(text.data());
  data.insert(data.end(), bytes, bytes + text.size() * sizeof(wchar_t));
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

bool ParseData(const std::wstring& text, std::vector<BYTE>& data) {
  auto starts = [&](const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; };
  if (starts(L"text:")) {
    AppendText(data, text.substr(5) + L'\0');
  } else if (starts(L"raw:")) {
    AppendText(data, text.substr(4));
  } else if (starts(L"dword:")) {
    wchar_t* end = nullptr;
    unsigned long value = std::wcstoul(text.c_str() + 6, &end, 0);
    if (*end != L'\0') return false;
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<BYTE>((value >> (8 * i)) & 0xFF));
  } else if (starts(L"hex:")) {
    std::wstring digits = text.substr(4);
    if (digits.size() % 2 != 0) return false;
    for (size_t i = 0; i < digits.size(); i += 2) {
      int high = HexDigit(digits[i]);
      int low = HexDigit(digits[i + 1]);
      if (high < 0 || low < 0) return false;
      data.push_back(static_cast<BYTE>(high * 16 + low));
    }
  } else if (starts(L"repeat:")) {
    size_t colon = text.find(L':', 7);
    if (colon == std::wstring::npos || colon + 1 >= text.size()) return false;
    size_t count = std::wcstoul(text.substr(7, colon - 7).c_str(), nullptr, 10);
    std::wstring unit = text.substr(colon + 1);
    std::wstring repeated;
    repeated.reserve(count + 1);
    while (repeated.size() < count) repeated += unit;
    repeated.resize(count);
    AppendText(data, repeated + L'\0');
  } else {
    return false;
  }
  return true;
}

int Run(int argc, wchar_t** argv) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (argc < 4 || argc > 5 || !ParseType(argv[3], type) || (argc == 5 && !ParseData(argv[4], data))) {
    std::fputs("usage: setvalue.exe KEY NAME TYPE [text:T|raw:T|dword:N|hex:AB..|repeat:N:T]\n", stderr);
    return 2;
  }
  UniqueHKey key;
  LSTATUS status =
      ::RegCreateKeyExW(HKEY_CURRENT_USER, argv[1], 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr);
  if (status != ERROR_SUCCESS) {
    std::fprintf(stderr, "setvalue: cannot create the key (error %ld)\n", static_cast<long>(status));
    return 1;
  }
  status = ::RegSetValueExW(key.get(), argv[2], 0, type, data.empty() ? nullptr : data.data(),
                            static_cast<DWORD>(data.size()));
  if (status != ERROR_SUCCESS) {
    std::fprintf(stderr, "setvalue: cannot set the value (error %ld)\n", static_cast<long>(status));
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace rollimar

int wmain(int argc, wchar_t** argv) { return rollimar::Run(argc, argv); }
