#pragma once
// What every git benchmark prints: our time beside the single git command a user would run for
// the same answer, their ratio, the peak memory of this process over the case, and the goal.

#include <cstdio>
#include <fstream>
#include <string>

namespace ulvo_bench {

// Starts a new peak: the kernel forgets the highest resident size so far.
inline void reset_peak_memory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// The highest resident size of this process since the last reset, in MiB.
inline double peak_memory_mib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// The resident size now, in MiB: the base that a case's peak is read against.
inline double resident_memory_mib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

inline void report_ratio(const char* what, double ours_ms, double git_ms, double peak_mib, const char* goal) {
  std::printf("%-40s ours %9.1f ms   git %9.1f ms   ratio %6.3f   peak %7.1f MiB   goal: %s\n", what, ours_ms,
              git_ms, ours_ms / git_ms, peak_mib, goal);
}

}  // namespace ulvo_bench
