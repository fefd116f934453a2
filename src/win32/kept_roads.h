// KeptRoads: the road trial's verdicts kept between runs, in the key "Roads"
// of the settings' section (values named by RoadVerdictName, REG_SZ "gdi" or
// "direct3d"); and the adapter that shows the primary monitor, which names
// them with its driver and the monitors.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "handles.h"
#include "road_trial.h"
#include "road_verdict.h"

namespace rollimar {

// The adapter of the primary display (EnumDisplayDevicesW), with the driver
// version its registry key holds (empty where there is none).
AdapterIdentity PrimaryAdapter();

class KeptRoads {
 public:
  // HKEY_CURRENT_USER\Software\tolm\ROLLIMAR Saver\Roads.
  KeptRoads();
  // Another root and key (relative to the root, UTF-8), for tests.
  KeptRoads(HKEY root, std::string_view key);

  // Nothing where no verdict, or a foreign value, is kept under `name`.
  std::optional<Road> Find(const std::string& name) const;
  // False where it cannot be kept: the next run measures again.
  bool Keep(const std::string& name, Road road) const;

 private:
  HKEY root_;
  std::wstring key_;
};

}  // namespace rollimar
