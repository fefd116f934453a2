// The saver's run environment: each variable's words, and that nothing given
// means a normal run.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "run_environment.h"

namespace rollimar {
namespace {

// Feeds RunEnvironmentFrom from a map, so the process's real environment plays no part. A name
// that is not in the map gives nullptr, as an unset variable would, while a name mapped to ""
// gives a pointer to an empty string. The pointers lead into the map's own strings, which live
// until the end of the full expression that calls From.
RunEnvironment From(const std::map<std::string, std::string>& variables) {
  return RunEnvironmentFrom([&](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  });
}

TEST(RunEnvironment, NothingGivenIsANormalRun) {
  const RunEnvironment environment = From({});
  EXPECT_EQ(environment.road, RoadChoice::Auto);
  EXPECT_FALSE(environment.failure.atCreation);
  EXPECT_EQ(environment.failure.atPresent, 0u);
  EXPECT_EQ(environment.stillAfter, 0u);
  EXPECT_FALSE(environment.portablePixels);
}

TEST(RunEnvironment, RoadsStillFramesAndPortablePixels) {
  EXPECT_EQ(From({{"ROLLIMAR_PRESENTER", "GDI"}}).road, RoadChoice::Own);
  EXPECT_EQ(From({{"ROLLIMAR_PRESENTER", "direct3d"}}).road, RoadChoice::Delegated);
  // An unknown word falls back to Auto, the same as no word at all.
  EXPECT_EQ(From({{"ROLLIMAR_PRESENTER", "server"}}).road, RoadChoice::Auto);
  EXPECT_EQ(From({{"ROLLIMAR_STILL_AFTER", "25"}}).stillAfter, 25u);
  // A negative count is read as 0, the value of an unset variable, and does not wrap to a huge
  // unsigned one.
  EXPECT_EQ(From({{"ROLLIMAR_STILL_AFTER", "-2"}}).stillAfter, 0u);
  EXPECT_TRUE(From({{"ROLLIMAR_DISABLE_AVX2", "1"}}).portablePixels);
  EXPECT_FALSE(From({{"ROLLIMAR_DISABLE_AVX2", "yes"}}).portablePixels);
}

// The number after "present:" counts only if all of it is digits and it fits 32 bits: "12x" and
// 99999999999 (above 4294967295) both give 0, which is also the value when no failure is asked
// for.
TEST(RunEnvironment, InjectedFailureWords) {
  const struct {
    const char* value;
    bool atCreation;
    uint32_t atPresent;
  } cases[] = {
      {"", false, 0},
      {"create", true, 0},
      {"present:1", false, 1},
      {"present:120", false, 120},
      {"present:0", false, 0},
      {"present:", false, 0},
      {"present:-3", false, 0},
      {"present:12x", false, 0},
      {"present:99999999999", false, 0},
      {"Create", false, 0},
  };
  for (const auto& c : cases) {
    const InjectedFailure failure = From({{"ROLLIMAR_PRESENTER_FAILURE", c.value}}).failure;
    EXPECT_EQ(failure.atCreation, c.atCreation) << c.value;
    EXPECT_EQ(failure.atPresent, c.atPresent) << c.value;
  }
}

}  // namespace
}  // namespace rollimar
