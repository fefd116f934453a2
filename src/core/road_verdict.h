// The road trial's verdict as it is kept between runs: under a name for the
// graphics adapter, its driver and the monitors' layout, so that a start on
// the same ones takes the kept road without measuring, and a new adapter,
// driver or layout measures again; its value is the shell's word for the road.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "geometry.h"
#include "road_trial.h"

namespace rollimar {

struct AdapterIdentity {
  std::string name;           // as the system describes it
  std::string device;         // the hardware's identifier
  std::string driverVersion;  // empty where the system tells none
};

// "name / device / driver / WxH+X+Y,WxH+X+Y": one name per adapter, driver
// and layout, readable in a registry editor.
std::string RoadVerdictName(const AdapterIdentity& adapter, std::span<const MonitorRect> monitors);

// The shell's words for the two roads, as the trial's verdict is kept.
struct RoadWords {
  std::string_view own;
  std::string_view delegated;
};
std::string_view RoadVerdictText(Road road, const RoadWords& words);
// Nothing for a text that names no road (a damaged or foreign value).
std::optional<Road> RoadFromVerdictText(std::string_view text, const RoadWords& words);

}  // namespace rollimar
