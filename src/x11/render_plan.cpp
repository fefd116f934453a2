// Planning the strips of the server's enlarging and checking them against
// the core's map.
#include "render_plan.h"

#include <X11/extensions/Xrender.h>

#include <array>
#include <cstring>
#include <optional>

#include "enlarge.h"
#include "image_buffer.h"
#include "x_errors.h"

namespace rollimar::x11 {

namespace {

// Strips are never narrower than this; fewer, wider strips are tried first.
constexpr int32_t kNarrowestStrip = 32;

// The 16.16 scales worth trying: the nearest to the ratio, then its neighbours.
std::array<int32_t, 3> ScaleCandidates(int32_t frameLength, int32_t windowLength) {
  // The ratio is rounded to the nearest 1/65536, with 64-bit sums so the shift cannot overflow. A
  // 640-pixel frame over 1920 pixels gives 21845, and the candidates are then 21845, 21844 and
  // 21846.
  const int64_t numerator = int64_t{frameLength} << 16;
  const auto nearest = static_cast<int32_t>((2 * numerator + windowLength) / (2 * int64_t{windowLength}));
  return {nearest, nearest - 1, nearest + 1};
}

// Stores a raw number as the pixel, not a colour, so that reading the pixel back gives the number
// again. Formats other than Xrgb8888 are written as two bytes; palette formats are turned away in
// FindRenderPlan before they get here.
void WritePixel(const ScreenView& view, int32_t x, int32_t y, uint32_t value) {
  uint8_t* row = view.pixels + y * view.stride;
  if (view.format == ScreenFormat::Xrgb8888) {
    std::memcpy(row + 4 * x, &value, 4);
  } else {
    const auto value16 = static_cast<uint16_t>(value);
    std::memcpy(row + 2 * x, &value16, 2);
  }
}

// The verdict for each axis on its own, so that FindRenderPlan can keep a matching axis while it
// goes on searching for the other. Both stay false on every early return of Check.
struct AxisMatch {
  bool columns = false;
  bool rows = false;
};

// Enlarges a pattern whose row 0 holds each pixel's column and column 0 each
// pixel's row into a strip one pixel high and one one pixel wide, and
// compares what each window pixel took with the core's map.
AxisMatch Check(Display* display, const Target& target, int32_t frameWidth, int32_t frameHeight, int32_t windowWidth,
                int32_t windowHeight, const AxisPlan& columns, const AxisPlan& rows) {
  AxisMatch match;
  XRenderPictFormat* format = PixmapPictureFormat(display, target);
  if (format == nullptr) return match;
  const auto depth = static_cast<unsigned>(FramePixmapDepth(target.format));
  ErrorTrap trap(display);
  ImageBuffer pattern(display, target.visual, target.format, static_cast<int>(depth), frameWidth, frameHeight, false);
  const ScreenView view = pattern.View();
  // Both loops write pixel (0, 0), and both write 0 there, so their order does not matter.
  for (int32_t x = 0; x < frameWidth; ++x) WritePixel(view, x, 0, static_cast<uint32_t>(x));
  for (int32_t y = 0; y < frameHeight; ++y) WritePixel(view, 0, y, static_cast<uint32_t>(y));
  UniquePixmap source(display, XCreatePixmap(display, target.window, static_cast<unsigned>(frameWidth),
                                             static_cast<unsigned>(frameHeight), depth));
  UniqueGc gc(display, XCreateGC(display, source.get(), 0, nullptr));
  pattern.Put(source.get(), gc.get(), 0, 0, 0, 0, frameWidth, frameHeight);

  UniquePixmap columnStrip(display,
                           XCreatePixmap(display, target.window, static_cast<unsigned>(windowWidth), 1, depth));
  UniquePixmap rowStrip(display, XCreatePixmap(display, target.window, 1, static_cast<unsigned>(windowHeight), depth));
  UniquePicture columnPicture(display, XRenderCreatePicture(display, columnStrip.get(), format, 0, nullptr));
  UniquePicture rowPicture(display, XRenderCreatePicture(display, rowStrip.get(), format, 0, nullptr));
  // All column strips are drawn with the first row strip. Its offset is 0 and its scale about 1 or
  // less, so the single row of the target samples frame row 0, where the column numbers are. The
  // row strips below use the first column strip for the same reason.
  for (const Strip& column : columns.strips) {
    const UniquePicture picture = StripPicture(display, source.get(), format, columns, column, rows, rows.strips[0]);
    Composite(display, picture.get(), columnPicture.get(), column, Strip{0, 1, 0});
  }
  for (const Strip& row : rows.strips) {
    const UniquePicture picture = StripPicture(display, source.get(), format, columns, columns.strips[0], rows, row);
    Composite(display, picture.get(), rowPicture.get(), Strip{0, 1, 0}, row);
  }
  // XGetImage waits for the server's answer, so errors from the drawing requests before it have
  // arrived by the time the trap is asked.
  ImagePtr columnImage(
      XGetImage(display, columnStrip.get(), 0, 0, static_cast<unsigned>(windowWidth), 1, AllPlanes, ZPixmap));
  ImagePtr rowImage(
      XGetImage(display, rowStrip.get(), 0, 0, 1, static_cast<unsigned>(windowHeight), AllPlanes, ZPixmap));
  if (trap.Failed() || !columnImage || !rowImage) return match;
  match.columns = true;
  // The value read at x is the frame column the server took for window pixel x. One difference
  // from the core's map is enough to reject the whole axis.
  for (int32_t x = 0; x < windowWidth && match.columns; ++x) {
    match.columns = XGetPixel(columnImage.get(), x, 0) ==
                    static_cast<unsigned long>(EnlargedSourceIndex(x, frameWidth, windowWidth));
  }
  match.rows = true;
  for (int32_t y = 0; y < windowHeight && match.rows; ++y) {
    match.rows = XGetPixel(rowImage.get(), 0, y) ==
                 static_cast<unsigned long>(EnlargedSourceIndex(y, frameHeight, windowHeight));
  }
  return match;
}

bool HasRender(Display* display) {
  int event = 0;
  int error = 0;
  return XRenderQueryExtension(display, &event, &error) != 0;
}

}  // namespace

// Each strip ends where the next one starts, since both bounds come from the same formula, so
// there are no gaps or overlaps and the last strip ends at windowLength. With 1366 pixels and 4
// strips the starts are 0, 341, 683 and 1024.
AxisPlan PlanAxis(int32_t frameLength, int32_t windowLength, int32_t scale, int32_t count) {
  AxisPlan plan;
  plan.scale = scale;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t start = static_cast<int32_t>(int64_t{k} * windowLength / count);
    const int32_t end = static_cast<int32_t>(int64_t{k + 1} * windowLength / count);
    // Where the strip's first pixel edge lies in the frame, to the nearest 1/65536.
    const int64_t numerator = (int64_t{start} * frameLength) << 16;
    // Computed from the exact ratio and not by adding up the rounded scale, so no error is carried
    // from strip to strip. For 640 over 1920 the strip starting at 960 gets 20971520, exactly 320
    // frame pixels, where 960 steps of 21845 would fall 320 units short.
    const auto offset = static_cast<int32_t>((2 * numerator + windowLength) / (2 * int64_t{windowLength}));
    plan.strips.push_back(Strip{start, end - start, offset});
  }
  return plan;
}

// Tries 1, 2, 4 and more strips, with three scales for each count, and has Check draw each attempt
// on the server. An axis is frozen at its first match, which is therefore one with the fewest
// strips tried.
std::optional<RenderPlan> FindRenderPlan(Display* display, const Target& target, int32_t frameWidth,
                                         int32_t frameHeight, int32_t areaWidth, int32_t areaHeight) {
  if (target.format.screen == ScreenFormat::Index8 || !HasRender(display) ||
      !CanEnlarge(frameWidth, frameHeight, areaWidth, areaHeight)) {
    return std::nullopt;
  }
  const auto xs = ScaleCandidates(frameWidth, areaWidth);
  const auto ys = ScaleCandidates(frameHeight, areaHeight);
  std::optional<AxisPlan> columns;
  std::optional<AxisPlan> rows;
  for (int32_t count = 1; !(columns && rows); count *= 2) {
    const bool columnsLeft = areaWidth / count >= kNarrowestStrip;
    const bool rowsLeft = areaHeight / count >= kNarrowestStrip;
    // Only an axis still without a plan can end the search. For a width of 1920 the last count
    // tried is 32, with strips of 60 pixels, because 64 would make them 30.
    if ((!columns && !columnsLeft) || (!rows && !rowsLeft)) return std::nullopt;
    // The axes are judged independently, so column scale i and row scale i share one check: three
    // checks per count instead of nine.
    for (std::size_t i = 0; i < xs.size() && !(columns && rows); ++i) {
      const AxisPlan columnPlan = columns ? *columns : PlanAxis(frameWidth, areaWidth, xs[i], count);
      const AxisPlan rowPlan = rows ? *rows : PlanAxis(frameHeight, areaHeight, ys[i], count);
      const AxisMatch match =
          Check(display, target, frameWidth, frameHeight, areaWidth, areaHeight, columnPlan, rowPlan);
      if (match.columns && !columns) columns = columnPlan;
      if (match.rows && !rows) rows = rowPlan;
    }
  }
  return RenderPlan{*columns, *rows};
}

// Frame pixmaps of 32-bit windows (which carry alpha) are plain 24-bit
// colour, so RENDER makes the window's pixels opaque.
XRenderPictFormat* PixmapPictureFormat(Display* display, const Target& target) {
  // This has to agree with FramePixmapDepth, which gives 24 for the same windows: RENDER refuses a
  // picture whose format differs in depth from its drawable.
  if (target.format.depth == 32) return XRenderFindStandardFormat(display, PictStandardRGB24);
  return XRenderFindVisualFormat(display, target.visual);
}

// The transform leads from window pixels to frame pixels: source = scale * x + offset, with x
// counted from the strip's own first pixel. Transform and filter stay with the picture, so a
// strip's picture can be made once and composited for every frame.
UniquePicture StripPicture(Display* display, Pixmap pixmap, XRenderPictFormat* format, const AxisPlan& columns,
                           const Strip& column, const AxisPlan& rows, const Strip& row) {
  UniquePicture picture(display, XRenderCreatePicture(display, pixmap, format, 0, nullptr));
  XTransform transform{};
  transform.matrix[0][0] = columns.scale;
  transform.matrix[0][2] = column.offset;
  transform.matrix[1][1] = rows.scale;
  transform.matrix[1][2] = row.offset;
  transform.matrix[2][2] = XDoubleToFixed(1.0);
  XRenderSetPictureTransform(display, picture.get(), &transform);
  // Nearest keeps pixel values whole; a blending filter would mix neighbours, and the numbers in
  // the pattern of Check would no longer be readable.
  XRenderSetPictureFilter(display, picture.get(), FilterNearest, nullptr, 0);
  return picture;
}

// The source origin stays at (0, 0) because the strip's offset is already in the picture's
// transform; only the destination moves. A strip starting at 960 on a monitor whose left is 1920
// is drawn at 2880.
void Composite(Display* display, Picture source, Picture destination, const Strip& column, const Strip& row,
               int32_t left, int32_t top) {
  XRenderComposite(display, PictOpSrc, source, None, destination, 0, 0, 0, 0, left + column.start, top + row.start,
                   static_cast<unsigned>(column.length), static_cast<unsigned>(row.length));
}

}  // namespace rollimar::x11
