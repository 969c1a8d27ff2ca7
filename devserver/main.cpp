// stepfight-devserver: the maker's services played on this machine for development and
// end-to-end tests. Serves every service over HTTPS with a certificate it makes at first
// start (trust its ca.pem), and the log server also over plain HTTP.
//
//   stepfight-devserver [--port N] [--http-port N] [--host ADDR] [--data DIR]
//
// Port 0 picks a free port. When listening it prints one JSON line on standard output
// ({"event":"ready","https":...,"http":...,"ca_file":...}) and runs until SIGINT or SIGTERM.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devserver/Certificate.h"
#include "devserver/Service.h"
#include "devserver/Store.h"

namespace {

struct Options {
  int port = 8443;
  int httpPort = 8080;
  std::string host = "127.0.0.1";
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

// std::stoi stops at the first character it cannot use, so the count is compared with the length:
// "443x" uses 3 of 4 and is refused. Text without a number or beyond the range of int throws and
// also ends as nullopt.
std::optional<int> ParsePort(const std::string& text) {
  try {
    std::size_t used = 0;
    const int port = std::stoi(text, &used);
    if (used == text.size() && port >= 0 && port <= 65535) return port;
  } catch (...) {
  }
  return std::nullopt;
}

const char* kUsage =
    "usage: stepfight-devserver [--port N] [--http-port N] [--host ADDR] [--data DIR]\n"
    "  --port N       HTTPS port (default 8443; 0 picks a free one)\n"
    "  --http-port N  plain HTTP port for the log server (default 8080; 0 picks a free one)\n"
    "  --host ADDR    address to listen on (default 127.0.0.1)\n"
    "  --data DIR     state folder: database, certificate, settings.json\n"
    "                 (default $XDG_DATA_HOME/stepfight-devserver)\n";

// An empty result means the reason has already been printed, and main leaves with code 2. A
// repeated option keeps its last value.
std::optional<Options> ParseArgs(int argc, char** argv) {
  Options o;
  o.data = DefaultDataDir();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Moves `i` onto the value, so the loop's own step goes past it.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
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
  return o;
}

// Copies the routes onto one server, so the setups must have run by now: a route added to `ctx`
// later would not be served. The plain server gets only the routes marked Both.
void Install(httplib::Server& server, const devserver::ServiceContext& ctx, bool plain) {
  // One request per connection: a stop never waits for idle keep-alive connections.
  server.set_keep_alive_max_count(1);
  for (const auto& route : ctx.Routes()) {
    if (plain && route.listener != devserver::Listener::Both) continue;
    switch (route.method) {
      case devserver::Method::Get: server.Get(route.pattern, route.handler); break;
      case devserver::Method::Post: server.Post(route.pattern, route.handler); break;
      case devserver::Method::Delete: server.Delete(route.pattern, route.handler); break;
    }
  }
  // Turns an exception from a handler, such as a store error, into a 500 reply. The detail goes to
  // the log, and the client sees a fixed message.
  server.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
    std::string what = "unknown error";
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    std::cerr << "devserver: " << req.method << " " << req.path << " failed: " << what << "\n";
    devserver::ReplyJson(res, devserver::Json{{"success", false}, {"message", "server error"}}, 500);
  });
  // `plain` is captured by value because the logger runs long after this function has returned.
  server.set_logger([plain](const httplib::Request& req, const httplib::Response& res) {
    std::cerr << "devserver: " << (plain ? "http " : "https ") << req.method << " " << req.path << " -> "
              << res.status << "\n";
  });
}

// Returns the port really bound, or -1 on failure. Binding apart from listening lets main learn
// both ports before a thread starts.
int Bind(httplib::Server& server, const std::string& host, int port) {
  if (port == 0) return server.bind_to_any_port(host);
  return server.bind_to_port(host, port) ? port : -1;
}

}  // namespace

// Exit codes: 2 for bad options, 1 when start-up fails, 0 after a requested stop.
int main(int argc, char** argv) {
  const std::optional<Options> options = ParseArgs(argc, argv);
  if (!options) return 2;

  // SIGINT and SIGTERM are taken by sigwait below, in every thread.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Threads inherit the mask of the thread that starts them, so blocking comes before the first
  // one is created. A thread with these signals open could take one and end the process without
  // the orderly stop below.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a connection the client has closed then returns an error instead of killing the
  // process.
  signal(SIGPIPE, SIG_IGN);

  try {
    // SQLite creates a missing file but not a missing folder, so this comes first.
    std::filesystem::create_directories(options->data);
    const devserver::CertificateFiles cert = devserver::EnsureCertificate(options->data);
    devserver::Store store(options->data / "devserver.db");
    // Handlers may keep references to `ctx`, which refers to `store`. Declared in this order, the
    // servers are destroyed first, then the context, then the store.
    devserver::ServiceContext ctx(store, options->data);
    devserver::Json names = devserver::Json::array();
    for (const devserver::ServiceEntry& service : devserver::Services()) {
      service.setup(ctx);
      names.push_back(service.name);
    }

    httplib::SSLServer secure(cert.certFile.c_str(), cert.keyFile.c_str());
    if (!secure.is_valid()) {
      std::cerr << "stepfight-devserver: cannot load the certificate in " << options->data << "\n";
      return 1;
    }
    httplib::Server plain;
    Install(secure, ctx, false);
    Install(plain, ctx, true);
    // Both ports are bound before the threads start, so a failure can still simply return:
    // destroying a std::thread that was not joined would terminate the process.
    const int securePort = Bind(secure, options->host, options->port);
    const int plainPort = Bind(plain, options->host, options->httpPort);
    if (securePort <= 0 || plainPort <= 0) {
      std::cerr << "stepfight-devserver: cannot listen on " << options->host << " port "
                << (securePort <= 0 ? options->port : options->httpPort) << "\n";
      return 1;
    }
    std::thread secureThread([&] { secure.listen_after_bind(); });
    std::thread plainThread([&] { plain.listen_after_bind(); });
    // Ready only once both accept loops run (a stop before that would be lost).
    while (!secure.is_running() || !plain.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const std::string https = "https://" + options->host + ":" + std::to_string(securePort);
    const std::string http = "http://" + options->host + ":" + std::to_string(plainPort);
    std::cerr << "stepfight-devserver: serving " << https << " (all services) and " << http
              << " (log server)\n"
              << "  report URL    " << http << "/api/client_log\n"
              << "  events        " << http << "/_events\n"
              << "  geolocation   " << https << "/api/client\n"
              << "  privacy page  " << https << "/privacy.html\n"
              << "  collectors    " << https << "/collect/{firebase,adjust,facebook}\n"
              << "  trust         " << std::filesystem::absolute(cert.caFile).string() << "\n";
    // Standard output carries this line for a program that waits for it, while the text for people
    // goes to standard error. std::endl flushes it at once, even into a pipe.
    std::cout << devserver::Json{{"event", "ready"},
                                 {"https", https},
                                 {"http", http},
                                 {"ca_file", std::filesystem::absolute(cert.caFile).string()},
                                 {"data", std::filesystem::absolute(options->data).string()},
                                 {"services", names}}
                     .dump()
              << std::endl;

    int signalNumber = 0;
    sigwait(&stopSignals, &signalNumber);
    // Stopping makes both listen calls return, which the joins wait for.
    secure.stop();
    plain.stop();
    secureThread.join();
    plainThread.join();
    std::cout << devserver::Json{{"event", "stopped"}}.dump() << std::endl;
    return 0;
  } catch (const std::exception& e) {
    // A start-up error, such as a database that cannot be opened or a settings.json that is not an
    // object, ends here.
    std::cerr << "stepfight-devserver: " << e.what() << "\n";
    return 1;
  }
}
