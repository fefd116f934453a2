// The Windows-side tests' entry: the tests, or the Direct3D host of a saver
// under test. A saver starts its host from the program it runs in, which
// here is this one, with the host switch first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d3d_host.h"
#include "run_environment.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == rollimar::kD3DHostSwitch) {
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    return rollimar::RunD3DHost(arguments, rollimar::ReadRunEnvironment());
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
