// The motion state: initial values and draw order, the per-frame walk of
// zoom and angle at their limits and wraps, and the drift and bounce of the
// windowed frame, including screens no larger than the frame.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <optional>

#include "motion.h"
#include "random_source.h"
#include "settings.h"
#include "scripted_random.h"

namespace rollimar {
namespace {

// With a 400x300 frame the last place is screen less frame on each axis, 1024 - 400 = 624 and 768
// - 300 = 468, so a place is drawn from 625 or 469 values.
constexpr MotionBounds kScreen1024{1024, 768, 400, 300};  // places 0..624 and 0..468

// Compares with EXPECT rather than ASSERT, so one run reports every field that differs. A field
// added to MotionState needs its own line here, or the tests that go through this function will
// not notice it.
void ExpectState(const MotionState& actual, const MotionState& expected) {
  EXPECT_EQ(actual.PanRow, expected.PanRow);
  EXPECT_EQ(actual.PanCol, expected.PanCol);
  EXPECT_EQ(actual.Zoom, expected.Zoom);
  EXPECT_EQ(actual.PanRowStep, expected.PanRowStep);
  EXPECT_EQ(actual.PanColStep, expected.PanColStep);
  EXPECT_EQ(actual.ZoomStep, expected.ZoomStep);
  EXPECT_EQ(actual.Angle, expected.Angle);
  EXPECT_EQ(actual.AngleStep, expected.AngleStep);
  EXPECT_EQ(actual.WinX, expected.WinX);
  EXPECT_EQ(actual.WinY, expected.WinY);
  EXPECT_EQ(actual.WinXSpeed, expected.WinXSpeed);
  EXPECT_EQ(actual.WinYSpeed, expected.WinYSpeed);
  EXPECT_EQ(actual.WinXFrac, expected.WinXFrac);
  EXPECT_EQ(actual.WinYFrac, expected.WinYFrac);
}

// A state in mid-screen where nothing steps unless a test sets it.
MotionState Quiet() {
  // The fields not set below have to start at zero: the tests add one step to them and expect the
  // step itself as the result.
  MotionState state;
  state.Zoom = 64;
  state.WinX = 300;
  state.WinY = 200;
  // Speeds count hundredths of a pixel a frame, and 20 is the smallest that is ever drawn. One
  // frame from here only takes the remainder from 0 to 20 and leaves WinX at 300, clear of both
  // edges.
  state.WinXSpeed = 20;
  state.WinYSpeed = 20;
  return state;
}

// The three per-frame tests, none of them hitting.
ScriptedRandom& NoHits(ScriptedRandom& random) { return random.Then(80, 1).Then(80, 79).Then(80, 5); }

// Fixes the order of the draws as well as the values. A draw becomes a field by a shift: less 256
// for the pan steps, less 1 for the zoom step, less 4 for the angle step, plus 20 for a speed,
// whose sign is a draw of its own. Swapping two draws in InitMotion would give another motion for
// the same seed.
TEST(Motion, InitDrawsTenValuesInOrder) {
  ScriptedRandom random;
  random
      .Then(513, 10)   // PanRowStep -246
      .Then(513, 500)  // PanColStep 244
      .Then(3, 2)      // ZoomStep 1
      .Then(9, 0)      // AngleStep -4
      .Then(625, 624)  // WinX at the right limit
      .Then(469, 7)    // WinY
      .Then(161, 0)    // |WinXSpeed| 20
      .Then(2, 0)      // ... negated
      .Then(161, 160)  // |WinYSpeed| 180
      .Then(2, 1);     // ... kept
  MotionState state;
  // Stale values in fields that get no draw: InitMotion has to set them to zero itself and may not
  // count on a fresh state.
  state.PanRow = 5;
  state.Angle = 9;
  state.WinXFrac = 55;
  InitMotion(state, kScreen1024, random);
  EXPECT_EQ(random.Left(), 0u);
  ExpectState(state, {.PanRow = 0,
                      .PanCol = 0,
                      .Zoom = 64,
                      .PanRowStep = -246,
                      .PanColStep = 244,
                      .ZoomStep = 1,
                      .Angle = 0,
                      .AngleStep = -4,
                      .WinX = 624,
                      .WinY = 7,
                      .WinXSpeed = -20,
                      .WinYSpeed = 180,
                      .WinXFrac = 0,
                      .WinYFrac = 0});
}

// A hit is a 0 from the draw of 80, and the new values follow it at once, before the next test is
// drawn. The order is pan, zoom, angle, then the horizontal bounce and last the vertical one.
TEST(Motion, AdvanceDrawsNineValuesWhenEverythingHits) {
  MotionState state = Quiet();
  state.WinX = 624;  // right limit, about to move right
  // 90 + 20 = 110 is one whole pixel and 10 left over. The pixel would lead to 625, so WinX goes
  // back to 624, while the 10 stays in the remainder. The top edge mirrors this with -90 - 20 =
  // -110.
  state.WinXFrac = 90;
  state.WinY = 0;  // top edge, about to move up
  state.WinYSpeed = -20;
  state.WinYFrac = -90;
  ScriptedRandom random;
  random.Then(80, 0)
      .Then(513, 0)    // PanRowStep -256
      .Then(513, 512)  // PanColStep 256
      .Then(80, 0)
      .Then(3, 0)  // ZoomStep -1
      .Then(80, 0)
      .Then(9, 8)      // AngleStep 4
      .Then(161, 100)  // leftward speed 120
      .Then(161, 5);   // downward speed 25
  AdvanceMotion(state, kScreen1024, random);
  EXPECT_EQ(random.Left(), 0u);
  // Steps drawn in a frame already count in that frame: Zoom goes 64 - 1 = 63 and Angle 0 + 4 = 4.
  // The new speeds do not, since a bounce is only found after the old speed has moved the frame.
  ExpectState(state, {.PanRow = -256,
                      .PanCol = 256,
                      .Zoom = 63,
                      .PanRowStep = -256,
                      .PanColStep = 256,
                      .ZoomStep = -1,
                      .Angle = 4,
                      .AngleStep = 4,
                      .WinX = 624,
                      .WinY = 0,
                      .WinXSpeed = -120,
                      .WinYSpeed = 25,
                      .WinXFrac = 10,
                      .WinYFrac = -10});
}

// The three tests are drawn in every frame, hit or not, and a frame that touches no edge draws
// nothing more.
TEST(Motion, AdvanceWithoutHitsDrawsThreeValues) {
  MotionState state = Quiet();
  state.PanRowStep = 3;
  state.PanColStep = -2;
  ScriptedRandom random;
  NoHits(random);
  AdvanceMotion(state, kScreen1024, random);
  EXPECT_EQ(random.Left(), 0u);
  MotionState expected = Quiet();
  expected.PanRowStep = 3;
  expected.PanColStep = -2;
  expected.PanRow = 3;
  expected.PanCol = -2;
  expected.WinXFrac = 20;
  expected.WinYFrac = 20;
  ExpectState(state, expected);
}

// A step that would leave 1..127 is not taken: Zoom stays at the limit and the step changes sign.
// From 1 with step -1 the sum is 0, so Zoom stays 1 and the step becomes 1.
TEST(Motion, ZoomTurnsBackAtItsLimits) {
  const struct {
    int32_t zoom, step;
    // Empty means that the test misses and no step is drawn. Otherwise the new step is the draw
    // less 1, so 2 stands for step 1.
    std::optional<int32_t> zoomDraw;  // Random(3) when the zoom test hits
    int32_t zoomAfter, stepAfter;
  } cases[] = {
      {1, -1, {}, 1, 1},      {2, 1, {}, 3, 1},     {127, 1, {}, 127, -1},
      {126, -1, {}, 125, -1}, {1, -1, 1, 1, 0},  // step 0 drawn at the limit: Zoom rests there
      {1, 0, {}, 1, 0},       {127, 0, {}, 127, 0}, {127, -1, 2, 127, -1},  // step 1 drawn at the top is turned
                                                                            // back at once
  };
  for (const auto& c : cases) {
    MotionState state = Quiet();
    state.Zoom = c.zoom;
    state.ZoomStep = c.step;
    ScriptedRandom random;
    random.Then(80, 1);
    // The draw of 3 is scripted only after a hit and directly behind it. The draws of 80 before
    // and after this block are the pan and angle tests, both missing.
    if (c.zoomDraw) {
      random.Then(80, 0).Then(3, *c.zoomDraw);
    } else {
      random.Then(80, 1);
    }
    random.Then(80, 1);
    AdvanceMotion(state, kScreen1024, random);
    EXPECT_EQ(random.Left(), 0u);
    EXPECT_EQ(state.Zoom, c.zoomAfter) << c.zoom << " " << c.step;
    EXPECT_EQ(state.ZoomStep, c.stepAfter) << c.zoom << " " << c.step;
  }
}

// The first frame is spent on the turn: 1 - 1 = 0 is refused and only the step changes. The state
// is kept through the loop, so the next frames go on to 2 and 3.
TEST(Motion, ZoomLeavesTheLowLimitOnTheNextFrame) {
  MotionState state = Quiet();
  state.Zoom = 1;
  state.ZoomStep = -1;
  for (const int32_t expected : {1, 2, 3}) {
    ScriptedRandom random;
    AdvanceMotion(state, kScreen1024, NoHits(random));
    EXPECT_EQ(state.Zoom, expected);
  }
}

// The sum is taken modulo 256 in both directions: 254 + 4 = 258 becomes 2, and 1 - 4 = -3 becomes
// 253.
TEST(Motion, AngleWrapsInEightBits) {
  const struct {
    int32_t angle, step, after;
  } cases[] = {{254, 4, 2}, {1, -4, 253}, {0, -1, 255}, {255, 1, 0}, {100, 3, 103}, {7, 0, 7}};
  for (const auto& c : cases) {
    MotionState state = Quiet();
    state.Angle = c.angle;
    state.AngleStep = c.step;
    ScriptedRandom random;
    AdvanceMotion(state, kScreen1024, NoHits(random));
    EXPECT_EQ(state.Angle, c.after) << c.angle << " + " << c.step;
  }
}

// Signed overflow is undefined in C++, so the pan sum has to be formed in a way that wraps.
// INT32_MIN + 100 - 256 lies 156 below the lowest value and comes back as INT32_MAX - 155.
TEST(Motion, PanWrapsAroundThe32BitRange) {
  MotionState state = Quiet();
  state.PanRow = INT32_MAX;
  state.PanRowStep = 1;
  state.PanCol = INT32_MIN + 100;
  state.PanColStep = -256;
  ScriptedRandom random;
  AdvanceMotion(state, kScreen1024, NoHits(random));
  EXPECT_EQ(state.PanRow, INT32_MIN);
  EXPECT_EQ(state.PanCol, INT32_MAX - 155);
}

// One frame of drift on one axis, with place in pixels and speed and frac in hundredths of a
// pixel. The sum of frac and speed is split into whole pixels and a remainder, rounding towards
// zero, so the remainder keeps the sign of the sum: -99 - 180 = -279 moves two pixels left and
// leaves -79.
struct DriftCase {
  const char* what;
  int32_t place, speed, frac;
  // Set only where the frame would pass an edge. The new speed is 20 plus the draw, pointing away
  // from that edge: 30 at the right limit gives -50. Landing exactly on an edge is no bounce and
  // draws nothing.
  std::optional<int32_t> bounceDraw;  // Random(161) at a bounce
  int32_t placeAfter, speedAfter, fracAfter;
};

TEST(Motion, HorizontalAndVerticalDrift) {
  const DriftCase cases[] = {
      {"remainder 99 + 180", 300, 180, 99, {}, 302, 180, 79},
      {"remainder -99 - 180", 300, -180, -99, {}, 298, -180, -79},
      {"not yet a pixel", 300, 20, 60, {}, 300, 20, 80},
      {"not yet a pixel left", 300, -20, -60, {}, 300, -20, -80},
      {"exactly a pixel", 300, 20, 80, {}, 301, 20, 0},
      {"exactly a pixel left", 300, -20, -80, {}, 299, -20, 0},
      {"right limit, 60 + 50", 624, 50, 60, 30, 624, -50, 10},
      {"left edge, -90 - 20", 0, -20, -90, 0, 0, 20, -10},
      {"left edge, two pixels out", 0, -180, -99, 160, 0, 180, -79},
      {"onto the left edge, no bounce", 1, -180, -1, {}, 0, -180, -81},
      {"leftward speed, positive remainder", 300, -50, 10, {}, 300, -50, -40},
  };
  for (const bool vertical : {false, true}) {
    for (const DriftCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << (vertical ? " (vertical)" : " (horizontal)"));
      // The bounds make the vertical limit 624 too.
      const MotionBounds bounds{1024, 1024, 400, 400};
      MotionState state = Quiet();
      // References into the state, so that the same table and checks run on either axis. The axis
      // not chosen keeps its values from Quiet.
      int32_t& place = vertical ? state.WinY : state.WinX;
      int32_t& speed = vertical ? state.WinYSpeed : state.WinXSpeed;
      int32_t& frac = vertical ? state.WinYFrac : state.WinXFrac;
      place = c.place;
      speed = c.speed;
      frac = c.frac;
      ScriptedRandom random;
      NoHits(random);
      // The bounce draw comes after the three tests, because the drift is worked out last.
      if (c.bounceDraw) random.Then(161, *c.bounceDraw);
      AdvanceMotion(state, bounds, random);
      // A value left over here means that a bounce the case expects did not take place.
      EXPECT_EQ(random.Left(), 0u);
      EXPECT_EQ(place, c.placeAfter);
      EXPECT_EQ(speed, c.speedAfter);
      EXPECT_EQ(frac, c.fracAfter);
      // The other axis drifted by its own 20 hundredths and nothing more.
      EXPECT_EQ(vertical ? state.WinX : state.WinY, vertical ? 300 : 200);
      EXPECT_EQ(vertical ? state.WinXFrac : state.WinYFrac, 20);
    }
  }
}

// The remainder gathers 20 a frame and reaches 100 in the fifth, which moves one pixel and leaves
// 0. With frame counted from 0 the first move is seen at frame 4, where (4 + 1) / 5 = 1.
TEST(Motion, SpeedTwentyMovesOnePixelEveryFifthFrame) {
  MotionState state = Quiet();
  const int32_t expectedFrac[] = {20, 40, 60, 80, 0, 20, 40, 60, 80, 0};
  for (int frame = 0; frame < 10; ++frame) {
    ScriptedRandom random;
    AdvanceMotion(state, kScreen1024, NoHits(random));
    EXPECT_EQ(state.WinXFrac, expectedFrac[frame]) << frame;
    EXPECT_EQ(state.WinX, 300 + (frame + 1) / 5) << frame;
  }
}

// A bounce turns the speed but keeps the remainder, here 60 + 50 - 100 = 10. The leftward speed
// has to use that up first: -40, then -90, then -140, which is one pixel left and -40.
TEST(Motion, AfterARightBounceTheFrameMovesLeftOnlyOnceTheRemainderReachesMinus100) {
  MotionState state = Quiet();
  state.WinX = 624;
  state.WinXSpeed = 50;
  state.WinXFrac = 60;
  ScriptedRandom random;
  NoHits(random).Then(161, 30);  // the bounce's leftward speed: -50
  AdvanceMotion(state, kScreen1024, random);
  EXPECT_EQ(state.WinX, 624);
  EXPECT_EQ(state.WinXFrac, 10);
  const struct { int32_t place, frac; } next[] = {{624, -40}, {624, -90}, {623, -40}};
  for (const auto& n : next) {
    ScriptedRandom quiet;
    AdvanceMotion(state, kScreen1024, NoHits(quiet));
    EXPECT_EQ(state.WinX, n.place);
    EXPECT_EQ(state.WinXFrac, n.frac);
  }
}

// With no room to move, the limit is 0 and a place is still drawn, from one value. Leaving out
// that draw would shift all the speed draws after it.
TEST(Motion, FrameAsLargeAsTheScreenStaysAtZero) {
  const MotionBounds bounds{400, 300, 400, 300};
  ScriptedRandom random;
  random.Then(513, 256).Then(513, 256).Then(3, 1).Then(9, 4);
  random.Then(1, 0).Then(1, 0);  // the only places there are
  random.Then(161, 160).Then(2, 1).Then(161, 160).Then(2, 0);
  MotionState state;
  InitMotion(state, bounds, random);
  EXPECT_EQ(random.Left(), 0u);
  EXPECT_EQ(state.WinX, 0);
  EXPECT_EQ(state.WinY, 0);
  // ASSERT, because the frame that follows depends on these speeds: 180 hundredths are one whole
  // pixel, enough to pass the edge on both axes at once.
  ASSERT_EQ(state.WinXSpeed, 180);
  ASSERT_EQ(state.WinYSpeed, -180);

  // One pixel right and one up: both taken back with speeds the other way.
  ScriptedRandom advance;
  NoHits(advance).Then(161, 0).Then(161, 1);
  AdvanceMotion(state, bounds, advance);
  EXPECT_EQ(advance.Left(), 0u);
  EXPECT_EQ(state.WinX, 0);
  EXPECT_EQ(state.WinY, 0);
  EXPECT_EQ(state.WinXSpeed, -20);
  EXPECT_EQ(state.WinYSpeed, 21);
  // The 80 hundredths beyond the whole pixel outlast the bounce, although the speed now points the
  // other way.
  EXPECT_EQ(state.WinXFrac, 80);
  EXPECT_EQ(state.WinYFrac, -80);
}

// Here the screen less the frame is negative, -80 and -100, so no place can be drawn. InitMotion
// then makes eight draws instead of ten and sets the place to 0.
TEST(Motion, ScreenSmallerThanTheFrameDrawsNoPlaceAndStaysAtZero) {
  const MotionBounds bounds{320, 200, 400, 300};
  ScriptedRandom random;
  random.Then(513, 0).Then(513, 0).Then(3, 0).Then(9, 0);
  random.Then(161, 160).Then(2, 1).Then(161, 0).Then(2, 0);  // no place drawn
  MotionState state;
  InitMotion(state, bounds, random);
  EXPECT_EQ(random.Left(), 0u);
  EXPECT_EQ(state.WinX, 0);
  EXPECT_EQ(state.WinY, 0);

  // Narrower only: the other axis still draws its place.
  ScriptedRandom narrow;
  // The height has 468 - 300 = 168 as its last place, hence a draw from 169 values, while the
  // width of 320 under a frame of 400 draws none.
  narrow.Then(513, 0).Then(513, 0).Then(3, 0).Then(9, 0).Then(169, 168);
  narrow.Then(161, 0).Then(2, 0).Then(161, 0).Then(2, 0);
  MotionState narrowState;
  InitMotion(narrowState, {320, 468, 400, 300}, narrow);
  EXPECT_EQ(narrow.Left(), 0u);
  EXPECT_EQ(narrowState.WinX, 0);
  EXPECT_EQ(narrowState.WinY, 168);

  // Moving right by 1.8 pixels a frame, the frame is put back at 0 each time.
  ScriptedRandom advance;
  // Only the horizontal bounce is scripted: the vertical speed is -20, which changes the remainder
  // but does not make a whole pixel in one frame.
  NoHits(advance).Then(161, 160);
  AdvanceMotion(state, bounds, advance);
  EXPECT_EQ(advance.Left(), 0u);
  EXPECT_EQ(state.WinX, 0);
  EXPECT_EQ(state.WinXSpeed, -180);
}

TEST(Motion, LongRunsKeepEveryFieldInRange) {
  const MotionBounds boundsList[] = {
      {1024, 768, 400, 300}, {640, 480, 640, 480}, {800, 600, 160, 120}, {320, 200, 400, 300}, {401, 301, 400, 300},
  };
  for (const MotionBounds& bounds : boundsList) {
    // The seed is worked out from the bounds, so each pair of sizes gets a run that can be
    // repeated exactly when a frame fails.
    LcgRandom random(bounds.screenWidth * 7u + bounds.frameHeight);
    MotionState state;
    InitMotion(state, bounds, random);
    // The same limit the motion has to keep, and 0 where the screen is no larger than the frame.
    // The bounds of 401x301 leave a limit of 1, less than the two pixels a fast frame can move at
    // once.
    const int32_t limitX = bounds.screenWidth > bounds.frameWidth ? bounds.screenWidth - bounds.frameWidth : 0;
    const int32_t limitY = bounds.screenHeight > bounds.frameHeight ? bounds.screenHeight - bounds.frameHeight : 0;
    for (int frame = 0; frame < 20000; ++frame) {
      AdvanceMotion(state, bounds, random);
      ASSERT_TRUE(0 <= state.WinX && state.WinX <= limitX) << frame << ": WinX " << state.WinX;
      ASSERT_TRUE(0 <= state.WinY && state.WinY <= limitY) << frame << ": WinY " << state.WinY;
      ASSERT_TRUE(1 <= state.Zoom && state.Zoom <= 127) << frame;
      ASSERT_TRUE(0 <= state.Angle && state.Angle <= 255) << frame;
      // Whole pixels are taken out of the remainder every frame, so it stays below 100 either way,
      // also across a bounce.
      ASSERT_TRUE(-99 <= state.WinXFrac && state.WinXFrac <= 99) << frame;
      ASSERT_TRUE(-99 <= state.WinYFrac && state.WinYFrac <= 99) << frame;
      ASSERT_TRUE(20 <= std::abs(state.WinXSpeed) && std::abs(state.WinXSpeed) <= 180) << frame;
      ASSERT_TRUE(20 <= std::abs(state.WinYSpeed) && std::abs(state.WinYSpeed) <= 180) << frame;
    }
  }
}

// The windowed frame never moves more than two pixels a frame on either
// axis, bounces included, at every frame width over screens of several
// sizes (a screen no larger than the frame too): the frame's own two-pixel
// black border then covers every pixel the last frame showed and this one
// does not, which the windowed display relies on.
TEST(Motion, WindowedFrameMovesAtMostTwoPixelsAFrame) {
  // The widths come from the settings table, so a change to their range or step is covered here
  // without touching the test.
  const StoredValue& width = kStoredValues[kWidth];
  const struct {
    int32_t width, height;
  } screens[] = {{640, 480}, {800, 600}, {1024, 768}, {1920, 1080}, {3840, 2160}, {700, 300}};
  for (int32_t position = 0; position <= width.MaxPosition(); ++position) {
    const int32_t frameWidth = width.FromPosition(position);
    for (const auto& screen : screens) {
      for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(::testing::Message()
                     << "frame " << frameWidth << " on " << screen.width << "x" << screen.height << " seed " << seed);
        const MotionBounds bounds{screen.width, screen.height, frameWidth, HeightForWidth(frameWidth)};
        SeededRandom random(seed);
        MotionState state;
        InitMotion(state, bounds, random);
        for (int frame = 0; frame < 3000; ++frame) {
          const int32_t x = state.WinX;
          const int32_t y = state.WinY;
          AdvanceMotion(state, bounds, random);
          // The largest sum is 99 + 180 = 279, two pixels and a remainder. A bounce puts the frame
          // back on the edge it was about to pass, which only shortens the move. A higher top
          // speed, from 201 on, could reach 300 and break the bound.
          ASSERT_LE(std::abs(state.WinX - x), 2) << "frame " << frame;
          ASSERT_LE(std::abs(state.WinY - y), 2) << "frame " << frame;
        }
      }
    }
  }
}

}  // namespace
}  // namespace rollimar
