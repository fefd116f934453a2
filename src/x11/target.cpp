// Finding, making and describing the window to draw on. Foreign windows are
// watched for their structure only (size changes and destruction): input
// there belongs to whoever owns the window.
#include "target.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "x_errors.h"

namespace rollimar::x11 {

namespace {

// Resolves the chosen target mode to one window and records its place, size, visual and pixel
// formats in a Target. OpenTarget either creates a window or adopts an existing one; both ways end
// in DescribeWindow, whose call to DescribeVisual throws TargetError for a visual that cannot be
// drawn on. A created window stays unmapped until ShowOwnWindow, so the caller has to read the
// desktop between the two calls. In root mode the daemon's window comes first, then the virtual
// root, then the root.
constexpr char kTitle[] = "ROLLIMAR Saver";
// Our own window: 640 x 480 where the screen has room, smaller (still 4:3)
// where it has not.
constexpr int32_t kOwnWidth = 640;
constexpr int32_t kOwnHeight = 480;

std::string HexId(unsigned long id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", id);
  return text;
}

// Depth counts the significant bits, while this is the storage size of a pixel in an image: depth
// 24 is commonly stored in 32 bits. The result is 0 when the server lists no such depth or the
// list cannot be had; no branch of DescribeVisual accepts 0, so that ends in its TargetError.
int BitsPerPixelOfDepth(Display* display, int depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  int bits = 0;
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  }
  if (formats != nullptr) XFree(formats);
  return bits;
}

void DescribeWindow(Display* display, Target& target, const XWindowAttributes& attributes) {
  target.screen = attributes.screen;
  target.visual = attributes.visual;
  target.colormap = attributes.colormap;
  target.format = DescribeVisual(display, attributes.visual, attributes.depth);
  target.width = attributes.width;
  target.height = attributes.height;
  Window child = 0;
  int x = 0;
  int y = 0;
  // The x and y in the attributes are relative to the parent, which need not be the root, so the
  // window's origin is translated to root coordinates instead. The child result is required by the
  // call and not used.
  XTranslateCoordinates(display, target.window, attributes.root, 0, 0, &x, &y, &child);
  target.rootX = x;
  target.rootY = y;
}

Target ForeignWindow(Display* display, Window window, bool daemonWindow) {
  Target target;
  target.window = window;
  target.daemonWindow = daemonWindow;
  XWindowAttributes attributes{};
  {
    ErrorTrap trap(display);
    // Structure events tell of size changes and of the window going away;
    // asking before reading the attributes leaves no gap for a destruction.
    XSelectInput(display, window, StructureNotifyMask | ExposureMask);
    // This call waits for the server's reply, so an error caused by the XSelectInput before it has
    // also arrived by the time the trap is asked.
    const Status status = XGetWindowAttributes(display, window, &attributes);
    if (status == 0 || trap.Failed()) {
      throw TargetError("no window " + HexId(window) + " on display " + DisplayString(display));
    }
  }
  DescribeWindow(display, target, attributes);
  return target;
}

Target MakeOwnWindow(Display* display) {
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const int32_t screenWidth = DisplayWidth(display, screen);
  const int32_t screenHeight = DisplayHeight(display, screen);
  int32_t width = kOwnWidth;
  int32_t height = kOwnHeight;
  // A 600 x 400 screen gives min(150, 133) = 133 units, hence a window of 532 x 399. At least one
  // unit is kept, because the server refuses a window of zero width or height.
  if (width > screenWidth || height > screenHeight) {
    // The largest 4:3 size that fits.
    const int32_t units = std::max(1, std::min(screenWidth / 4, screenHeight / 3));
    width = units * 4;
    height = units * 3;
  }
  XSetWindowAttributes set{};
  set.background_pixel = BlackPixel(display, screen);
  set.event_mask = KeyPressMask | ButtonPressMask | StructureNotifyMask | ExposureMask;
  const Window window = XCreateWindow(display, root, (screenWidth - width) / 2, (screenHeight - height) / 2,
                                      static_cast<unsigned>(width), static_cast<unsigned>(height), 0, CopyFromParent,
                                      InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &set);
  Target target;
  target.window = window;
  // The owning handle is filled in before DescribeWindow runs, since that can throw for an
  // unusable visual.
  target.own = UniqueWindow(display, window);

  XStoreName(display, window, kTitle);
  // XStoreName sets the older WM_NAME; window managers following the newer convention read this
  // UTF-8 property first. The length leaves out the terminating zero, which is not part of a
  // property's text.
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, window, netName, utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(kTitle),
                  static_cast<int>(std::strlen(kTitle)));
  XClassHint classHint{const_cast<char*>("rollimar"), const_cast<char*>("Rollimar")};
  XSetClassHint(display, window, &classHint);
  // With this protocol registered, a window manager asks for closing by a client message instead
  // of cutting the connection. The atom is kept in the target so that the message can be
  // recognised.
  target.deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &target.deleteWindow, 1);

  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  DescribeWindow(display, target, attributes);
  // Not mapped yet: the translation above gives the place it will have.
  target.rootX = (screenWidth - width) / 2;
  target.rootY = (screenHeight - height) / 2;
  return target;
}

}  // namespace

// Depth alone does not settle the layout, so pixel size and masks must match exactly too: a 24-bit
// TrueColor visual with red in the low byte falls through to the error. Both TrueColor layouts
// share the 16-bit frame format and differ only in the screen format.
VisualFormat DescribeVisual(Display* display, const Visual* visual, int depth) {
  VisualFormat format;
  format.depth = depth;
  format.bitsPerPixel = BitsPerPixelOfDepth(display, depth);
  if (visual->c_class == TrueColor) {
    if ((depth == 24 || depth == 32) && format.bitsPerPixel == 32 && visual->red_mask == 0xFF0000 &&
        visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF) {
      format.screen = ScreenFormat::Xrgb8888;
      format.frame = PixelFormat::pf16bit;
      return format;
    }
    if (depth == 16 && format.bitsPerPixel == 16 && visual->red_mask == 0xF800 && visual->green_mask == 0x07E0 &&
        visual->blue_mask == 0x001F) {
      format.screen = ScreenFormat::Rgb565;
      format.frame = PixelFormat::pf16bit;
      return format;
    }
  } else if (visual->c_class == PseudoColor && depth == 8 && format.bitsPerPixel == 8) {
    format.screen = ScreenFormat::Index8;
    format.frame = PixelFormat::pf8bit;
    return format;
  }
  // The order is that of X's class numbers, StaticGray 0 to DirectColor 5, so the class indexes
  // the table directly.
  static constexpr const char* kClassNames[] = {"StaticGray",  "GrayScale", "StaticColor",
                                                "PseudoColor", "TrueColor", "DirectColor"};
  const char* className = visual->c_class >= 0 && visual->c_class <= 5 ? kClassNames[visual->c_class] : "unknown";
  char masks[96];
  std::snprintf(masks, sizeof masks, " (masks %06lx %06lx %06lx)", visual->red_mask, visual->green_mask,
                visual->blue_mask);
  throw TargetError(std::string("cannot draw on a ") + className + " visual of depth " + std::to_string(depth) +
                    (visual->c_class == TrueColor ? masks : "") +
                    "; TrueColor at 16 (5-6-5), 24 or 32 bits, or PseudoColor at 8 bits, is needed");
}

// An empty result sends OpenTarget on to the virtual root. An unset or blank value gives it
// silently, a malformed one with a message; " 0x2a00007 " is read as 0x2a00007.
std::optional<Window> DaemonWindowFrom(const std::optional<std::string>& given) {
  if (!given) return std::nullopt;
  const char* text = given->c_str();
  // The daemon writes the id as 0x... ; tolerate the blanks some scripts add.
  std::string_view value(*given);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  if (value.empty()) return std::nullopt;
  const auto id = ParseWindowId(value);
  // ParseWindowId accepts "0", but in X that means no window.
  if (!id || *id == 0) {
    std::fprintf(stderr, "rollimar: XSCREENSAVER_WINDOW '%s' is not a window id; drawing on the root window\n", text);
    return std::nullopt;
  }
  return static_cast<Window>(*id);
}

Window VirtualRoot(Display* display, int screen) {
  const Window root = RootWindow(display, screen);
  const Atom vroot = XInternAtom(display, "__SWM_VROOT", False);
  Window rootReturn = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) == 0) return root;
  Window found = root;
  for (unsigned i = 0; i < count && found == root; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // A child can be destroyed after the tree was queried; the trap keeps that error from ending
    // the run, and the search moves on to the next child.
    ErrorTrap trap(display);
    if (XGetWindowProperty(display, children[i], vroot, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                           &data) == Success &&
        type == XA_WINDOW && format == 32 && items == 1 && data != nullptr) {
      // Xlib hands 32-bit items over as longs, sign-extended: the id is the low 32 bits.
      const Window named = static_cast<Window>(*reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFul);
      // A property holding 0 still marks its window, so the child itself is taken.
      found = named != 0 ? named : children[i];
    }
    // Xlib allocates data even when the property has another type and no items are returned, so it
    // is freed outside the test.
    if (data != nullptr) XFree(data);
  }
  if (children != nullptr) XFree(children);
  return found;
}

Target OpenTarget(Display* display, const Options& options, const RunEnvironment& environment) {
  switch (options.mode) {
    case TargetMode::OwnWindow: return MakeOwnWindow(display);
    case TargetMode::WindowId: {
      Target target = ForeignWindow(display, static_cast<Window>(options.windowId), false);
      // A root window given by its id is laid out per monitor, just as in root mode.
      target.spansScreen = target.window == RootWindowOfScreen(target.screen);
      return target;
    }
    case TargetMode::Root: {
      if (const auto daemon = DaemonWindowFrom(environment.daemonWindow)) return ForeignWindow(display, *daemon, true);
      Target target = ForeignWindow(display, VirtualRoot(display, DefaultScreen(display)), false);
      target.spansScreen = true;
      return target;
    }
  }
  // Each case above returns or throws, so only a mode outside the three values gets here.
  throw TargetError("no target window");
}

void ShowOwnWindow(Display* display, const Target& target) {
  if (!target.own) return;
  // A window that is not our own has been left alone above. The flush matters because Xlib may
  // otherwise hold the map request in its buffer until a later call.
  XMapRaised(display, target.window);
  XFlush(display);
}

}  // namespace rollimar::x11
