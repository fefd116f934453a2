// Shared plumbing of the benchmark program: benchmarks are registered in
// groups of variants doing the same work, so that the summary at the end can
// set each variant's median against the group's first one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace rollimar::bench {

// How a group's medians are shown: per pixel of the work, or per call.
enum class Unit { NanosecondsPerPixel, MicrosecondsPerCall };

// Which way a ratio target points: a speed-up of at least the bound
// (versus / variant), or a cost of at most the bound (variant / versus).
enum class Ratio { AtLeast, AtMost };

struct Target {
  std::string variant;  // the variant the target is about
  std::string versus;   // empty: a bound on its own figure; else a ratio to this variant
  double bound;         // at most this figure, or the ratio's bound
  Ratio ratio = Ratio::AtLeast;
};

// Registers the benchmark "<group>/<variant>". The first variant of a group is
// the one the others are compared with.
void AddVariant(const std::string& group, const std::string& variant, double pixels, Unit unit,
                std::function<void(benchmark::State&)> body);
void AddTarget(const std::string& group, const Target& target);

void RegisterRenderBenchmarks();
void RegisterTextureBenchmarks();
void RegisterEnlargeBenchmarks();

// Prints the medians of every group, the ratios to each group's first
// variant and whether the targets were met.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;
};

}  // namespace rollimar::bench
