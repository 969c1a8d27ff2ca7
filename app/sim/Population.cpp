/*
 * Runs many player sessions as child processes and condenses their output into a summary line and
 * a per-level funnel. The parent fills its job slots, then waits for a child to end, reads the run
 * lines from that child's output file and gives the free slot to the same player's next session or
 * to a new player. A player's sessions therefore run one after another, which they must, since
 * they share one store file. With a dev server, its event list is compared with the parent's own
 * counts once the children are done. Nothing here is threaded: the children and their files are
 * the only concurrency.
 */
#include "app/sim/Population.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <tuple>

#include <nlohmann/json.hpp>

#include "engine/net/HttpClient.h"

// Handed to `posix_spawn`, so the sessions inherit this process's environment.
extern char** environ;

namespace stepfight::sim {

namespace {

using Json = nlohmann::ordered_json;

// The asset layer that points the SDK at the dev server: its members replace the shipped
// configuration's.
void WriteLayer(const std::filesystem::path& dir, const std::string& base, const std::string& caFile) {
  std::filesystem::create_directories(dir);
  // Trailing slashes go first, so that a base ending in "/" does not yield "//api/client".
  std::string root = base;
  while (!root.empty() && root.back() == '/') root.pop_back();
  Json cfg{{"TracerReportUrl", root + "/api/client_log"},
           {"LocationUrl", root + "/api/client"},
           {"WebUrl", root + "/ums"},
           {"FirebaseCollectorUrl", root + "/collect/firebase"},
           {"AdjustCollectorUrl", root + "/collect/adjust"},
           {"FacebookCollectorUrl", root + "/collect/facebook"}};
  // Made absolute here, against this process's working directory, so the layer does not depend on
  // where it is read.
  if (!caFile.empty()) cfg["CaFile"] = std::filesystem::absolute(caFile).string();
  std::ofstream(dir / "QarnSDK-Config.json") << cfg.dump(2) << '\n';
}

std::string Shown(double value) {
  // A stream's default of six significant digits applies: 0.3f becomes "0.3", and a step of 1/60
  // reaches the session as "0.0166667".
  std::ostringstream s;
  s << value;
  return s.str();
}

// A token that keeps this population's device ids apart from an earlier one's on the same server.
std::string RunToken() {
  std::random_device device;
  // Eight hex digits and the terminating null.
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(device()));
  return text;
}

// Both numbers count from 0, while file names, device ids and messages show them plus one. The
// paths are filled in at launch.
struct Session {
  int player = 0;
  int session = 0;
  std::filesystem::path outFile, errFile;
};

// Starts one session of one player; its pid, or -1 (with `error`).
pid_t Spawn(const std::vector<std::string>& args, const Session& s, std::string& error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, s.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Appends, because one log serves all sessions of a player; the output file above is per session
  // and starts empty.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, s.errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  std::vector<char*> argv;
  // The pointers refer into `args`, which has to outlive the spawn call. The cast only satisfies
  // the signature.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // `argv[0]` is used as a path, with no PATH search. The error number comes back as the return
  // value, not in `errno`.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = std::strerror(rc);
    return -1;
  }
  return pid;
}

// What the dev server kept of this population's reports, from its event list (read page by
// page): the reports of its devices and how many of them are run ends, level starts and
// session starts.
Json Delivered(const PopulationOptions& o, const std::string& prefix) {
  std::string root = o.devserver;
  while (!root.empty() && root.back() == '/') root.pop_back();
  engine::HttpClient& http = engine::HttpClient::Instance();
  std::map<std::string, int> count;
  int reports = 0;
  for (std::int64_t since = 0;;) {
    engine::HttpRequestSpec spec;
    spec.url = root + "/_events?service=log&limit=10000&since=" + std::to_string(since);
    spec.caFile = o.caFile.empty() ? "" : std::filesystem::absolute(o.caFile).string();
    spec.timeoutSeconds = 60;
    spec.maxReplyBytes = std::size_t{1} << 30;
    const engine::HttpRequestPtr request = http.Send(std::move(spec));
    // The request moves on only while this loop polls, so the wait is capped at 100 ms a turn.
    while (!request->IsDone()) {
      http.WaitForActivity(std::chrono::milliseconds(100));
      http.Poll();
    }
    const engine::HttpResult& result = request->Result();
    // Parsing without exceptions gives a discarded value on bad text. That is not an object, so
    // failed requests and unreadable replies both end in the error below, which also drops the
    // counts of earlier pages.
    const Json list = result.transportError || result.httpError ? Json() : Json::parse(result.body, nullptr, false);
    if (!list.is_object() || !list.contains("events") || !list["events"].is_array()) {
      return Json{{"error", result.error.empty() ? "the event list cannot be read" : result.error}};
    }
    for (const Json& e : list["events"]) {
      const Json params = e.value("params", Json::object());
      // `rfind` from position 0 is a starts-with test; reports of other devices on the server are
      // passed over.
      if (!params.is_object() || params.value("device_id", "").rfind(prefix, 0) != 0) continue;
      ++reports;
      ++count[params.value("event", "")];
    }
    // A page cut short names where the next one starts.
    const Json next = list.value("next_since", Json());
    // The cursor has to grow, otherwise a server repeating the same `next_since` would keep this
    // loop going forever.
    if (!next.is_number_integer() || next.get<std::int64_t>() <= since) break;
    since = next.get<std::int64_t>();
  }
  return Json{{"reports", reports},
              {"run_end", count["run_end"]},
              {"level_start", count["level_start"]},
              {"session_start", count["session_start"]}};
}

std::string LastLines(const std::filesystem::path& file, std::size_t count) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string text;
  // Of 12 lines with `count` 5, the indexes 7 to 11 are kept; a shorter file is kept whole, and
  // one that cannot be opened gives an empty text.
  for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
    text += "\n  " + lines[i];
  }
  return text;
}

// A float setting as the decimal it was given as (0.45, not 0.449999988079071).
double AsGiven(float value) {
  char text[32];
  // Without a precision `to_chars` writes the shortest text that reads back as the same float;
  // reading that text as a double drops the float's extra digits.
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::strtod(std::string(text, end).c_str(), nullptr);
}

}  // namespace

float PlayerReaction(const PopulationOptions& o, int index, float minimum, float maximum) {
  // Each player has a generator of their own, so the draw depends on seed and index alone. It
  // comes out the same for every session of the player, whatever the number of jobs.
  std::mt19937_64 random(o.seed * 0x9e3779b97f4a7c15ull + static_cast<std::uint64_t>(index));
  std::normal_distribution<float> draw(o.reactionMean, o.reactionSd);
  // A normal distribution needs a deviation above zero, so a zero one takes the mean without
  // drawing.
  const float reaction = o.reactionSd > 0.f ? draw(random) : o.reactionMean;
  return std::clamp(reaction, minimum, maximum);
}

std::vector<FunnelRow> FunnelOf(const std::vector<PlayedRun>& runs) {
  using Key = std::pair<int, int>;
  std::map<Key, FunnelRow> rows;
  // Sets of devices make repeats count once. A player who fails a level twice and then wins it
  // adds 3 to `runs` but 1 each to `started`, `failed` and `won`.
  std::map<Key, std::set<std::string>> started, won, failed, abandoned;
  for (const PlayedRun& r : runs) {
    const Key key{r.gameType, r.level};
    FunnelRow& row = rows[key];
    row.gameType = r.gameType;
    row.level = r.level;
    ++row.runs;
    started[key].insert(r.device);
    if (r.result == "win") won[key].insert(r.device);
    else if (r.result == "fail") failed[key].insert(r.device);
    else abandoned[key].insert(r.device);
  }
  std::vector<FunnelRow> out;
  for (auto& [key, row] : rows) {
    row.started = static_cast<int>(started[key].size());
    row.won = static_cast<int>(won[key].size());
    row.failed = static_cast<int>(failed[key].size());
    row.abandoned = static_cast<int>(abandoned[key].size());
    // Drop-off is the share of a level's starters with no run at the next level of the same type.
    // If 4 devices started level 3 and 3 of them also level 4, level 3 has 0.25; the highest level
    // played has 1.
    const auto next = started.find(Key{key.first, key.second + 1});
    int dropped = 0;
    for (const std::string& device : started[key]) {
      if (next == started.end() || next->second.count(device) == 0) ++dropped;
    }
    row.winRate = row.started > 0 ? static_cast<double>(row.won) / row.started : 0.0;
    row.dropOff = row.started > 0 ? static_cast<double>(dropped) / row.started : 0.0;
    out.push_back(row);
  }
  return out;
}

int RunPopulation(const PopulationOptions& o, const std::filesystem::path& program,
                  const std::vector<std::filesystem::path>& assetRoots, std::ostream& out) {
  // `mkdtemp` writes the folder's name over the X's, so this has to be a writable array.
  char pattern[] = "/tmp/stepfight-population-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    std::fprintf(stderr, "stepfight sim: cannot make a folder for the players: %s\n", std::strerror(errno));
    return 1;
  }
  const std::filesystem::path dir = pattern;
  std::string roots;
  if (!o.devserver.empty()) {
    WriteLayer(dir / "layer", o.devserver, o.caFile);
    roots = (dir / "layer").string();
  }
  // The layer, when there is one, stands first in the colon-separated list, followed by the given
  // roots in their order.
  for (const auto& root : assetRoots) roots += (roots.empty() ? "" : ":") + std::filesystem::absolute(root).string();
  const int gameType = o.type == "ZuvoDoza" ? 1 : 0;
  const std::string token = RunToken();
  const auto deviceOf = [&token](int player) { return "sim-" + token + "-" + std::to_string(player + 1); };

  const auto argsOf = [&](const Session& s) {
    // The store is named by player alone, which is how progress reaches the next session. The seed
    // also takes in the session: seed 1, player 2, session 1 gives 1000003 + 2018 + 1 = 1002022.
    std::vector<std::string> args{program.string(), "--assets", roots, "sim", "--screens",
                                  "--type", o.type, "--bot", "human",
                                  "--player", deviceOf(s.player),
                                  "--player-store", (dir / ("player-" + std::to_string(s.player + 1) + ".db")).string(),
                                  "--runs", std::to_string(o.runsPerSession),
                                  "--reaction", Shown(PlayerReaction(o, s.player, 0.05f, 60.f)),
                                  "--spread", Shown(o.spread), "--error", Shown(o.error),
                                  "--seed", std::to_string(o.seed * 1000003ull + static_cast<std::uint64_t>(s.player) * 1009ull +
                                                           static_cast<std::uint64_t>(s.session)),
                                  "--dt", Shown(o.dt), "--max-seconds", Shown(o.maxSeconds)};
    return args;
  };

  const auto start = std::chrono::steady_clock::now();
  std::map<pid_t, Session> running;
  int nextPlayer = 0, failedSessions = 0, sessions = 0;
  std::vector<PlayedRun> played;
  const auto launch = [&](Session s) {
    s.outFile = dir / ("player-" + std::to_string(s.player + 1) + "-" + std::to_string(s.session + 1) + ".out");
    s.errFile = dir / ("player-" + std::to_string(s.player + 1) + ".log");
    std::string error;
    const pid_t pid = Spawn(argsOf(s), s, error);
    if (pid < 0) {
      std::fprintf(stderr, "stepfight sim: cannot start a session: %s\n", error.c_str());
      ++failedSessions;
      return;
    }
    running.emplace(pid, s);
  };
  while (nextPlayer < o.players && static_cast<int>(running.size()) < o.jobs) launch(Session{nextPlayer++, 0, {}, {}});
  while (!running.empty()) {
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, 0);
    if (pid < 0) {
      // A signal may interrupt the wait without any child having ended, so it is simply repeated.
      if (errno == EINTR) continue;
      break;
    }
    const auto it = running.find(pid);
    if (it == running.end()) continue;
    // Copied, because erasing the entry would leave a reference dangling.
    const Session s = it->second;
    running.erase(it);
    ++sessions;
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) {
      ++failedSessions;
      // A death by signal is shown the shell's way, as 128 plus its number: 137 for signal 9.
      std::fprintf(stderr, "stepfight sim: player %d's session %d ended with status %d:%s\n", s.player + 1,
                   s.session + 1, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                   LastLines(s.errFile, 5).c_str());
    }
    // Runs finished before a session failed still count. Lines that are not JSON, or are some
    // other event, are skipped.
    std::ifstream lines(s.outFile);
    for (std::string line; std::getline(lines, line);) {
      const Json j = Json::parse(line, nullptr, false);
      if (!j.is_object() || j.value("event", "") != "run") continue;
      if (o.verbose) out << line << '\n';
      // The level is the one held when the run began, so a win counts for the level played and not
      // for the one it opened.
      played.push_back(PlayedRun{deviceOf(s.player), gameType, j.value("levelBefore", 0),
                                 j.value("result", "")});
    }
    // A failed session ends that player: their later sessions would start from a broken one.
    if (ok && s.session + 1 < o.sessions) launch(Session{s.player, s.session + 1, {}, {}});
    else if (nextPlayer < o.players) launch(Session{nextPlayer++, 0, {}, {}});
  }
  // Taken before the server is asked, so the rates cover the sessions only.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  Json summary;
  summary["event"] = "population";
  summary["players"] = o.players;
  summary["sessions"] = sessions;
  summary["failed_sessions"] = failedSessions;
  summary["runs"] = played.size();
  summary["jobs"] = o.jobs;
  summary["reaction_mean"] = AsGiven(o.reactionMean);
  summary["reaction_sd"] = AsGiven(o.reactionSd);
  summary["seconds"] = seconds;
  summary["players_per_second"] = seconds > 0 ? o.players / seconds : 0.0;
  summary["runs_per_second"] = seconds > 0 ? static_cast<double>(played.size()) / seconds : 0.0;
  summary["devserver"] = o.devserver;
  summary["device_prefix"] = "sim-" + token + "-";
  if (!o.devserver.empty()) {
    // Every run's end and every session's start kept once: nothing lost, nothing twice.
    Json delivered = Delivered(o, "sim-" + token + "-");
    const int runs = static_cast<int>(played.size());
    // The -1 defaults cannot equal a count, so an unreadable event list gives false even when
    // nothing was played.
    delivered["all_once"] = delivered.value("run_end", -1) == runs && delivered.value("session_start", -1) == sessions;
    summary["delivered"] = std::move(delivered);
  }
  out << summary.dump() << '\n';
  for (const FunnelRow& row : FunnelOf(played)) {
    Json j;
    j["event"] = "funnel";
    j["game_type"] = row.gameType;
    j["level"] = row.level;
    j["started"] = row.started;
    j["won"] = row.won;
    j["failed"] = row.failed;
    j["abandoned"] = row.abandoned;
    j["runs"] = row.runs;
    j["win_rate"] = row.winRate;
    j["drop_off"] = row.dropOff;
    out << j.dump() << '\n';
  }
  out << std::flush;
  // With an error code a failed clean-up does not throw, and the exit status stays that of the
  // sessions.
  std::error_code ec;
  if (failedSessions == 0) std::filesystem::remove_all(dir, ec);
  else std::fprintf(stderr, "stepfight sim: the sessions' logs are kept in %s\n", dir.c_str());
  return failedSessions == 0 ? 0 : 1;
}

}  // namespace stepfight::sim
