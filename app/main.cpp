// Program entry: command-line flags, then the front end.
#include <CLI/CLI.hpp>

#include <iostream>

#include "engine/core/Log.h"
#include "engine/store/Prefs.h"

int main(int argc, char** argv) {
  CLI::App cli{"Stepfight"};
  std::string prefsFile;
  cli.add_option("--prefs", prefsFile, "preference store file (default: the user's data folder, or $SF_PREFS)");
  CLI11_PARSE(cli, argc, argv);

  if (!prefsFile.empty()) engine::Prefs::Open(prefsFile);
  int runs = engine::Prefs::GetInt("demo_runs", 0) + 1;
  engine::Prefs::SetInt("demo_runs", runs);
  engine::log::Info("Stepfight engine demo: run " + std::to_string(runs) + ", store " +
                    engine::Prefs::Store().File().string());
  return 0;
}
