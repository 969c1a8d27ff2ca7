// stepfight-devserver: the maker's services played on this machine for development and
// end-to-end tests. Serves every service over HTTPS with a certificate it makes at first
// start (trust its ca.pem), and the log server also over plain HTTP.
//
//   stepfight-devserver [--port N] [--http-port N] [--host ADDR [--allow-remote]] [--data DIR]
//
// Port 0 picks a free port; a port in use is one line and exit status 1. When listening it
// prints one JSON line on standard output ({"event":"ready","https":...,"http":...,
// "ca_file":...}) and runs until SIGINT or SIGTERM. Its data folder and files are readable
// by the owner only.
#include <ifaddrs.h>
#include <netdb.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "devserver/Certificate.h"
#include "devserver/Http.h"
#include "devserver/Intake.h"
#include "devserver/Service.h"
#include "devserver/Store.h"

namespace {

struct Options {
  int port = 8443;
  int httpPort = 8080;
  std::string host = "127.0.0.1";
  bool allowRemote = false;
  std::filesystem::path data;
};
// An empty variable counts as unset. With neither variable set, the folder is relative to the
// working directory.
std::filesystem::path DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "stepfight-devserver";
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local/share/stepfight-devserver";
  }
  return "stepfight-devserver-data";
}

[[nodiscard]] std::optional<int> ParsePort(const std::string& text) {
  try {
    std::size_t used = 0;
    const int port = std::stoi(text, &used);
    if (used == text.size() && port >= 0 && port <= 65535) return port;
  } catch (...) {
  }
  return std::nullopt;
}

const char* kUsage =
    "usage: stepfight-devserver [--port N] [--http-port N] [--host ADDR [--allow-remote]] [--data DIR]\n"
    "  --port N        HTTPS port (default 8443; 0 picks a free one)\n"
    "  --http-port N   plain HTTP port for the log server (default 8080; 0 picks a free one)\n"
    "  --host ADDR     address to listen on (default 127.0.0.1)\n"
    "  --allow-remote  needed for an --host other machines can reach (not a loopback address)\n"
    "  --data DIR     state folder: database, certificate, settings.json\n"
    "                 (default $XDG_DATA_HOME/stepfight-devserver)\n";

[[nodiscard]] std::optional<Options> ParseArgs(int argc, char** argv) {
  Options o;
  o.data = DefaultDataDir();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    }
    if (arg == "--allow-remote") {
      o.allowRemote = true;
      continue;
    }
    std::optional<std::string> v = value();
    if (!v) {
      std::cerr << "stepfight-devserver: " << arg << " needs a value\n" << kUsage;
      return std::nullopt;
    }
    if (arg == "--port" || arg == "--http-port") {
      const std::optional<int> port = ParsePort(*v);
      if (!port) {
        std::cerr << "stepfight-devserver: " << arg << ": not a port: " << *v << "\n" << kUsage;
        return std::nullopt;
      }
      (arg == "--port" ? o.port : o.httpPort) = *port;
    } else if (arg == "--host") {
      o.host = *v;
    } else if (arg == "--data") {
      o.data = *v;
    } else {
      std::cerr << "stepfight-devserver: unknown option " << arg << "\n" << kUsage;
      return std::nullopt;
    }
  }
  if (!o.allowRemote && !devserver::IsLoopback(o.host)) {
    std::cerr << "stepfight-devserver: --host " << o.host
              << " can be reached from other machines; add --allow-remote to listen there\n";
    return std::nullopt;
  }
  return o;
}

// The addresses a client may name in Host: the one given, or for a wildcard every address of
// this machine's interfaces.
std::vector<std::string> HostAddresses(const std::string& host) {
  const bool any4 = host == "0.0.0.0", any6 = host == "::";
  if (!any4 && !any6) return {host};
  std::vector<std::string> out{"localhost"};
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || (i->ifa_addr->sa_family != AF_INET && !(any6 && i->ifa_addr->sa_family == AF_INET6))) continue;
    char text[NI_MAXHOST];
    const socklen_t size = i->ifa_addr->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    if (getnameinfo(i->ifa_addr, size, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0) {
      std::string address = text;
      out.push_back(address.substr(0, address.find('%')));
    }
  }
  freeifaddrs(list);
  return out;
}

// The data folder for its owner alone: the folder 0700, every file in it 0600 (also those an
// older version left readable).
void MakePrivate(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file())
      fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseArgs(argc, argv);
  if (!options) return 2;

  // SIGINT and SIGTERM are taken by sigwait below, in every thread.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // Whatever the server creates (database, journals, settings, keys) is the owner's alone.
  ::umask(077);

  try {
    // The ports first: a second server on them stops here, before it touches any data.
    int securePort = 0, plainPort = 0;
    std::string error;
    const int secureFd = devserver::BindListener(options->host, options->port, securePort, error);
    const int plainFd = secureFd < 0 ? -1 : devserver::BindListener(options->host, options->httpPort, plainPort, error);
    if (secureFd < 0 || plainFd < 0) {
      std::cerr << "stepfight-devserver: cannot listen on " << options->host << " port "
                << (secureFd < 0 ? options->port : options->httpPort) << ": " << error << "\n";
      return 1;
    }
    if (!devserver::IsLoopback(options->host)) {
      std::cerr << "stepfight-devserver: warning: listening on " << options->host
                << ", reachable from other machines; it has no access control beyond its Host check\n";
    }

    MakePrivate(options->data);
    const devserver::CertificateFiles cert = devserver::EnsureCertificate(options->data);
    const devserver::Limits limits = devserver::ReadLimits(options->data);
    devserver::Store store(options->data / "devserver.db");
    devserver::ServiceContext ctx(store, options->data, limits, &std::cout);
    devserver::Json names = devserver::Json::array();
    for (const devserver::ServiceEntry& service : devserver::Services()) {
      service.setup(ctx);
      names.push_back(service.name);
    }

    devserver::Router secure(ctx, false, "https", &std::cerr);
    devserver::Router plain(ctx, true, "http", &std::cerr);
    devserver::Intake intake(limits, &std::cerr);
    intake.UseCertificate(cert.certFile.string(), cert.keyFile.string());
    const auto bodyLimit = [&ctx](std::string_view method, std::string_view path) {
      return ctx.BodyLimit(method, path);
    };
    const std::vector<std::string> addresses = HostAddresses(options->host);
    intake.Add(secureFd, true, devserver::HostNames(addresses, securePort), secure, bodyLimit);
    intake.Add(plainFd, false, devserver::HostNames(addresses, plainPort), plain, bodyLimit);
    intake.Start();

    const std::string hostPart = options->host.find(':') != std::string::npos ? "[" + options->host + "]" : options->host;
    const std::string https = "https://" + hostPart + ":" + std::to_string(securePort);
    const std::string http = "http://" + hostPart + ":" + std::to_string(plainPort);
    std::cerr << "stepfight-devserver: serving " << https << " (all services) and " << http
              << " (log server)\n"
              << "  report URL    " << http << "/api/client_log\n"
              << "  events        " << http << "/_events\n"
              << "  geolocation   " << https << "/api/client\n"
              << "  privacy page  " << https << "/privacy.html\n"
              << "  collectors    " << https << "/collect/{firebase,adjust,facebook}\n"
              << "  trust         " << std::filesystem::absolute(cert.caFile).string() << "\n";
    ctx.Announce(devserver::Json{{"event", "ready"},
                                 {"https", https},
                                 {"http", http},
                                 {"ca_file", std::filesystem::absolute(cert.caFile).string()},
                                 {"data", std::filesystem::absolute(options->data).string()},
                                 {"services", names}});

    int signalNumber = 0;
    sigwait(&stopSignals, &signalNumber);
    intake.Stop();
    ctx.Announce(devserver::Json{{"event", "stopped"}});
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "stepfight-devserver: " << e.what() << "\n";
    return 1;
  }
}
