// Reading the desktop picture. The helper is run as the daemon documents it
// (`xscreensaver-getimage WINDOW` paints the saved desktop, or whatever the
// user's settings choose instead, onto the window), and the window is read
// back; the screen is read with XGetImage of the root under the window. The
// MATE screen saver saves no desktop and gives its themes a child window, for
// which the helper cannot grab one: there the desktop's wallpaper is read.
#include "capture.h"

#include <X11/Xatom.h>

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "stop_signal.h"
#include "x_errors.h"

extern char** environ;

namespace rollimar::x11 {

namespace {

constexpr char kHelperName[] = "xscreensaver-getimage";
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

// Runs the helper on the window and waits for it; true when it painted.
bool RunHelper(const std::string& helper, Display* display, Window window, bool (*stopRequested)()) {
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

// The image of a drawable's area, or null when the server refuses.
ImagePtr ReadImage(Display* display, Drawable drawable, int x, int y, int width, int height) {
  ErrorTrap trap(display);
  XImage* image = XGetImage(display, drawable, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (trap.Failed() && image != nullptr) {
    XDestroyImage(image);
    image = nullptr;
  }
  return ImagePtr(image);
}

// One colour channel of a true-colour pixel: where its bits lie and how many.
struct Channel {
  unsigned long mask = 0;
  int shift = 0;
  int bits = 0;

  explicit Channel(unsigned long m) : mask(m) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    bits = std::popcount(mask);
  }
  // The channel's value scaled to 8 bits.
  uint32_t Of(unsigned long pixel) const {
    if (bits == 0) return 0;
    const auto value = static_cast<uint32_t>((pixel & mask) >> shift);
    if (bits >= 8) return value >> (bits - 8);
    return value * 255u / ((1u << bits) - 1u);
  }
};

// The 0xRRGGBB colour of a pixel of an image read from the server: by the
// masks of its visual for true colour, through its colormap for indices.
class ImageColours {
 public:
  ImageColours(Display* display, const XImage& image, Colormap colormap)
      : red_(image.red_mask), green_(image.green_mask), blue_(image.blue_mask) {
    if (image.red_mask != 0 || image.green_mask != 0 || image.blue_mask != 0) return;
    const int entries = image.depth >= 1 && image.depth <= 8 ? 1 << image.depth : 256;
    std::vector<XColor> cells(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) cells[static_cast<std::size_t>(i)].pixel = static_cast<unsigned long>(i);
    palette_.assign(cells.size(), 0);
    ErrorTrap trap(display);
    XQueryColors(display, colormap, cells.data(), entries);
    if (trap.Failed()) return;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      palette_[i] = (uint32_t{cells[i].red} >> 8) << 16 | (uint32_t{cells[i].green} >> 8) << 8 | cells[i].blue >> 8;
    }
  }

  uint32_t Of(unsigned long pixel) const {
    if (palette_.empty()) return red_.Of(pixel) << 16 | green_.Of(pixel) << 8 | blue_.Of(pixel);
    return pixel < palette_.size() ? palette_[pixel] : 0;
  }

 private:
  Channel red_;
  Channel green_;
  Channel blue_;
  std::vector<uint32_t> palette_;  // for indexed images
};

// The cell of a colormap nearest to a colour, remembered per 5-5-5 colour.
class NearestIndex {
 public:
  NearestIndex(Display* display, Colormap colormap, int entries) : cache_(1u << 15, -1) {
    std::vector<XColor> cells(static_cast<std::size_t>(std::clamp(entries, 1, 256)));
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i].pixel = i;
    ErrorTrap trap(display);
    XQueryColors(display, colormap, cells.data(), static_cast<int>(cells.size()));
    if (trap.Failed()) cells.resize(1);
    for (const XColor& cell : cells) colours_.push_back({cell.red >> 8, cell.green >> 8, cell.blue >> 8});
  }

  uint8_t Of(uint32_t rgb) {
    const uint32_t key = (rgb >> 9 & 0x7C00u) | (rgb >> 6 & 0x03E0u) | (rgb >> 3 & 0x001Fu);
    int16_t& cached = cache_[key];
    if (cached < 0) {
      const int r = static_cast<int>(rgb >> 16 & 0xFF);
      const int g = static_cast<int>(rgb >> 8 & 0xFF);
      const int b = static_cast<int>(rgb & 0xFF);
      int best = 0;
      int bestDistance = INT32_MAX;
      for (std::size_t i = 0; i < colours_.size(); ++i) {
        const auto& c = colours_[i];
        const int distance = (c[0] - r) * (c[0] - r) + (c[1] - g) * (c[1] - g) + (c[2] - b) * (c[2] - b);
        if (distance < bestDistance) {
          bestDistance = distance;
          best = static_cast<int>(i);
        }
      }
      cached = static_cast<int16_t>(best);
    }
    return static_cast<uint8_t>(cached);
  }

 private:
  std::vector<std::array<int, 3>> colours_;
  std::vector<int16_t> cache_;
};

// Whether the window is a child of another window than the root, as the MATE
// screen saver's window for its themes is. A window that cannot be asked
// counts as top-level, so the helper gets its usual chance.
bool InsideAnotherWindow(Display* display, Window window) {
  ErrorTrap trap(display);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  const Status asked = XQueryTree(display, window, &root, &parent, &children, &count);
  if (children != nullptr) XFree(children);
  return !trap.Failed() && asked != 0 && parent != root;
}

// The wallpaper pixmap a desktop publishes on the root of the window's screen
// (_XROOTPMAP_ID, or ESETROOT_PMAP_ID of older setters), read where the
// window lies; null when there is none of the window's depth.
ImagePtr ReadWallpaper(Display* display, const Target& target) {
  XWindowAttributes window{};
  {
    ErrorTrap trap(display);
    if (XGetWindowAttributes(display, target.window, &window) == 0 || trap.Failed()) return nullptr;
  }
  for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
    const Atom property = XInternAtom(display, name, True);
    if (property == None) continue;
    Pixmap pixmap = None;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int depth = 0;
    {
      ErrorTrap trap(display);
      Atom type = None;
      int format = 0;
      unsigned long count = 0;
      unsigned long after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, window.root, property, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after,
                             &data) == Success &&
          data != nullptr) {
        // Format-32 data come as an array of long.
        if (type == XA_PIXMAP && format == 32 && count == 1) pixmap = *reinterpret_cast<const unsigned long*>(data);
        XFree(data);
      }
      // The pixmap can be gone already, or be of another size or depth.
      Window root = 0;
      int px = 0;
      int py = 0;
      unsigned int border = 0;
      if (pixmap != None &&
          (XGetGeometry(display, pixmap, &root, &px, &py, &width, &height, &border, &depth) == 0 || trap.Failed())) {
        pixmap = None;
      }
    }
    if (pixmap == None || static_cast<int>(depth) != window.depth) continue;
    int x0 = std::clamp(target.rootX, 0, static_cast<int>(width));
    int y0 = std::clamp(target.rootY, 0, static_cast<int>(height));
    int x1 = std::clamp(target.rootX + target.width, 0, static_cast<int>(width));
    int y1 = std::clamp(target.rootY + target.height, 0, static_cast<int>(height));
    if (x1 <= x0 || y1 <= y0) {
      // Not placed yet (the preferences' preview starts its program on a
      // 1x1 window off the screen, then lays it out): the whole wallpaper.
      x0 = y0 = 0;
      x1 = static_cast<int>(width);
      y1 = static_cast<int>(height);
    }
    if (ImagePtr image = ReadImage(display, pixmap, x0, y0, x1 - x0, y1 - y0)) {
      // A pixmap has no visual, so its image comes without colour masks: the
      // wallpaper is drawn in the root's visual, whose masks it takes.
      const Visual* visual = DefaultVisualOfScreen(ScreenOfDisplay(display, XScreenNumberOfScreen(window.screen)));
      if (image->red_mask == 0 && image->green_mask == 0 && image->blue_mask == 0 && visual->c_class == TrueColor) {
        image->red_mask = visual->red_mask;
        image->green_mask = visual->green_mask;
        image->blue_mask = visual->blue_mask;
      }
      return image;
    }
  }
  return nullptr;
}

}  // namespace

std::string FindImageHelper(const std::string& searchPath) {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && IsExecutable(self.parent_path() / kHelperName)) return self.parent_path() / kHelperName;
  std::string_view rest(searchPath);
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    if (!folder.empty() && IsExecutable(std::filesystem::path(folder) / kHelperName)) {
      return std::filesystem::path(folder) / kHelperName;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  for (const char* folder : kHelperFolders) {
    if (IsExecutable(std::filesystem::path(folder) / kHelperName)) return std::filesystem::path(folder) / kHelperName;
  }
  return {};
}

Snapshot SnapshotFromImage(Display* display, const XImage& image, Colormap colormap, const Target& target) {
  Snapshot snapshot;
  snapshot.width = image.width;
  snapshot.height = image.height;
  snapshot.format = target.format.frame;
  const std::size_t bytesPerPixel = snapshot.format == PixelFormat::pf8bit ? 1 : 2;
  snapshot.stride = static_cast<std::ptrdiff_t>(bytesPerPixel) * image.width;
  snapshot.pixels.resize(static_cast<std::size_t>(snapshot.stride) * static_cast<std::size_t>(image.height));

  const bool indexed = image.red_mask == 0 && image.green_mask == 0 && image.blue_mask == 0;
  const bool hostOrder = image.byte_order == LSBFirst;
  // The common cases, where rows can be copied or converted in one pass.
  const bool sameIndices =
      indexed && image.bits_per_pixel == 8 && snapshot.format == PixelFormat::pf8bit && colormap == target.colormap;
  const bool rgb565 = !indexed && image.bits_per_pixel == 16 && hostOrder && image.red_mask == 0xF800 &&
                      image.green_mask == 0x07E0 && image.blue_mask == 0x001F &&
                      snapshot.format == PixelFormat::pf16bit;
  const bool xrgb = !indexed && image.bits_per_pixel == 32 && hostOrder && image.red_mask == 0xFF0000 &&
                    image.green_mask == 0x00FF00 && image.blue_mask == 0x0000FF &&
                    snapshot.format == PixelFormat::pf16bit;
  std::optional<ImageColours> colours;
  std::optional<NearestIndex> nearest;
  if (!sameIndices && !rgb565 && !xrgb) {
    colours.emplace(display, image, colormap);
    if (snapshot.format == PixelFormat::pf8bit) nearest.emplace(display, target.colormap, target.visual->map_entries);
  }
  for (int y = 0; y < image.height; ++y) {
    const auto* in =
        reinterpret_cast<const uint8_t*>(image.data) + static_cast<std::ptrdiff_t>(y) * image.bytes_per_line;
    uint8_t* out = snapshot.pixels.data() + y * snapshot.stride;
    if (sameIndices || rgb565) {
      std::memcpy(out, in, static_cast<std::size_t>(snapshot.stride));
    } else if (xrgb) {
      // What a 16-bit copy of a true-colour screen keeps: the top bits.
      for (int x = 0; x < image.width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, in + 4 * x, sizeof pixel);
        const uint16_t value = Rgb565FromXrgb(pixel);
        std::memcpy(out + 2 * x, &value, sizeof value);
      }
    } else {
      for (int x = 0; x < image.width; ++x) {
        const uint32_t rgb = colours->Of(XGetPixel(const_cast<XImage*>(&image), x, y));
        if (nearest) {
          out[x] = nearest->Of(rgb);
        } else {
          const uint16_t value = Rgb565FromXrgb(rgb);
          std::memcpy(out + 2 * x, &value, sizeof value);
        }
      }
    }
  }
  return snapshot;
}

Snapshot BuiltInPicture(Display* display, Colormap colormap, PixelFormat format, int32_t width, int32_t height) {
  // Tiles of eight pure colours with a darker diagonal weave, so that turning
  // and zooming show plainly.
  static constexpr std::array<uint32_t, 8> kColours = {0xE04030, 0xF0C020, 0x40B050, 0x2090E0,
                                                       0x8040C0, 0xF07090, 0x30C0C0, 0xF0F0F0};
  std::array<uint16_t, 16> values{};
  for (std::size_t i = 0; i < kColours.size(); ++i) {
    const uint32_t light = kColours[i];
    const uint32_t dark = (light >> 1) & 0x7F7F7Fu;
    for (const auto& [slot, colour] : {std::pair{2 * i, light}, std::pair{2 * i + 1, dark}}) {
      if (format == PixelFormat::pf16bit) {
        values[slot] = Rgb565FromXrgb(colour);
        continue;
      }
      XColor cell{};
      cell.red = static_cast<unsigned short>(((colour >> 16) & 0xFF) * 0x101);
      cell.green = static_cast<unsigned short>(((colour >> 8) & 0xFF) * 0x101);
      cell.blue = static_cast<unsigned short>((colour & 0xFF) * 0x101);
      values[slot] = XAllocColor(display, colormap, &cell) != 0
                         ? static_cast<uint16_t>(cell.pixel)
                         : static_cast<uint16_t>(WhitePixel(display, DefaultScreen(display)));
    }
  }
  Snapshot snapshot;
  snapshot.width = std::max(width, 1);
  snapshot.height = std::max(height, 1);
  snapshot.format = format;
  const std::size_t bytesPerPixel = format == PixelFormat::pf8bit ? 1 : 2;
  snapshot.stride = static_cast<std::ptrdiff_t>(bytesPerPixel) * snapshot.width;
  snapshot.pixels.resize(static_cast<std::size_t>(snapshot.stride) * static_cast<std::size_t>(snapshot.height));
  const int32_t tile = std::max(8, std::min(snapshot.width, snapshot.height) / 6);
  for (int32_t y = 0; y < snapshot.height; ++y) {
    uint8_t* out = snapshot.pixels.data() + y * snapshot.stride;
    for (int32_t x = 0; x < snapshot.width; ++x) {
      const int32_t colour = (x / tile + 3 * (y / tile)) % 8;
      const bool weave = ((x + y) / (tile / 4 + 1)) % 4 == 0;
      const uint16_t value = values[static_cast<std::size_t>(2 * colour + (weave ? 1 : 0))];
      if (format == PixelFormat::pf8bit) {
        out[x] = static_cast<uint8_t>(value);
      } else {
        std::memcpy(out + 2 * x, &value, sizeof value);
      }
    }
  }
  return snapshot;
}

Desktop CaptureDesktop(Display* display, const Target& target, const std::string& searchPath, bool (*stopRequested)()) {
  std::string reason;
  if (target.daemonWindow && InsideAnotherWindow(display, target.window)) {
    if (ImagePtr image = ReadWallpaper(display, target)) {
      return Desktop{SnapshotFromImage(display, *image, DefaultColormapOfScreen(target.screen), target),
                     PictureSource::Wallpaper};
    }
  }
  if (target.daemonWindow) {
    // The daemon has blanked the screen already: its helper knows the
    // desktop it saved.
    const std::string helper = FindImageHelper(searchPath);
    if (helper.empty()) {
      reason = std::string("the daemon's image helper ") + kHelperName + " is not installed";
    } else if (!RunHelper(helper, display, target.window, stopRequested)) {
      reason = helper + " gave no picture";
    } else if (ImagePtr image = ReadImage(display, target.window, 0, 0, target.width, target.height)) {
      return Desktop{SnapshotFromImage(display, *image, target.colormap, target), PictureSource::Helper};
    } else {
      reason = "the window the helper painted cannot be read";
    }
  } else {
    // The part of the screen the window covers, read from the root of the
    // window's own screen.
    const int x0 = std::max(target.rootX, 0);
    const int y0 = std::max(target.rootY, 0);
    const int x1 = std::min(target.rootX + target.width, WidthOfScreen(target.screen));
    const int y1 = std::min(target.rootY + target.height, HeightOfScreen(target.screen));
    if (x1 <= x0 || y1 <= y0) {
      reason = "the window lies off the screen";
    } else if (ImagePtr image = ReadImage(display, RootWindowOfScreen(target.screen), x0, y0, x1 - x0, y1 - y0)) {
      return Desktop{SnapshotFromImage(display, *image, DefaultColormapOfScreen(target.screen), target),
                     PictureSource::Screen};
    } else {
      reason = "the server does not let the screen be read";
    }
  }
  // A stop while the helper ran: the daemon may have freed the window's
  // colormap already, so nothing more is asked of the server.
  if (stopRequested()) return Desktop{};
  std::fprintf(stderr, "rollimar: no desktop picture (%s); showing a built-in picture\n", reason.c_str());
  return Desktop{BuiltInPicture(display, target.colormap, target.format.frame, std::min(target.width, 1024),
                                std::min(target.height, 768)),
                 PictureSource::BuiltIn};
}

}  // namespace rollimar::x11
