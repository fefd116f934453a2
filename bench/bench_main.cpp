// The benchmark program: renderer and texture builds side by side with their
// references, repetitions interleaved at random so that the ratios hold on a
// busy machine, and a summary of medians and ratios at the end.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "cpu_features.h"

namespace rollimar::bench {

namespace {

struct Variant {
  std::string name;
  double pixels;
  double median = -1;  // seconds per iteration; negative while not run
};

struct Group {
  std::string name;
  Unit unit;
  std::vector<Variant> variants;
  std::vector<Target> targets;
};

// Groups stay in the order they were first registered, which is also the order of the summary.
// Adding a group may move the vector's storage, so a reference into it is good only until the next
// new group.
std::vector<Group>& Groups() {
  static std::vector<Group> groups;
  return groups;
}

// The unit counts only when the name is new; a later call with another unit gets the group as it
// was first made.
Group& FindGroup(const std::string& name, Unit unit) {
  for (Group& group : Groups()) {
    if (group.name == name) return group;
  }
  Groups().push_back(Group{name, unit, {}, {}});
  return Groups().back();
}

Variant* FindVariant(Group& group, const std::string& name) {
  for (Variant& variant : group.variants) {
    if (variant.name == name) return &variant;
  }
  return nullptr;
}

// The figure a group shows for a variant: ns per pixel or us per call.
double Figure(const Group& group, const Variant& variant) {
  // The median is in seconds per iteration. With 640x480 = 307200 pixels, 0.0001536 s gives 153600
  // / 307200 = 0.5 ns per pixel; in a per-call group the same median shows as 153.6 us and the
  // pixel count plays no part.
  return group.unit == Unit::NanosecondsPerPixel ? variant.median * 1e9 / variant.pixels : variant.median * 1e6;
}

const char* UnitName(Unit unit) { return unit == Unit::NanosecondsPerPixel ? "ns/pixel" : "us/call"; }

}  // namespace

void AddVariant(const std::string& group, const std::string& variant, double pixels, Unit unit,
                std::function<void(benchmark::State&)> body) {
  // The group and variant names are joined with a slash here and split again in ReportRuns, so the
  // variant name itself must hold no slash.
  FindGroup(group, unit).variants.push_back(Variant{variant, pixels});
  benchmark::RegisterBenchmark((group + "/" + variant).c_str(), std::move(body));
}

// A target for a group that has no variant yet is dropped silently, so AddVariant has to come
// first.
void AddTarget(const std::string& group, const Target& target) {
  for (Group& known : Groups()) {
    if (known.name == group) known.targets.push_back(target);
  }
}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // Medians exist only as aggregates over repetitions, so a run with a single repetition leaves
    // every figure unset and the summary without numbers.
    if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
    const std::string& full = run.run_name.function_name;
    // The last slash is the divider because group names contain slashes:
    // "average/800x600/portable" gives group "average/800x600" and variant "portable".
    const std::size_t slash = full.rfind('/');
    for (Group& group : Groups()) {
      if (group.name != full.substr(0, slash)) continue;
      if (Variant* variant = FindVariant(group, full.substr(slash + 1))) {
        // The adjusted time is already scaled to the run's display unit; dividing by the
        // multiplier brings it back to seconds. A run shown as 250 us becomes 250 / 1e6 = 0.00025.
        variant->median = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
  }
  ConsoleReporter::ReportRuns(runs);
}

void SummaryReporter::Finalize() {
  ConsoleReporter::Finalize();
  std::printf("\nsummary: medians of the repetitions (CPU time); AVX2 paths %s\n", UseAvx2() ? "in use" : "not in use");
  for (const Group& group : Groups()) {
    // Without a median for the first variant there is nothing to divide by, as when a filter left
    // it out, so the whole group is skipped here. Its targets are still judged below from their
    // own two variants.
    if (group.variants.empty() || group.variants.front().median < 0) continue;
    const Variant& base = group.variants.front();
    std::printf("%-36s %s", group.name.c_str(), UnitName(group.unit));
    for (const Variant& variant : group.variants) {
      if (variant.median >= 0) std::printf("  %s %.3f", variant.name.c_str(), Figure(group, variant));
    }
    std::printf("\n");
    for (const Variant& variant : group.variants) {
      if (&variant == &base || variant.median < 0) continue;
      std::printf("ratio %s: %s / %s = %.2f\n", group.name.c_str(), variant.name.c_str(), base.name.c_str(),
                  variant.median / base.median);
    }
  }
  std::printf("\ntargets:\n");
  for (Group& group : Groups()) {
    for (const Target& target : group.targets) {
      const Variant* subject = FindVariant(group, target.variant);
      if (subject == nullptr || subject->median < 0) continue;
      // With no variant to compare against, the bound is an absolute figure in the group's own
      // unit.
      if (target.versus.empty()) {
        const double figure = Figure(group, *subject);
        std::printf("target %s %s: %.3f %s, at most %.3f: %s\n", group.name.c_str(), subject->name.c_str(), figure,
                    UnitName(group.unit), target.bound, figure <= target.bound ? "met" : "MISSED");
        continue;
      }
      const Variant* other = FindVariant(group, target.versus);
      if (other == nullptr || other->median < 0) continue;
      if (target.ratio == Ratio::AtMost) {
        // The unrounded ratio is what is judged: 1.504 prints as 1.50 and still misses a bound of
        // 1.5. A miss is only printed; the exit code stays 0.
        const double ratio = subject->median / other->median;
        std::printf("target %s: %s / %s = %.2f, at most %.1f: %s\n", group.name.c_str(), subject->name.c_str(),
                    other->name.c_str(), ratio, target.bound, ratio <= target.bound ? "met" : "MISSED");
        continue;
      }
      // The division is turned round for a speed-up: 30 ms for the other variant against 2 ms for
      // the subject gives 15.00.
      const double ratio = other->median / subject->median;
      std::printf("target %s: %s / %s = %.2f, at least %.1f: %s\n", group.name.c_str(), other->name.c_str(),
                  subject->name.c_str(), ratio, target.bound, ratio >= target.bound ? "met" : "MISSED");
    }
  }
}

}  // namespace rollimar::bench

// Defaults that suit a shared, noisy machine; flags given on the command line
// come later and win.
int main(int argc, char** argv) {
  std::vector<std::string> defaults = {"--benchmark_repetitions=15", "--benchmark_min_time=0.05",
                                       "--benchmark_enable_random_interleaving=true",
                                       "--benchmark_display_aggregates_only=true"};
  std::vector<char*> arguments = {argv[0]};
  // Only pointers into the strings are stored, so the defaults must stay alive and unchanged while
  // the arguments are in use.
  for (std::string& flag : defaults) arguments.push_back(flag.data());
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  // Taken before the closing null pointer is added, so that the count leaves it out, as argc does.
  int count = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);

  rollimar::bench::RegisterRenderBenchmarks();
  rollimar::bench::RegisterTextureBenchmarks();
  rollimar::bench::RegisterEnlargeBenchmarks();
  // Initialize removes the flags it knows and lowers the count; whatever is left over is reported
  // as unrecognized and ends the program.
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
  rollimar::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
