#pragma once
// `stepfight account …`: drives the SDK's account manager against a configured account
// server and prints every callback as one JSON line on standard output (log lines go to
// standard error). Without a command, or after one that sent a code, it reads further
// commands from standard input, one per line, so a code shown by the server can be entered.
#include <string>
#include <vector>

namespace stepfight {

struct AccountConsoleOptions {
  // Base address of the account server ("https://127.0.0.1:8443/ums/"); empty: the
  // configuration asset's.
  std::string server;
  // Certificate authorities to trust (the dev server's ca.pem); empty: the configuration's.
  std::string caFile;
  bool verbose = false;
  // The command and its arguments (may be empty).
  std::vector<std::string> command;
};

// Returns the exit code: 0 when every command succeeded, 1 when one was refused or
// failed, 2 for a command that is not understood.
int RunAccountConsole(const AccountConsoleOptions& options);

// The console's command summary.
const char* AccountConsoleUsage();
// Help texts of --server and --ca-file, with their real defaults.
std::string AccountServerHelp();
std::string AccountCaFileHelp();

}  // namespace stepfight
