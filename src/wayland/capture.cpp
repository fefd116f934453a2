// screencopy: capture_output, the buffer offers, copy, then ready or failed.
#include "capture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "shm_buffer.h"

namespace rollimar::wayland {

namespace {

struct Offer {
  uint32_t format = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
};

// The state of one copy as the frame's events fill it in.
struct CopyState {
  std::vector<Offer> offers;
  bool offersDone = false;
  bool yInverted = false;
  bool ready = false;
  bool failed = false;
};

// Asks DecodeRow itself with a width of 0, so no pixel is read or written and the formats accepted
// here cannot drift from those it decodes.
bool Readable(uint32_t format) {
  const uint32_t row = 0;
  uint32_t out = 0;
  return DecodeRow(format, reinterpret_cast<const uint8_t*>(&row), 0, &out);
}

const char* FormatName(uint32_t format) {
  switch (format) {
    case WL_SHM_FORMAT_XRGB8888: return "XRGB8888";
    case WL_SHM_FORMAT_ARGB8888: return "ARGB8888";
    case WL_SHM_FORMAT_XBGR8888: return "XBGR8888";
    case WL_SHM_FORMAT_ABGR8888: return "ABGR8888";
    case WL_SHM_FORMAT_RGB565: return "RGB565";
    default: return "?";
  }
}

CopyState& StateOf(void* data) { return *static_cast<CopyState*>(data); }

// The data pointer behind these handlers is the CopyState of the running CopyOutput call. They
// only record what arrived; the decisions are made there, after the waits.
const zwlr_screencopy_frame_v1_listener kFrameListener = {
    .buffer =
        [](void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height, uint32_t stride) {
          // A size above INT32_MAX turns negative in the cast, and ChooseOffer then rejects it.
          StateOf(data).offers.push_back(
              Offer{format, static_cast<int32_t>(width), static_cast<int32_t>(height), static_cast<int32_t>(stride)});
        },
    .flags = [](void* data, zwlr_screencopy_frame_v1*,
                uint32_t flags) { StateOf(data).yInverted = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0; },
    .ready = [](void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) { StateOf(data).ready = true; },
    .failed = [](void* data, zwlr_screencopy_frame_v1*) { StateOf(data).failed = true; },
    .damage = [](void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {},
    .linux_dmabuf = [](void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {},
    .buffer_done = [](void* data, zwlr_screencopy_frame_v1*) { StateOf(data).offersDone = true; },
};

// Takes the first usable offer in the order the compositor sent them, with no preference among
// formats; nothing when none is usable or the list is empty.
std::optional<Offer> ChooseOffer(const std::vector<Offer>& offers) {
  for (const Offer& offer : offers) {
    // A stride shorter than the row, or a size the shm protocol cannot
    // count, is an offer no buffer can take.
    const int64_t bytes = int64_t{offer.stride} * offer.height;
    const int32_t pixelBytes = offer.format == WL_SHM_FORMAT_RGB565 ? 2 : 4;
    if (!Readable(offer.format) || offer.width <= 0 || offer.height <= 0 ||
        int64_t{offer.stride} < int64_t{offer.width} * pixelBytes || bytes > 0x7FFFFFFF) {
      continue;
    }
    return offer;
  }
  return std::nullopt;
}

// Dispatching blocks until events come and runs the handlers that set the flags. A failed copy
// ends the wait too, so the caller has to look at state.failed afterwards. A broken connection
// throws.
void Wait(Connection& connection, const CopyState& state, bool CopyState::*flag) {
  while (!(state.*flag) && !state.failed) {
    if (wl_display_dispatch(connection.Display()) < 0) throw WaylandError(connection.Failure());
  }
}

}  // namespace

// Turns one row into 0x00RRGGBB pixels. An unknown format returns false and leaves the output
// untouched. The pixels are read through memcpy, so the row needs no particular alignment.
bool DecodeRow(uint32_t format, const uint8_t* in, int32_t width, uint32_t* out) {
  switch (format) {
    case WL_SHM_FORMAT_XRGB8888:
    case WL_SHM_FORMAT_ARGB8888:
      for (int32_t x = 0; x < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, in + 4 * x, 4);
        // Clearing the top byte drops alpha or filler, which is why both formats can share this
        // loop.
        out[x] = pixel & 0x00FFFFFFu;
      }
      return true;
    case WL_SHM_FORMAT_XBGR8888:
    case WL_SHM_FORMAT_ABGR8888:
      for (int32_t x = 0; x < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, in + 4 * x, 4);
        // Green stays in place while red and blue trade ends: 0x00112233 becomes 0x00332211.
        out[x] = (pixel & 0x0000FF00u) | (pixel & 0xFFu) << 16 | (pixel >> 16 & 0xFFu);
      }
      return true;
    case WL_SHM_FORMAT_RGB565:
      for (int32_t x = 0; x < width; ++x) {
        uint16_t pixel;
        std::memcpy(&pixel, in + 2 * x, 2);
        out[x] = Xrgb8888From565(pixel);
      }
      return true;
    default: return false;
  }
}

// On failure `why` receives the reason; on success it receives the format and row order, which
// CaptureDesktop puts into its description of the picture.
std::optional<XrgbPicture> CopyOutput(Connection& connection, const Output& output, std::string& why) {
  if (connection.Screencopy() == nullptr) {
    why = "the compositor offers no zwlr_screencopy_manager_v1";
    return std::nullopt;
  }
  CopyState state;
  // Declared after the state its listener points to, so the frame is destroyed first on every
  // return.
  const ScreencopyFramePtr frame(
      zwlr_screencopy_manager_v1_capture_output(connection.Screencopy(), 0, output.output.get()));
  zwlr_screencopy_frame_v1_add_listener(frame.get(), &kFrameListener, &state);
  // Before version 3 the offers end with the round trip; from 3 on with
  // buffer_done.
  if (zwlr_screencopy_frame_v1_get_version(frame.get()) >= 3) {
    Wait(connection, state, &CopyState::offersDone);
  } else {
    connection.Roundtrip();
  }
  const std::optional<Offer> offer = ChooseOffer(state.offers);
  if (state.failed || !offer) {
    why = state.failed ? "the compositor could not copy " + output.name
                       : "the compositor offers the copy of " + output.name + " in no format we read";
    return std::nullopt;
  }
  // Size, stride and format repeat the offer exactly, because the compositor refuses a copy into a
  // buffer that differs from it.
  ShmBuffer buffer(connection.Shm(), offer->width, offer->height, offer->stride, offer->format);
  zwlr_screencopy_frame_v1_copy(frame.get(), buffer.Buffer());
  Wait(connection, state, &CopyState::ready);
  if (state.failed) {
    why = "the compositor could not copy " + output.name + " (" + FormatName(offer->format) + ")";
    return std::nullopt;
  }
  // The picture is packed without padding, whereas rows in the buffer lie a stride apart, hence
  // the two different row offsets below.
  XrgbPicture picture{std::vector<uint32_t>(static_cast<std::size_t>(offer->width) * offer->height), offer->width,
                      offer->height};
  for (int32_t y = 0; y < offer->height; ++y) {
    // For an inverted copy the last buffer row is the top one: with a height of 768, row 0 is read
    // from row 767.
    const int32_t from = state.yInverted ? offer->height - 1 - y : y;
    DecodeRow(offer->format, buffer.Pixels() + std::ptrdiff_t{from} * offer->stride, offer->width,
              picture.pixels.data() + static_cast<std::size_t>(y) * offer->width);
  }
  why = std::string(FormatName(offer->format)) + (state.yInverted ? ", bottom-up" : "");
  return picture;
}

// Having no output or a failed copy leads to the built-in picture instead of an error; a
// WaylandError thrown while waiting still passes through to the caller.
Desktop CaptureDesktop(Connection& connection) {
  // This text stands if there is no first output; otherwise CopyOutput overwrites it.
  std::string why = "the compositor announced no output";
  if (const Output* first = connection.FirstOutput()) {
    if (const std::optional<XrgbPicture> picture = CopyOutput(connection, *first, why)) {
      Snapshot snapshot;
      snapshot.width = picture->width;
      snapshot.height = picture->height;
      // Two bytes per pixel and no padding, so pixel i of the equally packed picture lands at byte
      // 2 * i.
      snapshot.stride = std::ptrdiff_t{picture->width} * 2;
      snapshot.pixels.resize(static_cast<std::size_t>(snapshot.stride) * snapshot.height);
      for (std::size_t i = 0; i < picture->pixels.size(); ++i) {
        const uint16_t pixel = Rgb565FromXrgb(picture->pixels[i]);
        std::memcpy(snapshot.pixels.data() + 2 * i, &pixel, 2);
      }
      return Desktop{std::move(snapshot), "the screencopy of " + first->name + " (" + why + ")"};
    }
  }
  std::fprintf(stderr, "rollimar-wayland: no desktop picture (%s); showing a built-in picture\n", why.c_str());
  return Desktop{BuiltInPicture(1024, 768), "the built-in picture"};
}

// Sizes below 1 are raised to 1, so the snapshot always has at least one pixel.
Snapshot BuiltInPicture(int32_t width, int32_t height) {
  // Tiles of eight pure colours with a darker diagonal weave, so that turning
  // and zooming show plainly.
  static constexpr std::array<uint32_t, 8> kColours = {0xE04030, 0xF0C020, 0x40B050, 0x2090E0,
                                                       0x8040C0, 0xF07090, 0x30C0C0, 0xF0F0F0};
  Snapshot snapshot;
  snapshot.width = std::max(width, 1);
  snapshot.height = std::max(height, 1);
  snapshot.stride = std::ptrdiff_t{snapshot.width} * 2;
  snapshot.pixels.resize(static_cast<std::size_t>(snapshot.stride) * static_cast<std::size_t>(snapshot.height));
  // A sixth of the shorter side, 128 for 1024 x 768. The minimum of 8 keeps the divisor below from
  // becoming 0 in tiny pictures.
  const int32_t tile = std::max(8, std::min(snapshot.width, snapshot.height) / 6);
  for (int32_t y = 0; y < snapshot.height; ++y) {
    uint8_t* out = snapshot.pixels.data() + y * snapshot.stride;
    for (int32_t x = 0; x < snapshot.width; ++x) {
      // Each tile row starts three colours further on, so tiles that touch along a side never
      // share a colour.
      const uint32_t light = kColours[static_cast<std::size_t>((x / tile + 3 * (y / tile)) % 8)];
      // Diagonal bands of equal x + y, every fourth one darkened: a tile of 128 gives bands 33
      // wide, repeating every 132.
      const bool weave = ((x + y) / (tile / 4 + 1)) % 4 == 0;
      // Halves each channel at once; the mask removes bits shifted in from the channel above.
      // 0xE04030 becomes 0x702018.
      const uint16_t value = Rgb565FromXrgb(weave ? (light >> 1) & 0x7F7F7Fu : light);
      std::memcpy(out + 2 * x, &value, sizeof value);
    }
  }
  return snapshot;
}

}  // namespace rollimar::wayland
