/*
 * Collects the time of each benchmark repetition and turns pairs of benchmarks into ratios.
 * ReportRuns files the times under the benchmark's name as runs are reported, and plan adds query
 * plans under the same names, so ratio and growth have to be called after the runs they compare.
 * They return 0 and print nothing when a side has no times.
 */
#include "support/Ratios.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/runtime/Message.h"

namespace talomir::bench {

void interleaveByDefault(int& argc, char**& argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strstr(argv[i], "random_interleaving")) return;
  // The new argument list is static because argv still points into it after this returns. The
  // closing null is not counted in argc.
  static std::vector<char*> args;
  static char flag[] = "--benchmark_enable_random_interleaving=true";
  args.assign(argv, argv + argc);
  args.push_back(flag);
  args.push_back(nullptr);
  argc += 1;
  argv = args.data();
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& r : runs) {
    // Aggregate rows such as mean and median are skipped, so only real repetitions are stored.
    if (r.run_type != Run::RT_Iteration || r.iterations <= 0 || r.error_occurred) continue;
    std::string name = r.run_name.function_name;
    if (!r.run_name.args.empty()) name += '/' + r.run_name.args;
    // Processor time unless the benchmark asked for the clock (manual or real time):
    // on a shared machine the clock also counts the time spent waiting for a core.
    seconds_[name].push_back(r.run_name.time_type.empty() ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime());
  }
}

const std::vector<double>* RatioReporter::times(const std::string& name) const {
  auto it = seconds_.find(name);
  return it == seconds_.end() ? nullptr : &it->second;
}

double RatioReporter::ratio(const std::string& a, const std::string& b, const char* text, double aim) const {
  return growth(a, b, {}, {}, text, aim);
}

double RatioReporter::growth(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                             const char* text, double aim) const {
  const std::vector<double>*x = times(a), *y = times(b);
  if (!x || !y || x->empty() || y->empty()) return 0;
  // An empty c selects the plain ratio; otherwise both c and d must have run.
  const std::vector<double>*u = c.empty() ? nullptr : times(c), *v = c.empty() ? nullptr : times(d);
  if (!c.empty() && (!u || !v)) return 0;
  size_t n = std::min(x->size(), y->size());
  if (u) n = std::min({n, u->size(), v->size()});
  std::vector<double> r;
  for (size_t i = 0; i < n; ++i) {
    if ((*y)[i] <= 0) continue;
    // Times are in each benchmark's own time unit, so both sides of a ratio must use the same one.
    double q = (*x)[i] / (*y)[i];
    if (u) {
      if ((*u)[i] <= 0 || (*v)[i] <= 0) continue;
      // With times 8, 2, 6 and 3 this is 4 over 2: `a` grew twice as much.
      q /= (*u)[i] / (*v)[i];
    }
    r.push_back(q);
  }
  if (r.empty()) return 0;
  std::printf("%-58s", text);
  for (double v : r) std::printf(" %6.2f", v);
  std::vector<double> sorted = r;
  std::sort(sorted.begin(), sorted.end());
  // An even count takes the upper middle value: of 1.0, 1.2, 1.4 and 2.0 it is 1.4.
  const double median = sorted[sorted.size() / 2];
  if (aim > 0) std::printf("   mediana %.2f (objetivo <= %.1f)%s\n", median, aim, median > aim ? "  NO CUMPLE" : "");
  else std::printf("   mediana %.2f (informativo)\n", median);
  // The measured side's own plan too, where one was taken (once, under its ratio).
  for (const std::string* base : {&a, &b, &d}) {
    if (base == &a && !c.empty()) continue;
    auto it = plans_.find(*base);
    if (it == plans_.end()) continue;
    for (const std::string& p : it->second) std::printf("    plan de %s: %s\n", base->c_str(), p.c_str());
  }
  return median;
}

void RatioReporter::plan(const std::string& name, const std::string& text) {
  std::vector<std::string>& p = plans_[name];
  if (std::find(p.begin(), p.end(), text) == p.end()) p.push_back(text);
}

void printMessages() {
  setMessageHandler([](const QString& text, const QString& caption, const QString&, const QString& buttons,
                       long def) -> long {
    std::fprintf(stderr, "mensaje: %s: %s\n", qPrintable(caption), qPrintable(text));
    return defaultAnswer(buttons, def);
  });
}

}  // namespace talomir::bench
