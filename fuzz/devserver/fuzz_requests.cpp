// Raw request bytes through the dev server's whole request handling, as both listeners
// would take them: framing and its limits (sizes, counts, lengths, chunks, Host), then
// routing, form and JSON bodies, the services and their store. The bytes arrive in pieces,
// as from a network. A request the frame passes as complete is always answered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "devserver/Http.h"
#include "devserver/Service.h"
#include "devserver/Store.h"

namespace {

using namespace devserver;

class Collect : public ReplySink {
 public:
  std::string text;
  ssize_t Write(const char* data, std::size_t size) override {
    text.append(data, size);
    return static_cast<ssize_t>(size);
  }
  void Peer(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 40000;
  }
};

struct Server {
  std::filesystem::path dir;
  Limits limits;
  std::unique_ptr<Store> store;
  std::unique_ptr<ServiceContext> ctx;
  std::unique_ptr<Router> secure, plain;
  std::unique_ptr<HostNames> secureHosts, plainHosts;

  Server() {
    char name[] = "/tmp/devserver-fuzz-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    dir = name;
    // Cheap hashes and the test clock (its route is fuzzed too).
    std::ofstream(dir / "settings.json") << R"({"accounts":{"hash_iterations":1,"test_clock":true}})";
    limits = ReadLimits(dir);
    limits.bodyBytes = 64 * 1024;  // as large as any input gets here
    store = std::make_unique<Store>(":memory:");
    ctx = std::make_unique<ServiceContext>(*store, dir, limits, nullptr);
    for (const ServiceEntry& service : Services()) service.setup(*ctx);
    secure = std::make_unique<Router>(*ctx, false, "https", nullptr);
    plain = std::make_unique<Router>(*ctx, true, "http", nullptr);
    secureHosts = std::make_unique<HostNames>(std::vector<std::string>{"127.0.0.1"}, 8443);
    plainHosts = std::make_unique<HostNames>(std::vector<std::string>{"127.0.0.1"}, 8080);
  }
  ~Server() { std::filesystem::remove_all(dir); }

  // What the state holds is forgotten now and then, so it does not grow without end.
  void Forget() {
    for (const char* table : {"events", "accounts", "account_tokens", "account_codes", "account_limits"})
      store->Execute(std::string("DELETE FROM ") + table);
  }

  void Take(const std::string& bytes, Router& router, const HostNames& hosts) {
    RequestFrame frame(limits, hosts, [this](std::string_view m, std::string_view p) { return ctx->BodyLimit(m, p); });
    std::string buffer;
    const std::size_t piece = 1 + bytes.size() % 97;
    RequestFrame::State state = RequestFrame::State::More;
    for (std::size_t at = 0; at < bytes.size() && state == RequestFrame::State::More; at += piece) {
      buffer.append(bytes, at, piece);
      state = frame.Examine(buffer);
      (void)frame.TakeContinue();
    }
    if (state == RequestFrame::State::Refused) {
      if (frame.Status() < 400) __builtin_trap();
      (void)EarlyReply(frame.Status(), frame.Reason());
    } else if (state == RequestFrame::State::Ready) {
      Collect reply;
      router.Answer(buffer, reply);
      if (reply.text.rfind("HTTP/1.1 ", 0) != 0) __builtin_trap();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Server* server = new Server();  // lives for the run
  static int runs = 0;
  if (++runs % 2000 == 0) server->Forget();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  server->Take(bytes, *server->plain, *server->plainHosts);
  server->Take(bytes, *server->secure, *server->secureHosts);
  return 0;
}
