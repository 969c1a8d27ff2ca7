#include "app/FrameStats.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>


namespace stepfight {

namespace {

// The steady clock's reading when this object file's statics were made: the fallback start.
const std::chrono::steady_clock::time_point kLoaded = std::chrono::steady_clock::now();

// Seconds since boot at which the process started, from /proc/self/stat; negative if unknown.
double StartedAfterBoot() {
  std::ifstream in("/proc/self/stat");
  std::string stat;
  if (!std::getline(in, stat)) return -1.0;
  // The command name (field 2) may hold spaces; the fields after its closing parenthesis are
  // plain. The start time is field 22, in clock ticks.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1.0;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i < 22 && rest >> field; ++i) {
  }
  unsigned long long ticks = 0;
  if (!(rest >> ticks)) return -1.0;
  const long hz = sysconf(_SC_CLK_TCK);
  return hz > 0 ? static_cast<double>(ticks) / static_cast<double>(hz) : -1.0;
}

}  // namespace

double SecondsSinceProcessStart() {
  static const double started = StartedAfterBoot();
  timespec now{};
  if (started >= 0.0 && clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
    const double since = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - started;
    if (since >= 0.0) return since;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - kLoaded).count();
}

void FrameStats::Tick(int drawCalls) {
  const Clock::time_point now = Clock::now();
  if (frameSeconds_.empty()) {
    firstFrame_ = SecondsSinceProcessStart();
    first_ = now;
    frameSeconds_.push_back(firstFrame_);
  } else {
    frameSeconds_.push_back(std::chrono::duration<double>(now - last_).count());
  }
  last_ = now;
  drawCalls_ += drawCalls;
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const double at = std::clamp(q, 0.0, 1.0) * static_cast<double>(v.size() - 1);
  const std::size_t lo = static_cast<std::size_t>(std::floor(at));
  const std::size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

double FrameStats::FrameMs(double q) const {
  // The first frame's length is the start-up; the figures are about the frames after it.
  if (frameSeconds_.size() < 2) return 0.0;
  return Quantile(std::vector<double>(frameSeconds_.begin() + 1, frameSeconds_.end()), q) * 1000.0;
}

double FrameStats::Fps() const {
  if (frameSeconds_.size() < 2) return 0.0;
  const double wall = std::chrono::duration<double>(last_ - first_).count();
  return wall > 0.0 ? static_cast<double>(frameSeconds_.size() - 1) / wall : 0.0;
}

std::string FrameStats::JsonLine(std::string_view mode) const {
  const double seconds = frameSeconds_.empty() ? 0.0 : std::chrono::duration<double>(last_ - first_).count();
  const double calls = Frames() ? static_cast<double>(drawCalls_) / Frames() : 0.0;
  // Fixed decimals: the figures are measurements, not exact binary fractions.
  char line[512];
  std::snprintf(line, sizeof line,
                "{\"event\":\"stats\",\"mode\":\"%s\",\"frames\":%d,\"seconds\":%.3f,\"fps\":%.1f,"
                "\"frameMs\":{\"p50\":%.2f,\"p90\":%.2f,\"p99\":%.2f,\"max\":%.2f},"
                "\"drawCallsPerFrame\":%.1f,\"firstFrameSeconds\":%.3f}",
                std::string(mode).c_str(), Frames(), seconds, Fps(), FrameMs(0.5), FrameMs(0.9), FrameMs(0.99),
                FrameMs(1.0), calls, firstFrame_);
  return line;
}

}  // namespace stepfight
