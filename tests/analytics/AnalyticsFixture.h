#pragma once
// The SDK host on a hand-stepped frame loop with a temporary preference store, fake
// partner clients and captured log lines; Start() runs the start-up to its end.
// httplib first: the resolver header it pulls in defines DELETE, which HttpVerb.h removes.
#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analytics/TraceManager.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/device/FakeDevice.h"
#include "engine/device/FakePartners.h"
#include "engine/device/JavaBridge.h"
#include "sdk/core/ClientHelper.h"
#include "sdk/core/HoldOnInitAttribute.h"
#include "sdk/core/QarnSDK.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

namespace sftest {

// A loopback HTTP server on a free port that records the target of every request and
// answers through `handler` (200 with an empty JSON object by default).
class RecordingServer {
 public:
  using Handler = LoopbackHttpServer::Handler;

  explicit RecordingServer(Handler handler = {})
      : server_([handler = std::move(handler)](const httplib::Request& req, httplib::Response& res, int hit) {
          res.set_content("{}", "application/json");
          if (handler) handler(req, res, hit);
        }) {}
  std::string Base() const { return server_.Base(); }
  std::vector<std::string> Targets() const {
    std::vector<std::string> out;
    for (const auto& request : server_.Requests()) out.push_back(request.target);
    return out;
  }
  // Targets whose path starts with `path`.
  std::vector<std::string> TargetsOf(const std::string& path) const {
    std::vector<std::string> out;
    for (const std::string& t : Targets()) {
      if (t.rfind(path, 0) == 0) out.push_back(t);
    }
    return out;
  }

 private:
  LoopbackHttpServer server_;
};

// The query of a target split into (name, value) pairs, percent-decoded, in order.
std::vector<std::pair<std::string, std::string>> QueryFields(const std::string& target);
// The names of those pairs, in order.
std::vector<std::string> QueryNames(const std::string& target);
// The value of `name` in the target's query ("" when absent).
std::string QueryValue(const std::string& target, const std::string& name);

struct SdkWorld {
  TempPrefs prefs;
  engine::ScopedFakeDevice device;
  engine::ScopedFakeFirebase firebase;
  engine::ScopedFakeAdjust adjust;
  engine::ScopedFakeFacebook facebook;
  engine::log::Capture logs;
  std::unique_ptr<engine::App> app;
  std::shared_ptr<com::qarn::sdk::QarnConfig> config;
  com::qarn::sdk::QarnSDK* host = nullptr;

  SdkWorld();
  ~SdkWorld();

  // A fresh frame loop and host with `config` (as after a restart of the game; the
  // preference store stays).
  void MakeHost();
  // The next start of the program on the same preference store: the process's state is reset
  // (the SDK's class-wide state and the trace manager with it), the device's answers and the
  // fakes come back, then MakeHost.
  void Relaunch();
  // The device's bridge class, the SDK's clock and the fakes installed.
  void InstallDevice();
  // Initialize, then frames until start-up has finished (false when it does not within
  // a generous real-time limit).
  bool Start();
  // One frame of `dt` game seconds.
  void Step(float dt = 1.f / 60.f) { app->Step(dt); }
  // Frames until `done` holds (false after a real-time limit).
  bool StepUntil(const std::function<bool()>& done, float dt = 1.f / 60.f);
  com::qarn::sdk::TraceManager& Tracer() { return com::qarn::sdk::TraceManager::Instance(); }
  // Quits the application as a program ends (reports get up to `reportsLimit` to go out, then
  // the pause and quit hooks keep what is left) and tears the loop down.
  void Quit(std::chrono::milliseconds reportsLimit = std::chrono::milliseconds(0));
};

}  // namespace sftest
