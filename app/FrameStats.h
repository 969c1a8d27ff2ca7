#pragma once
// Frame figures of a run, from the wall clock: how long after the process started the first
// frame was done (shown, in a window), each frame's length (from the end of the one before),
// and the draw calls each frame made. `stepfight --stats` prints them at exit as one JSON line
// on standard output:
//   {"event":"stats","mode":"window","frames":600,"seconds":10.2,"fps":58.8,
//    "frameMs":{"p50":16.7,"p90":17.9,"p99":24.1,"max":61.0},"drawCallsPerFrame":14.2,
//    "firstFrameSeconds":0.41}
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace stepfight {

// Wall seconds since this process started (from the system's record of its start, so the
// program's loading counts too).
double SecondsSinceProcessStart();

// The `q` quantile (0 to 1) of `values`, interpolated between neighbours; 0 for none.
double Quantile(std::vector<double> values, double q);

class FrameStats {
 public:
  // One frame is done (drawn and shown, in a window) with `drawCalls` draw calls.
  void Tick(int drawCalls = 0);
  int Frames() const { return static_cast<int>(frameSeconds_.size()); }
  // Seconds after the process started that the first frame was done; 0 before it.
  double FirstFrameSeconds() const { return firstFrame_; }
  // The `q` quantile (0 to 1) of the frame lengths in milliseconds; 0 without frames.
  double FrameMs(double q) const;
  // Frames per second of wall time from the end of the first frame to the end of the last.
  double Fps() const;
  // The line described above; `mode` is "window" or "headless".
  std::string JsonLine(std::string_view mode) const;

 private:
  using Clock = std::chrono::steady_clock;
  std::vector<double> frameSeconds_;  // the first frame's length counts from the process start
  long long drawCalls_ = 0;
  double firstFrame_ = 0.0;
  Clock::time_point last_{};
  Clock::time_point first_{};
};

}  // namespace stepfight
