// The renderer's pixel work at the frame sizes and depths of the saver:
// the dispatching DrawRotozoom, the portable loop, pixman's nearest-neighbour
// affine composite on the same mapping, and a memset of the frame.
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "rotozoom.h"

namespace rollimar::bench {

namespace {

const Texture& NoiseTexture() {
  static const std::unique_ptr<Texture> texture = [] {
    auto made = std::make_unique<Texture>();
    std::mt19937 random(7);
    for (uint16_t& word : made->words) word = static_cast<uint16_t>(random());
    return made;
  }();
  return *texture;
}

const TrigTables& Tables() {
  static const TrigTables tables = FillTrigTables();
  return tables;
}

struct Frame {
  Frame(int32_t width, int32_t height, PixelFormat format)
      : bytes(static_cast<std::size_t>(width) * height * BytesPerPixel(format)) {
    view.width = width;
    view.height = height;
    view.format = format;
    view.stride = width * BytesPerPixel(format);
    view.pixels = bytes.data();
  }
  std::vector<uint8_t> bytes;
  FrameView view;
};

// The moving state: the angle turns, the zoom sweeps 20..127 and both pans
// move, every frame.
class Motion {
 public:
  explicit Motion(const MotionState& start, bool moving) : state_(start), moving_(moving) {}
  const MotionState& State() const { return state_; }
  void Next() {
    if (!moving_) return;
    ++frame_;
    state_.Angle = (state_.Angle + 3) & 255;
    state_.Zoom = 20 + static_cast<int32_t>(frame_ % 108);
    state_.PanRow = static_cast<int32_t>(static_cast<uint32_t>(state_.PanRow) + 37u);
    state_.PanCol = static_cast<int32_t>(static_cast<uint32_t>(state_.PanCol) - 53u);
  }

 private:
  MotionState state_;
  bool moving_;
  uint32_t frame_ = 0;
};

// pixman's transform maps the centre of destination pixel (X, Y) to the
// source; it is the saver's mapping, texel column along x and texel row
// along y, with the translation taken modulo the texture (normal repeat).
// pixman's nearest filter takes the texel below the point less one fixed-
// point unit, so one unit is added: on the axis-aligned states both then
// pick the same texels, elsewhere all but the odd rounding of an edge.
pixman_transform_t SaverTransform(const MotionState& state, int32_t width, int32_t height) {
  const double sine = Tables().SinTable[state.Angle] / 65536.0;
  const double cosine = Tables().CosTable[state.Angle] / 65536.0;
  const double column = state.Zoom / 128.0;  // texel columns per pixel step
  const double row = state.Zoom / 256.0;     // texel rows per pixel step
  // Pixel x uses u = x + 1 - W/2 and v = y - H/2; the centre is X = x + 0.5.
  const double u0 = 0.5 - width / 2.0;
  const double v0 = -0.5 - height / 2.0;
  const double tx = std::fmod(column * (cosine * v0 - sine * u0) + state.PanCol / 64.0, 512.0);
  const double ty = std::fmod(row * (cosine * u0 + sine * v0) + state.PanRow / 128.0, 256.0);
  pixman_transform_t transform;
  pixman_transform_init_identity(&transform);
  transform.matrix[0][0] = pixman_double_to_fixed(-column * sine);
  transform.matrix[0][1] = pixman_double_to_fixed(column * cosine);
  transform.matrix[0][2] = pixman_double_to_fixed(tx < 0 ? tx + 512.0 : tx) + pixman_fixed_e;
  transform.matrix[1][0] = pixman_double_to_fixed(row * cosine);
  transform.matrix[1][1] = pixman_double_to_fixed(row * sine);
  transform.matrix[1][2] = pixman_double_to_fixed(ty < 0 ? ty + 256.0 : ty) + pixman_fixed_e;
  return transform;
}

void RunDraw(benchmark::State& loop, Frame& frame, Motion motion, bool portable) {
  for (auto _ : loop) {
    if (portable) {
      DrawRotozoomPortable(NoiseTexture(), Tables(), motion.State(), frame.view);
    } else {
      DrawRotozoom(NoiseTexture(), Tables(), motion.State(), frame.view);
    }
    benchmark::ClobberMemory();
    motion.Next();
  }
}

void RunPixman(benchmark::State& loop, Frame& frame, Motion motion) {
  pixman_image_t* source = pixman_image_create_bits(
      PIXMAN_r5g6b5, kTextureWidth, kTextureHeight,
      reinterpret_cast<uint32_t*>(const_cast<uint16_t*>(NoiseTexture().Data16())), kTextureWidth * 2);
  pixman_image_t* target =
      pixman_image_create_bits(PIXMAN_r5g6b5, frame.view.width, frame.view.height,
                               reinterpret_cast<uint32_t*>(frame.bytes.data()), static_cast<int>(frame.view.stride));
  pixman_image_set_repeat(source, PIXMAN_REPEAT_NORMAL);
  pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
  for (auto _ : loop) {
    const pixman_transform_t transform = SaverTransform(motion.State(), frame.view.width, frame.view.height);
    pixman_image_set_transform(source, &transform);
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, frame.view.width,
                             frame.view.height);
    benchmark::ClobberMemory();
    motion.Next();
  }
  pixman_image_unref(target);
  pixman_image_unref(source);
}

void RunMemset(benchmark::State& loop, Frame& frame) {
  int value = 0;
  for (auto _ : loop) {
    std::memset(frame.bytes.data(), value++ & 0xFF, frame.bytes.size());
    benchmark::ClobberMemory();
  }
}

struct FixedState {
  const char* name;
  MotionState state;
};

}  // namespace

void RegisterRenderBenchmarks() {
  const FixedState fixedStates[] = {
      {"first-frame", {.PanRow = 0, .PanCol = 0, .Zoom = 64, .Angle = 0}},
      {"wrapping", {.PanRow = -7, .PanCol = 9, .Zoom = 127, .Angle = 200}},
      {"close-up", {.PanRow = 1000, .PanCol = -1000, .Zoom = 20, .Angle = 37}},
  };
  const MotionState start{.PanRow = 0, .PanCol = 0, .Zoom = 20, .Angle = 0};

  for (const auto& [width, height] : {std::pair{640, 480}, std::pair{400, 300}}) {
    for (const PixelFormat format : {PixelFormat::pf16bit, PixelFormat::pf8bit}) {
      const std::string size = std::to_string(width) + "x" + std::to_string(height);
      const std::string depth = format == PixelFormat::pf8bit ? "8bit" : "16bit";
      const double pixels = static_cast<double>(width) * height;
      auto frame = std::make_shared<Frame>(width, height, format);
      const Unit unit = Unit::NanosecondsPerPixel;

      const std::string moving = "render/" + size + "/" + depth + "/moving";
      AddVariant(moving, "DrawRotozoom", pixels, unit,
                 [=](benchmark::State& loop) { RunDraw(loop, *frame, Motion(start, true), false); });
      AddVariant(moving, "portable", pixels, unit,
                 [=](benchmark::State& loop) { RunDraw(loop, *frame, Motion(start, true), true); });
      if (format == PixelFormat::pf16bit) {
        AddVariant(moving, "pixman", pixels, unit,
                   [=](benchmark::State& loop) { RunPixman(loop, *frame, Motion(start, true)); });
      }
      AddVariant(moving, "memset", pixels, unit, [=](benchmark::State& loop) { RunMemset(loop, *frame); });

      for (const FixedState& fixed : fixedStates) {
        const std::string group = "render/" + size + "/" + depth + "/" + fixed.name;
        const MotionState state = fixed.state;
        AddVariant(group, "DrawRotozoom", pixels, unit,
                   [=](benchmark::State& loop) { RunDraw(loop, *frame, Motion(state, false), false); });
        AddVariant(group, "portable", pixels, unit,
                   [=](benchmark::State& loop) { RunDraw(loop, *frame, Motion(state, false), true); });
      }
    }
  }
  AddTarget("render/640x480/16bit/moving", {"DrawRotozoom", "", 0.5});
  AddTarget("render/640x480/16bit/moving", {"DrawRotozoom", "pixman", 15.0});
}

}  // namespace rollimar::bench
