// libpng glue for rollimar-render. libpng reports errors by longjmp, so the
// functions that call it keep only trivially destructible state between
// setjmp and the calls, and turn a failure into a ToolError afterwards.
#include "png_io.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "tool_error.h"

namespace rollimar {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// libpng's error text, kept until the longjmp lands.
// 256 M pixels: far above any screen, far below what would exhaust memory.
constexpr uint64_t kMaxPicturePixels = uint64_t{1} << 28;

struct PngErrorSink {
  char message[256] = "";
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngErrorSink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Decodes into `pixels` (RGB or RGBA at 8 bits, per `channels`); returns
// false with the sink filled on a libpng error. No C++ object with a
// destructor is created inside this function after setjmp.
bool DecodePng(std::FILE* file, PngErrorSink& sink, std::vector<uint8_t>& pixels, png_uint_32& width,
               png_uint_32& height, int& channels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(sink.message, sizeof sink.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (sink.message[0] == '\0') std::snprintf(sink.message, sizeof sink.message, "out of memory");
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  if (uint64_t{width} * height > kMaxPicturePixels) png_error(png, "the picture is too large");
  // Everything becomes 8-bit RGB or RGBA: palettes and low bit depths are
  // expanded, a tRNS chunk becomes alpha, 16-bit samples keep their top byte.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  channels = png_get_channels(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  pixels.resize(rowBytes * height);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + rowBytes * y;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool EncodePng(std::FILE* file, PngErrorSink& sink, const RgbImage& image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(sink.message, sizeof sink.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (sink.message[0] == '\0') std::snprintf(sink.message, sizeof sink.message, "out of memory");
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
  for (int32_t y = 0; y < image.height; ++y) {
    png_write_row(png, image.rgb.data() + rowBytes * static_cast<std::size_t>(y));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

RgbImage ReadPng(const std::string& path) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    throw ToolError(kExitFailure, "cannot open the picture '" + path + "': " + std::strerror(errno));
  }
  // The signature and the size in the leading IHDR chunk, read here so that
  // a picture of no pixels gets its own message rather than libpng's.
  png_byte head[24] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, file.get());
  if (std::ferror(file.get())) {
    throw ToolError(kExitFailure, "cannot read the picture '" + path + "': " + std::strerror(errno));
  }
  if (got < 8 || png_sig_cmp(head, 0, 8) != 0) {
    throw ToolError(kExitFailure, "the picture '" + path + "' is not a PNG file");
  }
  if (got == sizeof head && std::memcmp(head + 12, "IHDR", 4) == 0) {
    const uint32_t w = png_get_uint_32(head + 16);
    const uint32_t h = png_get_uint_32(head + 20);
    if (w < 1 || h < 1) {
      throw ToolError(kExitFailure, "the picture '" + path + "' is " + std::to_string(w) + " x " + std::to_string(h) +
                                        " pixels; it must be at least 1 x 1");
    }
  }
  std::rewind(file.get());

  PngErrorSink sink;
  std::vector<uint8_t> pixels;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int channels = 0;
  if (!DecodePng(file.get(), sink, pixels, width, height, channels)) {
    throw ToolError(kExitFailure, "the picture '" + path + "' cannot be decoded: " + sink.message);
  }
  RgbImage image(static_cast<int32_t>(width), static_cast<int32_t>(height));
  const std::size_t n = static_cast<std::size_t>(width) * height;
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t* p = pixels.data() + i * static_cast<std::size_t>(channels);
    // Composite on black, rounding to nearest.
    const uint32_t a = channels == 4 ? p[3] : 255u;
    for (int k = 0; k < 3; ++k) image.rgb[3 * i + k] = static_cast<uint8_t>((p[k] * a + 127) / 255);
  }
  return image;
}

void WritePng(const std::string& path, const RgbImage& image) {
  FilePtr file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    throw ToolError(kExitFailure, "cannot write '" + path + "': " + std::strerror(errno));
  }
  PngErrorSink sink;
  if (!EncodePng(file.get(), sink, image)) {
    throw ToolError(kExitFailure, "cannot write '" + path + "': " + sink.message);
  }
  if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
    throw ToolError(kExitFailure, "cannot write '" + path + "': " + std::strerror(errno));
  }
}

}  // namespace rollimar
