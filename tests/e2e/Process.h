#pragma once
// Child processes for the end-to-end tests: the dev server (started, read until its
// readiness line, stopped with SIGTERM) and one-shot program runs.
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sftest {

// Runs `argv` to its end with stdout and stderr into `logFile`; its exit status, or -1
// when it could not start or did not end within `limit` (it is then killed).
int RunToEnd(const std::vector<std::string>& argv, const std::filesystem::path& logFile,
             std::chrono::seconds limit = std::chrono::seconds(60));
// The same with stdout into `outFile` and stderr into `errFile`.
int RunToEnd(const std::vector<std::string>& argv, const std::filesystem::path& outFile,
             const std::filesystem::path& errFile, std::chrono::seconds limit);

class DevServer {
 public:
  // Starts the dev server on free ports with `dataDir` and waits for its readiness line
  // (the program named by the environment's SF_DEVSERVER, if set).
  explicit DevServer(const std::filesystem::path& dataDir, std::vector<std::string> extraArgs = {});
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  bool Ready() const { return ready_.is_object(); }
  // From the readiness line.
  std::string Https() const { return ready_.value("https", ""); }
  std::string Http() const { return ready_.value("http", ""); }
  std::string CaFile() const { return ready_.value("ca_file", ""); }
  int Pid() const { return pid_; }
  // Stops it (SIGTERM) and gives its exit status.
  int Stop();
  // What it wrote to standard error so far.
  std::string ErrorText() const;

 private:
  int pid_ = -1;
  int out_ = -1;
  std::filesystem::path errFile_;
  nlohmann::json ready_;
};

}  // namespace sftest
