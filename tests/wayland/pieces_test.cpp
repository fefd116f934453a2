// In-process tests of rollimar-wayland's pieces that no compositor here
// reaches: the pixel formats a screencopy may come in (headless sway offers
// only XRGB8888), the run environment and the command line's wording.
#include <gtest/gtest.h>
#include <wayland-client.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "capture.h"
#include "run_environment.h"
#include "wayland_options.h"

namespace rollimar::wayland {
namespace {

// Two pixels, pure red then a mixed colour, in each format's memory order.
TEST(DecodeRow, EveryOfferedFormatGivesXrgb) {
  struct Case {
    uint32_t format;
    std::vector<uint8_t> bytes;
    std::array<uint32_t, 2> xrgb;
  };
  // The format names describe a little-endian 32-bit word, so XRGB8888 lies in memory as blue,
  // green, red, padding: 56 34 12 00 reads as 0x00123456. The 0x77 and 0x80 fourth bytes are there
  // to be dropped, as the expected values have a zero top byte.
  const Case cases[] = {
      {WL_SHM_FORMAT_XRGB8888, {0x00, 0x00, 0xFF, 0x77, 0x56, 0x34, 0x12, 0x00}, {0xFF0000, 0x123456}},
      {WL_SHM_FORMAT_ARGB8888, {0x00, 0x00, 0xFF, 0x80, 0x56, 0x34, 0x12, 0xFF}, {0xFF0000, 0x123456}},
      {WL_SHM_FORMAT_XBGR8888, {0xFF, 0x00, 0x00, 0x77, 0x12, 0x34, 0x56, 0x00}, {0xFF0000, 0x123456}},
      {WL_SHM_FORMAT_ABGR8888, {0xFF, 0x00, 0x00, 0x80, 0x12, 0x34, 0x56, 0xFF}, {0xFF0000, 0x123456}},
      // 5-6-5 widened with its high bits: F800 is red, 07E0 green.
      {WL_SHM_FORMAT_RGB565, {0x00, 0xF8, 0xE0, 0x07}, {0xFF0000, 0x00FF00}},
  };
  for (const Case& c : cases) {
    std::array<uint32_t, 2> out{};
    ASSERT_TRUE(DecodeRow(c.format, c.bytes.data(), 2, out.data())) << c.format;
    EXPECT_EQ(out, c.xrgb) << "format 0x" << std::hex << c.format;
  }
  uint32_t out = 0;
  const uint8_t bytes[4] = {};
  // A format the decoder does not know must be refused, not decoded as a neighbouring one.
  EXPECT_FALSE(DecodeRow(WL_SHM_FORMAT_XRGB2101010, bytes, 1, &out));
}

RunEnvironment EnvironmentOf(const std::map<std::string, std::string>& variables) {
  // A null pointer stands for an unset variable, as with getenv. The other pointers reach into the
  // map, so they hold only as long as the caller's map does.
  return RunEnvironmentFrom([&](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  });
}

TEST(RunEnvironment, ReadsTheRoadTheStillFramesAndTheSocket) {
  EXPECT_EQ(EnvironmentOf({{"ROLLIMAR_PRESENTER", "Server"}}).road, RoadChoice::Delegated);
  EXPECT_EQ(EnvironmentOf({{"ROLLIMAR_PRESENTER", "client"}}).road, RoadChoice::Own);
  // The names match in either case, and an unknown one falls back to Auto.
  EXPECT_EQ(EnvironmentOf({{"ROLLIMAR_PRESENTER", "gdi"}}).road, RoadChoice::Auto);
  EXPECT_TRUE(EnvironmentOf({{"ROLLIMAR_DISABLE_AVX2", "1"}}).portablePixels);
  EXPECT_FALSE(EnvironmentOf({{"ROLLIMAR_DISABLE_AVX2", "yes"}}).portablePixels);
  EXPECT_EQ(EnvironmentOf({{"ROLLIMAR_STILL_AFTER", "3"}}).stillAfter, 3u);
  // A negative count becomes 0 and does not wrap to a huge unsigned number.
  EXPECT_EQ(EnvironmentOf({{"ROLLIMAR_STILL_AFTER", "-3"}}).stillAfter, 0u);
  EXPECT_EQ(EnvironmentOf({{"XDG_RUNTIME_DIR", "/run/user/7"}}).socketName, "/run/user/7/wayland-0");
  // An absolute WAYLAND_DISPLAY is taken as it is, without the runtime directory in front.
  EXPECT_EQ(EnvironmentOf({{"XDG_RUNTIME_DIR", "/run/user/7"}, {"WAYLAND_DISPLAY", "/tmp/w"}}).socketName, "/tmp/w");
  EXPECT_EQ(EnvironmentOf({{"WAYLAND_DISPLAY", "wayland-2"}}).socketName, "wayland-2 (XDG_RUNTIME_DIR is not set)");
}

Options Parse(std::vector<const char*> args) { return ParseOptions(args); }

TEST(Options, TakeTheSettingsLikeRollimarAndTheirOwn) {
  const Options options = Parse({"--width", "300", "-windowed", "--no-resample", "--seed=4294967295", "--verbose"});
  // The width goes down to a step, not to the nearest one: 300 lies between 240 and 320 and gives
  // 240, though 320 is closer.
  EXPECT_EQ(options.settings.Width, 240);
  EXPECT_FALSE(options.settings.FullScreen);
  EXPECT_FALSE(options.settings.Resample);
  // The largest 32-bit seed, 2^32 - 1, must come through whole.
  EXPECT_EQ(options.seed, 4294967295u);
  EXPECT_TRUE(options.verbose);
  ASSERT_EQ(options.notes.size(), 1u);
  EXPECT_EQ(options.notes[0], "--width 300 taken as 240 (160 to 640 in steps of 80)");
  EXPECT_THROW(Parse({"--root"}), UsageError);
  EXPECT_THROW(Parse({"--seed", "x"}), UsageError);
}

}  // namespace
}  // namespace rollimar::wayland
