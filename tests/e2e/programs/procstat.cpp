// procstat.exe: finds a running program by a window title and prints one line
// of JSON with its memory figures and GUI object counts, for the soak run.
//   procstat.exe [TITLE [COUNT]]   TITLE defaults to "ROLLIMAR Saver"
// With COUNT it reads COUNT times, 100 ms apart, a line each, so that a
// caller can see past what one frame holds for a moment.
// The figures the system gives: GetProcessMemoryInfo (PrivateUsage,
// WorkingSetSize) and GetGuiResources (GDI and USER objects). Wine answers
// PrivateUsage and GetGuiResources with 0, so two counts of our own stand
// beside them: "gdiTable", the entries in use in the process's GDI handle
// table, which Wine keeps per process and points the PEB at (null where
// GetGuiResources counts, as on Windows, whose table is shared by all
// processes), and "windows", the windows the process owns (top-level, child
// and message-only), the bulk of its USER objects.
// Exit code 1 when no window has the title, 3 when the process cannot be read.
#include "handles.h"
// psapi.h and winternl.h need windows.h (from handles.h) first.
#include <psapi.h>
#include <winternl.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace rollimar {
namespace {

struct TitleSearch {
  std::wstring title;
  DWORD pid = 0;
  DWORD threadId = 0;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM param) {
  auto& search = *reinterpret_cast<TitleSearch*>(param);
  wchar_t text[256] = {};
  ::GetWindowTextW(window, text, 256);
  if (search.title != text) return TRUE;
  search.threadId = ::GetWindowThreadProcessId(window, &search.pid);
  return FALSE;
}

struct WindowCount {
  DWORD pid = 0;
  int count = 0;
};

BOOL CALLBACK CountChild(HWND window, LPARAM param) {
  auto& tally = *reinterpret_cast<WindowCount*>(param);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  if (pid == tally.pid) ++tally.count;
  return TRUE;
}

// A window and the whole tree below it (EnumChildWindows walks all of it),
// each counted when it belongs to the process: a child may belong to another.
BOOL CALLBACK CountTree(HWND window, LPARAM param) {
  CountChild(window, param);
  ::EnumChildWindows(window, CountChild, param);
  return TRUE;
}

int OwnedWindows(DWORD pid) {
  WindowCount tally{pid, 0};
  ::EnumWindows(CountTree, reinterpret_cast<LPARAM>(&tally));
  for (HWND window = ::FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); window != nullptr;
       window = ::FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr)) {
    CountTree(window, reinterpret_cast<LPARAM>(&tally));
  }
  return tally.count;
}

// Wine's GDI_HANDLE_ENTRY: the same 24 bytes in 32- and 64-bit processes; a
// free entry has Type 0.
struct GdiHandleEntry {
  uint64_t object;
  uint32_t owner;
  uint16_t unique;
  uint8_t type;
  uint8_t flags;
  uint64_t userPointer;
};
static_assert(sizeof(GdiHandleEntry) == 24);
constexpr size_t kGdiHandleCount = 0x10000;
// Offsets in the system's structures: PEB.GdiSharedHandleTable in a PEB of
// our own bitness and in a 64-bit one, TEB.WowTebOffset in a 32-bit TEB, and
// TEB.ProcessEnvironmentBlock in a 64-bit TEB.
constexpr size_t kPebGdiTable = sizeof(void*) == 8 ? 0xF8 : 0x94;
constexpr size_t kPeb64GdiTable = 0xF8;
constexpr size_t kTeb32WowTebOffset = 0xFDC;
constexpr size_t kTeb64Peb = 0x60;

template <typename T>
bool ReadRemote(HANDLE process, uintptr_t address, T& value) {
  SIZE_T got = 0;
  return address != 0 &&
         ::ReadProcessMemory(process, reinterpret_cast<const void*>(address), &value, sizeof value, &got) &&
         got == sizeof value;
}

template <typename Fn>
Fn NtdllFunction(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), name)));
}

// The address of the process's GDI handle table, 0 when none is found. Wine
// keeps the table of a 32-bit process in the 64-bit PEB beside the 32-bit
// one, which the thread's 64-bit TEB leads to.
uintptr_t GdiTableAddress(HANDLE process, DWORD threadId) {
  using QueryProcessFn = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
  const auto queryProcess = NtdllFunction<QueryProcessFn>("NtQueryInformationProcess");
  PROCESS_BASIC_INFORMATION basic{};
  if (queryProcess == nullptr || queryProcess(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0) {
    return 0;
  }
  uintptr_t table = 0;
  if (ReadRemote(process, reinterpret_cast<uintptr_t>(basic.PebBaseAddress) + kPebGdiTable, table) && table != 0) {
    return table;
  }
  if constexpr (sizeof(void*) == 4) {
    // THREAD_BASIC_INFORMATION: exit status, then the TEB's address.
    struct ThreadBasic {
      NTSTATUS exitStatus;
      void* teb;
      void* clientId[2];
      ULONG_PTR affinity;
      LONG priority;
      LONG basePriority;
    } thread{};
    using QueryThreadFn = NTSTATUS(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    const auto queryThread = NtdllFunction<QueryThreadFn>("NtQueryInformationThread");
    const UniqueHandle threadHandle(::OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId));
    LONG wowTebOffset = 0;
    uint64_t peb64 = 0;
    uint64_t table64 = 0;
    if (queryThread != nullptr && threadHandle &&
        queryThread(threadHandle.get(), 0 /* ThreadBasicInformation */, &thread, sizeof thread, nullptr) == 0 &&
        ReadRemote(process, reinterpret_cast<uintptr_t>(thread.teb) + kTeb32WowTebOffset, wowTebOffset) &&
        wowTebOffset != 0 &&
        ReadRemote(process, reinterpret_cast<uintptr_t>(thread.teb) + wowTebOffset + kTeb64Peb, peb64) &&
        peb64 < UINT32_MAX && ReadRemote(process, static_cast<uintptr_t>(peb64) + kPeb64GdiTable, table64) &&
        table64 < UINT32_MAX) {
      return static_cast<uintptr_t>(table64);
    }
  }
  return 0;
}

// The GDI handles in use in the process's own table, or -1 when there is no
// table to read.
long long GdiTableEntriesInUse(HANDLE process, DWORD threadId) {
  const uintptr_t table = GdiTableAddress(process, threadId);
  if (table == 0) return -1;
  std::vector<GdiHandleEntry> entries(kGdiHandleCount);
  SIZE_T got = 0;
  if (!::ReadProcessMemory(process, reinterpret_cast<const void*>(table), entries.data(),
                           entries.size() * sizeof(GdiHandleEntry), &got)) {
    return -1;
  }
  long long inUse = 0;
  for (size_t i = 0; i < got / sizeof(GdiHandleEntry); ++i) inUse += entries[i].type != 0 ? 1 : 0;
  return inUse;
}

std::string OrNull(long long value) { return value < 0 ? "null" : std::to_string(value); }

void PrintCounts(HANDLE process, const TitleSearch& search) {
  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof memory;
  if (!::GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory)) {
    memory = PROCESS_MEMORY_COUNTERS_EX{};
  }
  const DWORD gdiObjects = ::GetGuiResources(process, GR_GDIOBJECTS);
  const DWORD userObjects = ::GetGuiResources(process, GR_USEROBJECTS);
  std::printf(
      "{\"pid\": %lu, \"privateUsage\": %llu, \"workingSetSize\": %llu, \"pagefileUsage\": %llu, "
      "\"gdiObjects\": %lu, \"userObjects\": %lu, \"gdiTable\": %s, \"windows\": %d}\n",
      static_cast<unsigned long>(search.pid), static_cast<unsigned long long>(memory.PrivateUsage),
      static_cast<unsigned long long>(memory.WorkingSetSize), static_cast<unsigned long long>(memory.PagefileUsage),
      static_cast<unsigned long>(gdiObjects), static_cast<unsigned long>(userObjects),
      OrNull(gdiObjects == 0 ? GdiTableEntriesInUse(process, search.threadId) : -1).c_str(), OwnedWindows(search.pid));
  std::fflush(stdout);
}

int Run(int argc, wchar_t** argv) {
  int count = 1;
  if (argc > 3 || (argc == 3 && (count = static_cast<int>(std::wcstol(argv[2], nullptr, 10))) < 1)) {
    std::fputs("usage: procstat.exe [TITLE [COUNT]]\n", stderr);
    return 2;
  }
  TitleSearch search{argc >= 2 ? argv[1] : L"ROLLIMAR Saver"};
  ::EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
  if (search.pid == 0) {
    std::fputs("procstat: no window with that title\n", stderr);
    return 1;
  }
  const UniqueHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, search.pid));
  if (!process) {
    std::fprintf(stderr, "procstat: cannot open process %lu (error %lu)\n", static_cast<unsigned long>(search.pid),
                 ::GetLastError());
    return 3;
  }
  for (int i = 0; i < count; ++i) {
    if (i > 0) ::Sleep(100);
    PrintCounts(process.get(), search);
  }
  return 0;
}

}  // namespace
}  // namespace rollimar

int wmain(int argc, wchar_t** argv) { return rollimar::Run(argc, argv); }
