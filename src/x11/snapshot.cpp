// Reading images from the server and decoding their pixels: true colour by
// its masks, indices through their colormap, and, for a palette frame, the
// nearest cell of the window's colormap.
#include "snapshot.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <optional>

#include "x_errors.h"

namespace rollimar::x11 {

namespace {

// One colour channel of a true-colour pixel: where its bits lie and how many.
struct Channel {
  unsigned long mask = 0;
  int shift = 0;
  int bits = 0;

  // An empty mask leaves shift and bits at 0, which Of takes as an absent channel. A mask of
  // 0xF800 gives shift 11 and 5 bits.
  explicit Channel(unsigned long m) : mask(m) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    bits = std::popcount(mask);
  }
  // The channel's value scaled to 8 bits.
  uint32_t Of(unsigned long pixel) const {
    // Without this an absent channel would divide by zero below, as (1 << 0) - 1 is 0.
    if (bits == 0) return 0;
    const auto value = static_cast<uint32_t>((pixel & mask) >> shift);
    if (bits >= 8) return value >> (bits - 8);
    // Scales so that the highest value becomes 255: with 5 bits, 31 gives 255 and 16 gives 131.
    return value * 255u / ((1u << bits) - 1u);
  }
};

// The 0xRRGGBB colour of a pixel of an image read from the server: by the
// masks of its visual for true colour, through its colormap for indices.
class ImageColours {
 public:
  ImageColours(Display* display, const XImage& image, Colormap colormap)
      : red_(image.red_mask), green_(image.green_mask), blue_(image.blue_mask) {
    // For true colour the palette stays empty, and Of tells the two kinds of image apart by that.
    if (image.red_mask != 0 || image.green_mask != 0 || image.blue_mask != 0) return;
    const int entries = image.depth >= 1 && image.depth <= 8 ? 1 << image.depth : 256;
    std::vector<XColor> cells(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) cells[static_cast<std::size_t>(i)].pixel = static_cast<unsigned long>(i);
    // Filled before the query, so that a failed query leaves an all-black palette; an empty one
    // would make Of treat indices as true colour.
    palette_.assign(cells.size(), 0);
    ErrorTrap trap(display);
    XQueryColors(display, colormap, cells.data(), entries);
    if (trap.Failed()) return;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      // XColor channels have 16 bits, of which the upper 8 are kept.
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
  // The cache has one slot for each of the 32768 keys, with -1 for not yet looked up; real results
  // are 0 to 255, so they cannot be confused with it.
  NearestIndex(Display* display, Colormap colormap, int entries) : cache_(1u << 15, -1) {
    std::vector<XColor> cells(static_cast<std::size_t>(std::clamp(entries, 1, 256)));
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i].pixel = i;
    ErrorTrap trap(display);
    XQueryColors(display, colormap, cells.data(), static_cast<int>(cells.size()));
    // One cell is kept after a failure, so that every lookup still gives a valid index, 0.
    if (trap.Failed()) cells.resize(1);
    for (const XColor& cell : cells) colours_.push_back({cell.red >> 8, cell.green >> 8, cell.blue >> 8});
  }

  uint8_t Of(uint32_t rgb) {
    // The top five bits of each channel form the key: 0xFF8040 gives 31, 16 and 8, packed as
    // 0x7E08.
    const uint32_t key = (rgb >> 9 & 0x7C00u) | (rgb >> 6 & 0x03E0u) | (rgb >> 3 & 0x001Fu);
    int16_t& cached = cache_[key];
    // The distance is measured from the full colour, but the result then serves all 512 colours
    // with the same key, so the first one asked for decides.
    if (cached < 0) {
      const int r = static_cast<int>(rgb >> 16 & 0xFF);
      const int g = static_cast<int>(rgb >> 8 & 0xFF);
      const int b = static_cast<int>(rgb & 0xFF);
      int best = 0;
      int bestDistance = INT32_MAX;
      for (std::size_t i = 0; i < colours_.size(); ++i) {
        const auto& c = colours_[i];
        const int distance = (c[0] - r) * (c[0] - r) + (c[1] - g) * (c[1] - g) + (c[2] - b) * (c[2] - b);
        // With equal distances the lower index wins.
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

}  // namespace

Snapshot BlankSnapshot(PixelFormat format, int32_t width, int32_t height) {
  Snapshot snapshot;
  snapshot.width = width;
  snapshot.height = height;
  snapshot.format = format;
  // Rows are packed without padding, which the whole-row copy in SnapshotFromImage relies on.
  snapshot.stride = static_cast<std::ptrdiff_t>(BytesPerPixel(format)) * width;
  snapshot.pixels.resize(static_cast<std::size_t>(snapshot.stride) * static_cast<std::size_t>(height));
  return snapshot;
}

// The image of a drawable's area, or null when the server refuses.
bool OneFlatColour(const Snapshot& snapshot) {
  // Compares every pixel's bytes with those of the first and stops at the first difference. A
  // snapshot without pixels counts as flat, since the loops never run.
  const auto size = static_cast<std::size_t>(BytesPerPixel(snapshot.format));
  const uint8_t* first = snapshot.pixels.data();
  for (int32_t y = 0; y < snapshot.height; ++y) {
    const uint8_t* row = first + y * snapshot.stride;
    for (int32_t x = 0; x < snapshot.width; ++x) {
      if (std::memcmp(row + static_cast<std::size_t>(x) * size, first, size) != 0) return false;
    }
  }
  return true;
}

// XGetImage raises an X error when, for instance, the area reaches outside the drawable; the trap
// turns that into a null result for the caller to check.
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

// Chooses one way for the whole image: copying rows, packing 32-bit pixels to 16 bits, or decoding
// pixel by pixel. The first two need an exact match of masks, depth and byte order; everything
// else takes the slow way.
Snapshot SnapshotFromImage(Display* display, const XImage& image, Colormap colormap, const Target& target) {
  Snapshot snapshot = BlankSnapshot(target.format.frame, image.width, image.height);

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
  // The lookup tables may need a query to the server, so they are built only for the slow way.
  if (!sameIndices && !rgb565 && !xrgb) {
    colours.emplace(display, image, colormap);
    if (snapshot.format == PixelFormat::pf8bit) nearest.emplace(display, target.colormap, target.visual->map_entries);
  }
  for (int y = 0; y < image.height; ++y) {
    const auto* in =
        reinterpret_cast<const uint8_t*>(image.data) + static_cast<std::ptrdiff_t>(y) * image.bytes_per_line;
    uint8_t* out = snapshot.pixels.data() + y * snapshot.stride;
    if (sameIndices || rgb565) {
      // Copies the snapshot's stride, not the image's bytes_per_line, which may include padding at
      // the end of a row.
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
        // XGetPixel allows for the image's byte order and pixel size, which the faster ways take
        // as given.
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

}  // namespace rollimar::x11
