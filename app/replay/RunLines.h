#pragma once
// The JSON lines a headless session prints, read off the game as it plays: one per screen
// transition and one per finished run (see Autoplay.h), whoever presses the buttons.
#include <iosfwd>
#include <string>

#include "app/autoplay/Autoplay.h"

namespace stepfight::replay {

class RunLines {
 public:
  // Starts the first run's figures from the game as it stands now.
  RunLines(GameHost& host, std::ostream& out);
  // After each frame: a line for a new front screen, and for a run that reached its settlement.
  void AfterStep();

 private:
  void StartRun();
  GameHost& _host;
  std::ostream& _out;
  std::string _front;
  RunSummary _run;
  double _start = 0.0;
  int _runs = 0;
};

}  // namespace stepfight::replay
