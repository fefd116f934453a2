// Finding the image helper and running it in a process group of its own.
#include "image_helper.h"

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "stop_signal.h"

extern char** environ;

namespace rollimar::x11 {

namespace {

constexpr const char* kHelperFolders[] = {"/usr/libexec/xscreensaver", "/usr/lib/xscreensaver"};
// Loading a picture from disk can take a while; a desktop grab takes well
// under a second.
constexpr int kHelperTimeoutMs = 15000;

bool IsExecutable(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

void SleepMs(int ms) {
  const timespec pause{0, ms * 1000000L};
  nanosleep(&pause, nullptr);
}

}  // namespace

std::string FindImageHelper(const std::string& searchPath) {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && IsExecutable(self.parent_path() / kImageHelperName)) return self.parent_path() / kImageHelperName;
  std::string_view rest(searchPath);
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    if (!folder.empty() && IsExecutable(std::filesystem::path(folder) / kImageHelperName)) {
      return std::filesystem::path(folder) / kImageHelperName;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  for (const char* folder : kHelperFolders) {
    if (IsExecutable(std::filesystem::path(folder) / kImageHelperName))
      return std::filesystem::path(folder) / kImageHelperName;
  }
  return {};
}

bool RunImageHelper(const std::string& helper, Display* display, Window window, bool (*stopRequested)()) {
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(window));
  std::string displayName = DisplayString(display);
  std::array<char*, 5> argv = {const_cast<char*>(helper.c_str()), const_cast<char*>("--display"), displayName.data(),
                               id, nullptr};
  XSync(display, False);
  // In a process group of its own, so that a hung helper is ended with
  // whatever it started.
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, helper.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return false;
  SetHelperGroup(pid);
  int status = 0;
  bool painted = false;
  for (int waited = 0;; waited += 10) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      painted = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      break;
    }
    if (done < 0) break;
    if (waited >= kHelperTimeoutMs || stopRequested()) {
      // The group is the helper's id as long as the helper is not reaped.
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    SleepMs(10);
  }
  SetHelperGroup(0);
  return painted;
}

}  // namespace rollimar::x11
