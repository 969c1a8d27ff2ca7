#pragma once
// Plays a replay file: the recorded frames with their time steps and events, on the asset
// digest, preferences and seed the header names, the state checked against the recording at
// every frame and every recorded game second. Prints the session's JSON lines (screen
// transitions, runs) and then one line
//   {"event":"replay","result":"match"|"diverged","frame":N,"digest":"…"}
// Exit codes: 0 match, 3 diverged, 2 a file that cannot be played (one line on stderr).
#include <iosfwd>
#include <string>

namespace stepfight::replay {

struct PlaybackOptions {
  std::string file;
  bool window = false;       // draw it in a window, at the recorded pace
  float speed = 1.f;         // with window: pace multiplier
  int until = 0;             // more than 0: stop after this frame
  std::string screenshot;    // save the last played frame (in a hidden window unless `window`)
  bool allowTruncated = false;
};

int RunReplay(const PlaybackOptions& options, std::ostream& out);

}  // namespace stepfight::replay
