// Enlarging the default frame over whole screens: the dispatching Enlarge,
// the portable path and the AVX2 path with each kind of stores next to a
// memset of the same screen buffer, the least any way of filling that
// buffer can cost. The target holds at every size, in the cache and beyond.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "cpu_features.h"
#include "enlarge.h"

namespace rollimar::bench {

namespace {

// A 5-6-5 frame of noise.
struct Frame {
  Frame(int32_t width, int32_t height) : words(static_cast<std::size_t>(width) * height) {
    std::mt19937 random(static_cast<uint32_t>(width * 3 + height));
    for (uint16_t& word : words) word = static_cast<uint16_t>(random());
    view = FrameView{reinterpret_cast<uint8_t*>(words.data()), 2 * width, width, height, PixelFormat::pf16bit};
  }
  std::vector<uint16_t> words;
  FrameView view;
};

// A screen buffer laid out as the saver's DIB section is: page-aligned rows
// of exactly the screen's width, touched once before the runs.
struct Screen {
  struct Free {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  Screen(int32_t width, int32_t height) : size(static_cast<std::size_t>(width) * height * 4) {
    const std::size_t page = 4096;
    bytes.reset(static_cast<uint8_t*>(std::aligned_alloc(page, (size + page - 1) / page * page)));
    std::memset(bytes.get(), 0, size);
    view = XrgbView{bytes.get(), 4 * static_cast<std::ptrdiff_t>(width), width, height};
  }
  std::size_t size;
  std::unique_ptr<uint8_t, Free> bytes;
  XrgbView view;
};

struct Case {
  std::shared_ptr<Frame> frame;
  std::shared_ptr<Screen> screen;
  std::shared_ptr<FrameEnlarger> enlarger;
};

const char* StoresName(ScreenStores stores) {
  switch (stores) {
    case ScreenStores::kPlain: return "plain";
    case ScreenStores::kString: return "string";
    case ScreenStores::kStreaming: return "streaming";
  }
  return "?";
}

template <typename Body>
auto Loop(Case c, Body body) {
  return [=](benchmark::State& loop) mutable {
    for (auto _ : loop) {
      body(c);
      benchmark::ClobberMemory();
    }
  };
}

}  // namespace

void RegisterEnlargeBenchmarks() {
  std::printf("enlarge: last-level cache %zu KiB, fast strings %s\n", LastLevelCacheBytes() / 1024,
              CpuHasFastStrings() ? "yes" : "no");
  const int32_t frameWidth = 400, frameHeight = 300;
  for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{1920, 1080}, std::pair{2560, 1440},
                                      std::pair{3840, 2160}, std::pair{5120, 2880}}) {
    Case c{std::make_shared<Frame>(frameWidth, frameHeight), std::make_shared<Screen>(width, height),
           std::make_shared<FrameEnlarger>(frameWidth, frameHeight, width, height)};
    const std::string group = "enlarge/400x300-" + std::to_string(width) + "x" + std::to_string(height);
    const double pixels = static_cast<double>(width) * height;
    const Unit unit = Unit::NanosecondsPerPixel;
    AddVariant(group, "memset", pixels, unit, Loop(c, [value = 0](const Case& run) mutable {
                 std::memset(run.screen->bytes.get(), value++ & 0xFF, run.screen->size);
               }));
    AddVariant(group, "Enlarge", pixels, unit,
               Loop(c, [](const Case& run) { run.enlarger->Enlarge(run.frame->view, run.screen->view); }));
    AddVariant(group, "portable", pixels, unit,
               Loop(c, [](const Case& run) { run.enlarger->EnlargePortable(run.frame->view, run.screen->view); }));
    // The AVX2 path with each kind of stores, to see which one this machine
    // would want.
    for (const auto& [name, stores] :
         {std::pair{"plain", ScreenStores::kPlain}, std::pair{"string", ScreenStores::kString},
          std::pair{"streaming", ScreenStores::kStreaming}}) {
      AddVariant(group, name, pixels, unit, Loop(c, [stores](const Case& run) {
                   run.enlarger->EnlargeAvx2(run.frame->view, run.screen->view, stores);
                 }));
    }
    AddTarget(group, {"Enlarge", "memset", 1.5, Ratio::AtMost});
    std::printf("%s: %s stores\n", group.c_str(), StoresName(c.enlarger->Stores()));
  }
}

}  // namespace rollimar::bench
