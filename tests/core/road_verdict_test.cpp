// The kept verdict: one name per adapter, driver and layout, and the road
// texts read back, a foreign text naming none.
#include "road_verdict.h"

#include <gtest/gtest.h>

#include <vector>

namespace rollimar {
namespace {

// The foreign texts below are foreign only relative to this pair, which both writes and reads the
// verdicts.
constexpr RoadWords kWords{"gdi", "direct3d"};

TEST(RoadVerdictTest, NameTellsAdaptersDriversAndLayoutsApart) {
  const AdapterIdentity adapter{"GeForce", "PCI\\VEN_10DE&DEV_06CD", "31.0.15.1"};
  const std::vector<MonitorRect> two{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  const std::string name = RoadVerdictName(adapter, two);
  // Each monitor reads width x height + left + top, in list order: {1920, 0, 1280, 1024} gives
  // 1280x1024+1920+0.
  EXPECT_EQ(name, "GeForce / PCI\\VEN_10DE&DEV_06CD / 31.0.15.1 / 1920x1080+0+0,1280x1024+1920+0");
  // Sizes stay the same; only the second monitor's left goes from 1920 to -1280, so position alone
  // must change the name.
  const std::vector<MonitorRect> moved{{0, 0, 1920, 1080}, {-1280, 0, 1280, 1024}};
  EXPECT_NE(RoadVerdictName(adapter, moved), name);
  EXPECT_NE(RoadVerdictName({"GeForce", "PCI\\VEN_10DE&DEV_06CD", "31.0.15.2"}, two), name);
  EXPECT_NE(RoadVerdictName({"Radeon", "PCI\\VEN_1002&DEV_73BF", "31.0.15.1"}, two), name);
}

TEST(RoadVerdictTest, TextsNameTheRoadsAndNothingElse) {
  for (const Road road : {Road::Own, Road::Delegated}) {
    EXPECT_EQ(RoadFromVerdictText(RoadVerdictText(road, kWords), kWords), road);
  }
  // Matching is exact: unlike the environment's words, "GDI" in capitals names no road, nor does a
  // trailing space pass.
  for (const char* foreign : {"", "GDI", "auto", "direct3d "}) {
    EXPECT_EQ(RoadFromVerdictText(foreign, kWords), std::nullopt) << foreign;
  }
}

}  // namespace
}  // namespace rollimar
