#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace talomir::bench {

// Adds --benchmark_enable_random_interleaving=true unless the caller chose: the
// repetitions of the two sides of a ratio then alternate, so drift of the shared
// machine falls on both alike. Call before benchmark::Initialize.
void interleaveByDefault(int& argc, char**& argv);
// Messages of the program go to standard error, answered with their default
// button, so a run never waits on a window.
void printMessages();

// Prints the runs as usual and keeps the time per iteration of every repetition,
// by "function/args" ("BM_Open/1000"), to print ratios from the same figures: the
// CPU column, or the Time column for benchmarks timed by the clock (UseRealTime,
// UseManualTime).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  // "text: r1 r2 r3 ... median m (aim <= aim)": repetition i of `a` over repetition
  // i of `b`. Returns the median (0 when either side did not run).
  // An aim of 0 prints the ratio for information only.
  double ratio(const std::string& a, const std::string& b, const char* text, double aim) const;
  // (a / b) / (c / d), per repetition: how much more `a` grows over `b` than `c`
  // does over `d` (the program's growth against plain SQL's own on the same rows).
  double growth(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                const char* text, double aim) const;
  const std::vector<double>* times(const std::string& name) const;
  // How benchmark `name` reads its rows (queryPlan): printed under every ratio
  // that has it as its baseline. Each statement is kept once.
  void plan(const std::string& name, const std::string& text);

 private:
  std::map<std::string, std::vector<double>> seconds_;
  std::map<std::string, std::vector<std::string>> plans_;
};

}  // namespace talomir::bench
