// The kept verdict's name and value texts.
#include "road_verdict.h"

namespace rollimar {

// Monitors are joined in the order given, so the same layout listed in another order makes a
// different name. A 1920x1080 monitor directly left of the origin gives "1920x1080+-1920+0", and
// an empty list leaves the name ending in " /".
std::string RoadVerdictName(const AdapterIdentity& adapter, std::span<const MonitorRect> monitors) {
  std::string name;
  name.append(adapter.name).append(" / ").append(adapter.device).append(" / ").append(adapter.driverVersion);
  name.append(" /");
  bool first = true;
  for (const MonitorRect& monitor : monitors) {
    name.append(first ? " " : ",").append(std::to_string(monitor.width)).append("x");
    name.append(std::to_string(monitor.height)).append("+").append(std::to_string(monitor.left));
    name.append("+").append(std::to_string(monitor.top));
    first = false;
  }
  return name;
}

std::string_view RoadVerdictText(Road road, const RoadWords& words) {
  return road == Road::Own ? words.own : words.delegated;
}

// The match is exact, case included; if both words were equal, the text would read as Own.
std::optional<Road> RoadFromVerdictText(std::string_view text, const RoadWords& words) {
  if (text == words.own) return Road::Own;
  if (text == words.delegated) return Road::Delegated;
  return std::nullopt;
}

}  // namespace rollimar
