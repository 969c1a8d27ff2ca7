// The SDK's account system end to end: the dev server started on 127.0.0.1 with a fresh
// data folder, reached over HTTPS with its own certificate authority trusted through the
// CA-file setting; the SDK in this process and the account console as separate processes
// (a restart). Every log line of those runs is scanned for the credentials used.
// httplib first: the resolver header it pulls in defines DELETE, which HttpVerb.h removes.
#include <httplib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/device/FakeDevice.h"
#include "engine/store/Prefs.h"
#include "sdk/account/Encrypter.h"
#include "sdk/account/UserManager.h"
#include "sdk/core/ClientHelper.h"
#include "tests/sdk/core/SdkTestHost.h"
#include "tests/accounts/TlsClient.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestServices.h"
#include "tests/support/StepUntil.h"
#include "tests/support/TempDir.h"

namespace {

using namespace com::qarn::sdk;
using Json = nlohmann::json;
using testing::ElementsAre;

// The dev server on free ports with its own data folder (or `dataDir`, for a restart);
// `settings` is written to its settings file before it starts.
class DevServer {
 public:
  // A given `dataDir` replaces the server's own temporary folder, so two servers run one after the
  // other can share one store. The constructor returns only once the server has printed its ready
  // line, so a built DevServer can be called at once.
  explicit DevServer(const Json& settings = Json::object(), const std::filesystem::path& dataDir = {}) {
    const std::filesystem::path data = dataDir.empty() ? data_.Path() : dataDir;
    // Empty settings write nothing, so a settings.json already in the folder stays in force. A
    // restart that passes Json::object() therefore runs with the settings of the first start.
    if (!settings.empty()) {
      std::filesystem::create_directories(data);
      // The stream is a temporary: it is flushed and closed at the end of this statement, before
      // the process below starts and can read the file.
      std::ofstream(data / "settings.json") << settings.dump();
    }
    // Port 0 asks the system for free ports, so tests can run side by side. The real address is
    // then known only from the ready line the process prints.
    process_ = std::make_unique<sftest::ChildProcess>(
        SF_DEVSERVER_PROGRAM, std::vector<std::string>{"--port", "0", "--http-port", "0", "--data", data.string()});
    const std::optional<std::string> ready =
        process_->WaitForLine([](const std::string& line) { return line.find("\"ready\"") != std::string::npos; });
    // Throwing here skips ~DevServer, since the object was never complete, but the members already
    // built, `process_` and `data_` among them, are still destroyed.
    if (!ready) throw std::runtime_error("the dev server did not start");
    const Json j = Json::parse(*ready);
    https_ = j.at("https").get<std::string>();
    caFile_ = j.at("ca_file").get<std::string>();
  }

  // Its orderly stop waits for the clients' idle connections to time out; nothing of its
  // state is needed after the test.
  ~DevServer() { process_->Kill(); }

  // Gives the base with its closing slash, as the SDK's WebUrl and the console's --server take it.
  // Direct calls go through Client() and write the whole path, such as /ums/api/login, themselves.
  std::string Ums() const { return https_ + "/ums/"; }
  const std::string& Https() const { return https_; }
  const std::string& CaFile() const { return caFile_; }
  sftest::ChildProcess& Process() { return *process_; }

  // The latest code the server issued for `account` (from its output lines), waiting for it.
  std::string CodeFor(const std::string& account, std::size_t* seen = nullptr) {
    std::string code;
    // `seen` is a position in the server's output lines. With it, a repeated call looks only past
    // the lines already taken; without it the search covers the output from its start.
    const std::size_t from = seen ? *seen : 0;
    auto line = process_->WaitForLine(
        [&](const std::string& text) {
          // A cheap text test first, so that only likely lines are parsed. The parse does not
          // throw: a line that is not JSON gives a value that is no object, and is_object() must
          // be asked before value(), which throws on anything else.
          if (text.find("\"code\"") == std::string::npos) return false;
          const Json j = Json::parse(text, nullptr, false);
          return j.is_object() && j.value("event", "") == "code" && j.value("account", "") == account;
        },
        std::chrono::seconds(20), from);
    // Waiting in vain gives "" and leaves `seen` where it was. On a hit `seen` moves to the number
    // of lines printed by now, so the next call waits for a later one.
    if (!line) return "";
    if (seen) *seen = process_->OutLines().size();
    return Json::parse(*line).at("code").get<std::string>();
  }

  // A client for direct calls, trusting the server's authority.
  std::unique_ptr<httplib::SSLClient> Client() const { return sftest::TlsClient(https_, caFile_); }

 private:
  // Declared before `process_`, so it is destroyed after it: the folder is removed only when the
  // process using it has been killed and its handle released.
  sftest::TempDir data_;
  std::unique_ptr<sftest::ChildProcess> process_;
  std::string https_, caFile_;
};

// Settings for fast tests: a cheap hash, the test clock.
Json TestSettings() { return Json{{"accounts", {{"hash_iterations", 32}, {"test_clock", true}}}}; }

// Reply of a direct call, as JSON (status in "_status").
Json Call(httplib::SSLClient& client, const std::string& method, const std::string& path,
          const httplib::Params& fields = {}) {
  // POST sends the fields as a form body, DELETE puts them in the query string, and any other
  // method name is sent as GET. A POST path may carry a query of its own, as the /_clock calls do.
  httplib::Result res = method == "POST"     ? client.Post(path, fields)
                        : method == "DELETE" ? client.Delete(path + "?" + httplib::detail::params_to_query_str(fields))
                                             : client.Get(path, fields, httplib::Headers{});
  // No reply at all gives status 0 and no other field, so callers that read "success" or "error"
  // with value() get the default they chose. They pick defaults that make the test fail.
  if (!res) return Json{{"_status", 0}};
  Json j = Json::parse(res->body, nullptr, false);
  // A body that is not a JSON object, such as an HTML page, is replaced by an empty object,
  // because the status can only be stored in an object.
  if (!j.is_object()) j = Json::object();
  j["_status"] = res->status;
  return j;
}

// Credentials that must never appear in a log line.
class Secrets {
 public:
  void Add(const std::string& secret) {
    // Very short strings would turn up in log lines by chance, and an empty one is found at
    // position 0 of every line. This lets callers pass on a missing code or token ("") without
    // making the scan fail.
    if (secret.size() >= 4) list_.push_back(secret);
  }
  void AddPassword(const std::string& password) {
    Add(password);
    // The encoded form is kept as well: it is what direct calls send in the password field, so it
    // counts as a credential just like the plain text.
    Add(*Encrypter::Sert(password));
  }
  void ExpectAbsentFrom(const std::vector<std::string>& lines, const char* where) const {
    // Uses EXPECT, not ASSERT, so every line with a secret is reported in one run, each with
    // `where` in front.
    for (const std::string& line : lines)
      for (const std::string& secret : list_) EXPECT_EQ(line.find(secret), std::string::npos) << where << ": " << line;
  }

 private:
  std::vector<std::string> list_;
};

// The SDK in this process, pointed at the dev server.
class AccountsEndToEnd : public testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse. The fake device, the preferences and
  // the log capture are thus in place before the server and the SDK host start, and are still
  // there when those go away.
  engine::ScopedFakeDevice device;
  sftest::TempPrefs prefs;
  engine::log::Capture logs;
  DevServer server{TestSettings()};
  sftest::SdkTestHost sdk;
  UserManager& user = QarnSDK::User();
  std::vector<std::string> events;
  std::vector<UserManager::Result> results;
  Secrets secrets;
  // Handed to CodeFor by Code(), so each call reads only newer output. One address can be sent
  // several codes in a test: the whole-life test takes one for registering and a second one for
  // the recovery.
  std::size_t codesSeen = 0;

  void SetUp() override {
    // A fixed seed makes the engine's random numbers the same in each run.
    engine::Random::Seed(5);
    sdk.config->WebUrl = server.Ums();
    sdk.config->CaFile = server.CaFile();
    sdk.config->AppId = "stepfight-test";
    sdk.config->Timeout = 10;
    sdk.config->VerboseLog = true;  // the verbose lines are scanned too
    sdk.config->SetClientInfo("dev-e2e", "en-US", "DE");
    user.OnInited();
    // Builds a handler for one kind of result. It captures `name` by value, which is fine because
    // the callers pass string literals. Each result becomes a short text such as "login ok" or
    // "login fail 403", the form that Do() returns and the tests compare.
    auto keep = [this](const char* name) {
      return [this, name](UserManager::Result r) {
        results.push_back(r);
        events.push_back(std::string(name) + (r->success ? " ok" : " fail " + std::to_string(r->error)));
        // Only some results are logins, which the cast finds out. Each token received is noted as
        // a secret as it arrives, so renewed tokens are scanned for too, not just the first.
        if (auto login = std::dynamic_pointer_cast<LoginInfo>(r)) secrets.Add(login->access_token);
      };
    };
    user.OnLoginResult.Add(keep("login"));
    user.OnBindResult.Add(keep("bind"));
    user.OnResetPasswordResult.Add(keep("reset"));
    user.OnFindBackPasswordResult.Add(keep("findback"));
    user.OnDeleteResult.Add(keep("delete"));
    // These events hand over more arguments than `keep` accepts, so they have handlers of their
    // own. Their results go into `events` only, not into `results`.
    user.OnRegistResult.Add([this](UserManager::Result r, const std::string&, const std::string&) {
      events.push_back(std::string("regist") + (r->success ? " ok" : " fail " + std::to_string(r->error)));
    });
    user.OnSendVerifyResult.Add([this](UserManager::Result r, AccountType, const std::string&) {
      events.push_back(std::string("sent") + (r->success ? " ok" : " fail " + std::to_string(r->error)));
    });
    user.OnFindBackPasswordVerifyResult.Add([this](bool ok) { events.push_back(ok ? "code ok" : "code refused"); });
    user.OnLogoutResult.Add([this] { events.push_back("logout"); });
    // Popups join the same list, so one that comes after a result is what Do() returns.
    user.OnPopInfo.Add([this](PopupType t) { events.push_back("pop " + __InternalInfoAttribute::GetName(t)); });
  }

  void TearDown() override {
    // The manager outlives the test: its callbacks must not.
    user.OnLoginResult.Clear();
    // The handlers capture `this`, so one left behind would run on a destroyed fixture when a
    // later test uses the same manager. A handler added in SetUp needs its Clear() here.
    user.OnBindResult.Clear();
    user.OnResetPasswordResult.Clear();
    user.OnFindBackPasswordResult.Clear();
    user.OnDeleteResult.Clear();
    user.OnRegistResult.Clear();
    user.OnSendVerifyResult.Clear();
    user.OnFindBackPasswordVerifyResult.Clear();
    user.OnLogoutResult.Clear();
    user.OnPopInfo.Clear();
    // The scan comes last and covers all lines of the test, so a secret may be added at any point
    // of the test body, even after its use.
    secrets.ExpectAbsentFrom(logs.Texts(), "client log");
    // Only the server's error output is scanned. Its standard output carries the codes on purpose,
    // since CodeFor reads them there.
    secrets.ExpectAbsentFrom(server.Process().ErrLines(), "server log");
  }

  void StepUntil(const std::function<bool()>& done) {
    // A failed ASSERT leaves only this helper, not the test that called it. After a timeout the
    // test goes on, and its next comparison usually fails as well.
    ASSERT_TRUE(sftest::StepUntil(sdk.app, done, std::chrono::seconds(30), 0.016f, std::chrono::milliseconds(2)))
        << "waited in vain";
  }
  // Runs `op` and steps until the manager is idle again; the last event.
  std::string Do(const std::function<bool()>& op) {
    // Counted before `op` runs, so an event raised inside the call itself is also seen as new.
    const std::size_t before = events.size();
    EXPECT_TRUE(op());
    // Being idle is not enough, as the manager may be idle before it has reported; the event count
    // must have grown too. An `op` that starts nothing and raises no event therefore waits until
    // the time limit.
    StepUntil([&] { return !user.IsBusying() && events.size() > before; });
    return events.empty() ? "" : events.back();
  }
  std::string Code(const std::string& account) {
    const std::string code = server.CodeFor(account, &codesSeen);
    secrets.Add(code);
    return code;
  }
  bool Free(const std::string& name) {
    // Empty means no answer yet, which differs from the answer false. The callback writes to this
    // local, so the function steps the app until the answer has arrived.
    std::optional<bool> answer;
    EXPECT_TRUE(user.CheckUsable(name, [&](bool ok) { answer = ok; }));
    StepUntil([&] { return answer.has_value(); });
    return *answer;
  }
};

TEST_F(AccountsEndToEnd, AnAccountsWholeLife) {
  const std::string email = "ann.lee@mail.example";
  const std::string phone = "49-15112345678";
  const std::string first = "Passw0rdFirst", second = "Passw0rdSecond", third = "Passw0rdThird";
  // All three are noted before the first call. The password goes from `first` to `second` by a
  // change and to `third` by a recovery, and after each step the replaced one is tried again to
  // prove that it is dead.
  for (const std::string& p : {first, second, third}) secrets.AddPassword(p);

  EXPECT_TRUE(Free(email));
  // Register by e-mail with the code the server issued: logged in.
  EXPECT_EQ(Do([&] { return user.RegistEmail(email, first, true, "ann", "Ann", "Lee"); }), "sent ok");
  // Code() runs inside the operation, after "sent ok" has arrived. The server's line may still be
  // on its way then, and CodeFor waits for it.
  EXPECT_EQ(Do([&] { return user.FinishVerify(AccountType::Email, Code(email)); }), "login ok");
  ASSERT_NE(user.GetLoginInfo(), nullptr);
  EXPECT_EQ(user.GetLoginInfo()->GetUserInfo()->email, email);
  EXPECT_FALSE(Free(email));
  // The stored token is accepted (and renewed).
  const std::string firstToken = user.GetLoginInfo()->access_token;
  EXPECT_EQ(Do([&] { return user.LoginAuth(); }), "login ok");
  // `firstToken` is a copy, so it still holds the old value after the manager has taken over the
  // new login.
  EXPECT_NE(user.GetLoginInfo()->access_token, firstToken);
  EXPECT_EQ(user.GetLoginInfo()->account_type, 1);

  // Bind a phone.
  EXPECT_EQ(Do([&] { return user.BindPhoneNo(phone); }), "sent ok");
  EXPECT_EQ(Do([&] { return user.FinishVerify(AccountType::Phone, Code(phone)); }), "bind ok");
  EXPECT_EQ(user.GetLoginInfo()->GetUserInfo()->phone_number, phone);
  EXPECT_FALSE(Free(phone));

  // Change the password: the old one is refused afterwards.
  EXPECT_EQ(Do([&] { return user.ResetPassword(second, "WrongOld1"); }), "reset fail 412");
  // The refused attempt above has not ended the session: the same login can try again with the
  // right old password.
  EXPECT_EQ(Do([&] { return user.ResetPassword(second, first); }), "reset ok");
  EXPECT_EQ(Do([&] { return user.LoginEmail(email, first); }), "login fail 403");
  EXPECT_EQ(Do([&] { return user.LoginEmail(email, second); }), "login ok");

  // Recover it with a code; the recovery ends the old sessions.
  EXPECT_EQ(Do([&] { return user.SendVerifyFindBackPassword(AccountType::Email, email); }), "sent ok");
  EXPECT_EQ(Do([&] { return user.FinishVerify(AccountType::Email, "000000"); }), "code refused");
  // The wrong try just before has not used up the code, so the issued one is still accepted. It is
  // the second code for this address, found because Code() skips the output already read.
  EXPECT_EQ(Do([&] { return user.FinishVerify(AccountType::Email, Code(email)); }), "code ok");
  EXPECT_EQ(Do([&] { return user.FindBackPassword(third); }), "findback ok");
  // The token kept since the last log-in was ended by the recovery. The refusal also makes the
  // manager drop its stored login, as the next line checks.
  EXPECT_EQ(Do([&] { return user.LoginAuth(); }), "login fail 401");
  EXPECT_EQ(user.GetLoginInfo(), nullptr);
  EXPECT_EQ(Do([&] { return user.LoginEmail(email, second); }), "login fail 403");
  EXPECT_EQ(Do([&] { return user.LoginEmail(email, third); }), "login ok");

  // Log out: the server ends the session too.
  LoginInfo session = *user.GetLoginInfo();
  // Logging out is finished on the client at once, with its event raised inside the call, so no
  // stepping is needed here. The session was copied first because GetLoginInfo() is null from now
  // on.
  EXPECT_TRUE(user.Logout());
  EXPECT_EQ(events.back(), "logout");
  EXPECT_EQ(user.GetLoginInfo(), nullptr);
  auto client = server.Client();
  // Asks the server directly whether the old session is still accepted, and steps the app between
  // tries so that the pending log-out request can go out. The count bounds the wait.
  for (int i = 0; i < 100; ++i) {
    const Json auth = Call(*client, "POST", "/ums/api/loginAuth",
                           {{"game_open_id", session.game_open_id}, {"access_token", session.access_token}});
    if (auth.value("error", 0) == 401) break;
    sdk.app.Step(0.016f);  // the log-out call is still on its way
  }
  // Asked once more outside the loop, so that running out of tries fails the test. This compares
  // the HTTP status, where the loop looked at the "error" field of the body.
  EXPECT_EQ(Call(*client, "POST", "/ums/api/loginAuth",
                 {{"game_open_id", session.game_open_id}, {"access_token", session.access_token}})["_status"],
            401);

  // Delete: refused without a live session, done with one; the names are free again.
  user.DeleteAccount(AccountType::Email, email);
  // Waits only for the manager to be idle, not for a new event as Do() does. The check of the last
  // event below then tells whether the deletion really answered.
  StepUntil([&] { return !user.IsBusying(); });
  // Refused because the log-out above left no session. The account is untouched, so the log-in
  // that follows still works.
  EXPECT_EQ(events.back(), "delete fail 401");
  EXPECT_EQ(Do([&] { return user.LoginEmail(email, third); }), "login ok");
  user.DeleteAccount(AccountType::Email, email);
  StepUntil([&] { return !user.IsBusying(); });
  EXPECT_EQ(events.back(), "delete ok");
  EXPECT_TRUE(Free(email));
  EXPECT_TRUE(Free(phone));
  // 404 says that the account does not exist, where a wrong password for an existing one gave 403
  // above.
  EXPECT_EQ(Do([&] { return user.LoginEmail(email, third); }), "login fail 404");
}

TEST_F(AccountsEndToEnd, WrongAndExpiredCodesAreRefused) {
  const std::string email = "bo@mail.example";
  secrets.AddPassword("Passw0rdBo1");
  EXPECT_EQ(Do([&] { return user.RegistEmail(email, "Passw0rdBo1", false); }), "sent ok");
  const std::string code = Code(email);
  // The guess must differ from the real code: should the server issue 999999, 999998 is sent
  // instead.
  EXPECT_EQ(Do([&] { return user.FinishVerify(AccountType::Email, "999999" == code ? "999998" : "999999"); }),
            "regist fail 407");
  // The code expires on the server's clock.
  auto client = server.Client();
  // Moves the server's clock rather than waiting; TestSettings turns this clock on. Only one wrong
  // try was made before, and a code allows three, so the second 407 comes from the code's age and
  // not from used-up tries.
  ASSERT_EQ(Call(*client, "POST", "/_clock?advance=301")["_status"], 200);
  EXPECT_EQ(Do([&] { return user.FinishVerify(AccountType::Email, code); }), "regist fail 407");
  EXPECT_EQ(user.GetLoginInfo(), nullptr);
}

TEST_F(AccountsEndToEnd, AnExpiredTokenEndsTheStoredLogin) {
  const std::string email = "cy@mail.example";
  secrets.AddPassword("Passw0rdCy1");
  EXPECT_EQ(Do([&] { return user.RegistEmail(email, "Passw0rdCy1", false); }), "sent ok");
  EXPECT_EQ(Do([&] { return user.FinishVerify(AccountType::Email, Code(email)); }), "login ok");
  auto client = server.Client();
  // The factors spell out eight days in seconds, 691200 in all, which is enough for the server to
  // refuse the stored token.
  ASSERT_EQ(Call(*client, "POST", "/_clock?advance=" + std::to_string(8 * 24 * 3600))["_status"], 200);
  EXPECT_EQ(Do([&] { return user.LoginAuthWithOriginal(); }), "login fail 401");
  EXPECT_EQ(user.GetLoginInfo(), nullptr);
}

TEST_F(AccountsEndToEnd, AServerWhoseCertificateIsNotTrustedIsANetworkError) {
  sdk.config->CaFile.clear();  // the system's authorities do not know the dev server's
  EXPECT_EQ(Do([&] { return user.LoginEmail("dee@mail.example", "Passw0rdDee1"); }), "login fail 0");
  // Error 0 alone does not tell what happened; ioerror() marks the failure as one of the network
  // and not an answer from the server. The manager must also be free again afterwards, or no later
  // call could start.
  EXPECT_TRUE(results.back()->ioerror());
  EXPECT_FALSE(user.IsBusying());
  secrets.AddPassword("Passw0rdDee1");
}

// ---- the server's own refusals, called directly --------------------------------------

struct ServerRefusal {
  // Becomes part of the test's name through the generator at the end of the list, so it must be
  // unique and hold only letters, digits and underscores.
  const char* name;
  // Does whatever preparation the case needs on a fresh server and returns the one reply that is
  // judged.
  std::function<Json(DevServer&, httplib::SSLClient&)> run;
  int error;
};

class DevServerRefusal : public testing::TestWithParam<ServerRefusal> {};

// Registers `email` with `storedHash` as its password hash; the session's fields.
httplib::Params Register(DevServer& server, httplib::SSLClient& client, const std::string& email,
                         const std::string& storedHash = std::string(32, 'a')) {
  // Goes through the real steps: ask for a code, read it from the server's output, register with
  // it. The server hands out no code in the reply, so this needs the process as well as the
  // client.
  Call(client, "GET", "/ums/email/api/sendVerifyMail", {{"email", email}});
  std::string folded = email;  // as the server keeps and prints it
  std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) { return std::tolower(c); });
  const Json reply = Call(client, "POST", "/ums/api/registerByEmail",
                          {{"email", email}, {"auth_code", server.CodeFor(folded)}, {"password", storedHash}});
  // A refused registration gives empty fields instead of an exception, so the failure shows up in
  // the call that uses them. The result can be sent as it is, or extended with more fields, as
  // several cases do.
  return {{"game_open_id", reply.value("game_open_id", "")}, {"access_token", reply.value("access_token", "")}};
}

TEST_P(DevServerRefusal, RefusesWithItsCode) {
  // Each case has a server of its own, so that the limits and accounts of one case cannot change
  // the answer of another.
  DevServer server(TestSettings());
  auto client = server.Client();
  const Json reply = GetParam().run(server, *client);
  // The default is true so that a missing or unreadable reply counts as a failure here, not as a
  // refusal.
  EXPECT_EQ(reply.value("success", true), false) << reply.dump();
  EXPECT_EQ(reply.value("error", 0), GetParam().error) << reply.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DevServerRefusal,
    testing::Values(
        ServerRefusal{"CodeSendingIsLimited",
                      [](DevServer&, httplib::SSLClient& c) {
                        Json last;
                        // Only the sixth reply is returned; the first five just use up the limit.
                        for (int i = 0; i < 6; ++i)
                          last = Call(c, "GET", "/ums/email/api/sendVerifyMail", {{"email", "lim@mail.example"}});
                        return last;
                      },
                      409},
        ServerRefusal{"FailedLoginsAreLimited",
                      [](DevServer& s, httplib::SSLClient& c) {
                        Register(s, c, "fl@mail.example");
                        Json last;
                        for (int i = 0; i < 6; ++i)
                          last = Call(c, "POST", "/ums/api/login",
                                      {{"account", "fl@mail.example"}, {"account_type", "1"},
                                       {"token", std::string(32, '0')}});
                        return last;
                      },
                      409},
        ServerRefusal{"CodeUsedUpByWrongTries",
                      [](DevServer& s, httplib::SSLClient& c) {
                        Call(c, "GET", "/ums/email/api/sendVerifyMail", {{"email", "tr@mail.example"}});
                        // Read before the wrong tries. Three tries with "x" use the code up, so
                        // the fourth request is refused with 407 although it carries the right
                        // code.
                        const std::string code = s.CodeFor("tr@mail.example");
                        for (int i = 0; i < 3; ++i)
                          Call(c, "POST", "/ums/api/registerByEmail",
                               {{"email", "tr@mail.example"}, {"auth_code", "x"}, {"password", std::string(32, 'a')}});
                        return Call(c, "POST", "/ums/api/registerByEmail",
                                    {{"email", "tr@mail.example"}, {"auth_code", code},
                                     {"password", std::string(32, 'a')}});
                      },
                      407},
        ServerRefusal{"RegisteringTwice",
                      [](DevServer& s, httplib::SSLClient& c) {
                        Register(s, c, "two@mail.example");
                        Call(c, "GET", "/ums/email/api/sendVerifyMail", {{"email", "two@mail.example"}});
                        // The name being taken decides here, so the answer is 405 and not the 407
                        // given for a bad code.
                        return Call(c, "POST", "/ums/api/registerByEmail",
                                    {{"email", "two@mail.example"}, {"auth_code", s.CodeFor("two@mail.example")},
                                     {"password", std::string(32, 'a')}});
                      },
                      405},
        ServerRefusal{"DeleteOnABareName",
                      [](DevServer& s, httplib::SSLClient& c) {
                        Register(s, c, "bare@mail.example");
                        // Names the account but sends no game_open_id or access_token. Knowing a
                        // name must not be enough to delete it.
                        return Call(c, "DELETE", "/ums/api/delUser",
                                    {{"account", "bare@mail.example"}, {"account_type", "1"}});
                      },
                      401},
        ServerRefusal{"DeleteWithAnotherAccountsSession",
                      [](DevServer& s, httplib::SSLClient& c) {
                        Register(s, c, "victim@mail.example");
                        httplib::Params other = Register(s, c, "other@mail.example");
                        // The session is valid but belongs to the other account, hence 403 and not
                        // the 401 for a missing session. The fields are a multimap, so these are
                        // added beside the session's own.
                        other.emplace("account", "victim@mail.example");
                        other.emplace("account_type", "1");
                        return Call(c, "DELETE", "/ums/api/delUser", other);
                      },
                      403},
        ServerRefusal{"ExternalTokensCannotBeChecked",
                      [](DevServer&, httplib::SSLClient& c) {
                        return Call(c, "POST", "/ums/api/login",
                                    {{"account", "g-1"}, {"account_type", "3"}, {"token", "anything"}});
                      },
                      408},
        ServerRefusal{"RecoveryOfAnUnknownAccount",
                      [](DevServer&, httplib::SSLClient& c) {
                        // The action makes this a request for recovery, which needs an existing
                        // account. Without it the same address would simply be sent a code for
                        // registering.
                        return Call(c, "GET", "/ums/email/api/sendVerifyMail",
                                    {{"email", "nobody@mail.example"}, {"action", "forgetPassword"}});
                      },
                      404},
        ServerRefusal{"OldPasswordGuessesAreLimitedLikeLogIns",
                      [](DevServer& s, httplib::SSLClient& c) {
                        httplib::Params session = Register(s, c, "guess@mail.example");
                        session.emplace("password", std::string(32, 'b'));
                        // Register stored 32 times 'a', so this old password is wrong on each of
                        // the six tries. The session itself is valid, which shows that having one
                        // does not lift the limit.
                        session.emplace("old_password", std::string(32, 'c'));
                        Json last;
                        for (int i = 0; i < 6; ++i) last = Call(c, "POST", "/ums/api/resetPwd", session);
                        return last;
                      },
                      409},
        ServerRefusal{"AnAddressInOtherCaseIsTheSameAccount",
                      [](DevServer& s, httplib::SSLClient& c) {
                        Register(s, c, "dave@mail.example");
                        // Three spellings of one address are used: one to register, one to ask for
                        // the code and one to register again. The code is looked up under the
                        // lower-case name, which is how the server prints it.
                        Call(c, "GET", "/ums/email/api/sendVerifyMail", {{"email", "Dave@Mail.Example"}});
                        return Call(c, "POST", "/ums/api/registerByEmail",
                                    {{"email", "DAVE@mail.example"}, {"auth_code", s.CodeFor("dave@mail.example")},
                                     {"password", std::string(32, 'a')}});
                      },
                      405},
        ServerRefusal{"ForgedSession",
                      [](DevServer& s, httplib::SSLClient& c) {
                        httplib::Params session = Register(s, c, "forge@mail.example");
                        // The account's real id with a made-up token: the id alone must not open a
                        // session.
                        return Call(c, "POST", "/ums/api/loginAuth",
                                    {{"game_open_id", session.find("game_open_id")->second},
                                     {"access_token", std::string(32, 'f')}});
                      },
                      401}),
    [](const testing::TestParamInfo<ServerRefusal>& info) { return info.param.name; });

// How many password hashes the server derived so far (its test clock reports them).
struct HashCount {
  std::int64_t checks = 0, records = 0;
  bool operator==(const HashCount&) const = default;
};
// Advancing by 0 leaves the clock as it is and just reads the counters from the reply. A counter
// that is not reported reads as -1. This works only on servers started with the test clock on.
HashCount Hashes(httplib::SSLClient& client) {
  const Json clock = Call(client, "POST", "/_clock?advance=0");
  return {clock.value("password_checks", std::int64_t{-1}), clock.value("password_records", std::int64_t{-1})};
}

// Requests sent at the same moment, each on its own connection; the error codes answered.
std::vector<int> AllAtOnce(DevServer& server, int count, const std::string& path, const httplib::Params& fields) {
  // Each slot starts at -1 for no answer. Each thread writes only its own slot and the vector
  // never grows, so no lock is needed.
  std::vector<int> errors(static_cast<std::size_t>(count), -1);
  // The latch opens when `count` threads have arrived, so its number must equal the number of
  // threads started; with fewer threads they would wait for ever.
  std::latch start(count);
  std::vector<std::thread> clients;
  for (int i = 0; i < count; ++i) {
    clients.emplace_back([&, i] {
      // The client is built before the wait, so that this work does not spread the requests out in
      // time. `i` is captured by value because the loop goes on changing it.
      auto client = server.Client();
      start.arrive_and_wait();
      errors[static_cast<std::size_t>(i)] = Call(*client, "POST", path, fields).value("error", -1);
    });
  }
  // All threads must end before the function returns: they use `start`, `errors` and the arguments
  // by reference.
  for (std::thread& t : clients) t.join();
  return errors;
}

// 14 wrong passwords at once against a limit of 5: at most 5 are checked, the others are
// refused as limited. Each check is slow (a costly hash), so they would overlap.
TEST(DevServerAccounts, SimultaneousWrongPasswordsGetNoMoreChecksThanTheLimit) {
  // 5000 hash rounds instead of the 32 of TestSettings make each check slow enough for the
  // requests to overlap.
  DevServer server(Json{{"accounts", {{"hash_iterations", 5000}, {"test_clock", true}}}});
  auto client = server.Client();
  const std::string email = "many@mail.example";
  // The account is stored with the Sert form of its password, while a log-in sends the Clark form
  // as its token. A password change sends the Sert form for both the old and the new one.
  httplib::Params session = Register(server, *client, email, *Encrypter::Sert("Passw0rdMany"));
  struct Attack {
    const char* name;
    std::string path;
    httplib::Params fields;
    // The error for a password that was really checked and found wrong: 403 for a log-in, 412 for
    // a password change. 409 means refused without a check.
    int wrong;
  };
  // Starts from the session's fields, because a password change needs a valid session before the
  // old password is looked at.
  httplib::Params reset = session;
  reset.emplace("password", *Encrypter::Sert("Passw0rdNew1"));
  reset.emplace("old_password", *Encrypter::Sert("Passw0rdNope"));
  const std::vector<Attack> attacks{
      {"log-in", "/ums/api/login",
       {{"account", email}, {"account_type", "1"}, {"token", *Encrypter::Clark("Passw0rdNope")}}, 403},
      {"old password", "/ums/api/resetPwd", reset, 412},
  };
  for (const Attack& attack : attacks) {
    const HashCount before = Hashes(*client);
    const std::vector<int> errors = AllAtOnce(server, 14, attack.path, attack.fields);
    // The numbers must add up: 5 answered as wrong and 9 as limited make the 14 sent, and the
    // server's own count of checks rises by the same 5. The second round gets its full 5 after the
    // first has used up its own, so log-ins and password changes are counted apart.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), attack.wrong), 5) << attack.name;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), 409), 9) << attack.name;
    EXPECT_EQ(Hashes(*client).checks - before.checks, 5) << attack.name;
  }
  // The right password is limited too now; after the window it is taken again.
  const httplib::Params right{{"account", email}, {"account_type", "1"}, {"token", *Encrypter::Clark("Passw0rdMany")}};
  EXPECT_EQ(Call(*client, "POST", "/ums/api/login", right).value("error", -1), 409);
  // Moves the clock past the window in which the wrong tries count, so the same request that was
  // just refused now succeeds.
  Call(*client, "POST", "/_clock?advance=601");
  EXPECT_EQ(Call(*client, "POST", "/ums/api/login", right).value("success", false), true);
}

// Right passwords at the same moment all get in: a check waits for one under way rather
// than being refused.
TEST(DevServerAccounts, SimultaneousRightPasswordsAllLogIn) {
  DevServer server(Json{{"accounts", {{"hash_iterations", 5000}, {"test_clock", true}}}});
  auto client = server.Client();
  Register(server, *client, "crowd@mail.example", *Encrypter::Sert("Passw0rdCrowd"));
  const std::vector<int> errors =
      AllAtOnce(server, 14, "/ums/api/login",
                {{"account", "crowd@mail.example"}, {"account_type", "1"}, {"token", *Encrypter::Clark("Passw0rdCrowd")}});
  // Success carries error 0, while a lost reply would leave -1. 14 is well above the limit of 5,
  // so right passwords do not use that limit up.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), 0), 14);
}

// No password is hashed for a request whose code or account name has not passed.
TEST(DevServerAccounts, PasswordsAreHashedOnlyAfterACodeOrNameCheck) {
  DevServer server(TestSettings());
  auto client = server.Client();
  Register(server, *client, "known@mail.example");
  // Five wrong log-ins bring this account to its limit, which the case "log-in past the limit"
  // below relies on.
  for (int i = 0; i < 5; ++i)
    Call(*client, "POST", "/ums/api/login",
         {{"account", "known@mail.example"}, {"account_type", "1"}, {"token", std::string(32, '0')}});
  // These two requests leave a live code for each address, so the wrong-code cases fail because
  // the code differs and not because none was sent.
  Call(*client, "GET", "/ums/email/api/sendVerifyMail", {{"email", "new@mail.example"}});
  Call(*client, "GET", "/ums/email/api/sendVerifyMail", {{"email", "known@mail.example"}, {"action", "forgetPassword"}});
  const std::string password = std::string(32, 'a');
  // The requests are stored as functions and run one at a time in the loop, so that the counters
  // can be read just before and just after each.
  const std::vector<std::pair<const char*, std::function<Json()>>> requests{
      {"registration with a wrong code",
       [&] { return Call(*client, "POST", "/ums/api/registerByEmail",
                         {{"email", "new@mail.example"}, {"auth_code", "000000"}, {"password", password}}); }},
      {"registration without a code sent",
       [&] { return Call(*client, "POST", "/ums/api/registerByEmail",
                         {{"email", "none@mail.example"}, {"auth_code", "123456"}, {"password", password}}); }},
      {"registration of a taken name",
       [&] { return Call(*client, "POST", "/ums/api/registerByEmail",
                         {{"email", "KNOWN@mail.example"}, {"auth_code", "123456"}, {"password", password}}); }},
      {"recovery with a wrong code",
       [&] { return Call(*client, "POST", "/ums/api/findBackPassword",
                         {{"account_type", "1"}, {"account", "known@mail.example"}, {"auth_code", "000000"},
                          {"password", password}}); }},
      {"recovery of an unknown account",
       [&] { return Call(*client, "POST", "/ums/api/findBackPassword",
                         {{"account_type", "1"}, {"account", "who@mail.example"}, {"auth_code", "000000"},
                          {"password", password}}); }},
      {"log-in to an unknown account",
       [&] { return Call(*client, "POST", "/ums/api/login",
                         {{"account", "who@mail.example"}, {"account_type", "1"}, {"token", std::string(32, '0')}}); }},
      {"log-in past the limit",
       [&] { return Call(*client, "POST", "/ums/api/login",
                         {{"account", "known@mail.example"}, {"account_type", "1"}, {"token", std::string(32, '0')}}); }},
      {"password change without a session",
       [&] { return Call(*client, "POST", "/ums/api/resetPwd",
                         {{"game_open_id", "o1"}, {"access_token", "x"}, {"old_password", password},
                          {"password", password}}); }},
  };
  for (const auto& [name, request] : requests) {
    const HashCount before = Hashes(*client);
    const Json reply = request();
    EXPECT_EQ(reply.value("success", true), false) << name;
    // Compares both counters, so neither checking a password nor deriving a new record may have
    // happened. The reply is printed to show which refusal was given.
    EXPECT_EQ(Hashes(*client), before) << name << ": " << reply.dump();
  }
}

// Names are kept folded; rows kept before folding are folded at start, and two that differ
// only in case each answer to their own spelling.
TEST(DevServerAccounts, EmailNamesAreFoldedAndKeptRowsStayLoadable) {
  // Declared outside the inner block so that the folder outlives the first server and the second
  // one finds the same database.
  sftest::TempDir data;
  const auto login = [](httplib::SSLClient& c, const std::string& account, const std::string& password) {
    const Json reply = Call(c, "POST", "/ums/api/login",
                            {{"account", account}, {"account_type", "1"}, {"token", *Encrypter::Clark(password)}});
    // On success gives the address as the server keeps it, otherwise the whole reply, so a failed
    // comparison shows why the log-in was refused.
    return reply.value("success", false) ? reply["data"]["user_list"][0].value("email", "") : reply.dump();
  };
  {
    // The block ends this server before the database file is opened directly below.
    DevServer server(TestSettings(), data.Path());
    auto client = server.Client();
    Register(server, *client, "Dave@Mail.Example", *Encrypter::Sert("Passw0rdDave"));
    EXPECT_EQ(login(*client, "DAVE@mail.EXAMPLE", "Passw0rdDave"), "dave@mail.example");
    EXPECT_EQ(Call(*client, "GET", "/ums/api/checkAccountUnique", {{"account", "dave@MAIL.example"}}).value("error", 0),
              405);
    // Three accounts for the rows edited below: "old" gets mixed case, and "other" is renamed to
    // differ from "pair" only in case. Each has its own password, so a log-in proves which row
    // answered.
    Register(server, *client, "old@mail.example", *Encrypter::Sert("Passw0rdOld1"));
    Register(server, *client, "pair@mail.example", *Encrypter::Sert("Passw0rdPair"));
    Register(server, *client, "other@mail.example", *Encrypter::Sert("Passw0rdOther"));
  }
  // As an older version kept them: one in mixed case, one that differs from another only in case.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((data.Path() / "devserver.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "UPDATE accounts SET email = 'Old@Mail.Example' WHERE email = 'old@mail.example';"
                         "UPDATE accounts SET email = 'Pair@Mail.Example' WHERE email = 'other@mail.example';",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Closed before the next server starts, so that this connection holds nothing on the file.
  sqlite3_close(db);

  // Starts on the edited rows, with the settings file the first server left in the folder.
  DevServer server(Json::object(), data.Path());
  auto client = server.Client();
  EXPECT_EQ(login(*client, "OLD@mail.example", "Passw0rdOld1"), "old@mail.example") << "folded at start";
  EXPECT_EQ(login(*client, "Pair@Mail.Example", "Passw0rdOther"), "Pair@Mail.Example") << "its own spelling";
  EXPECT_EQ(login(*client, "pair@mail.example", "Passw0rdPair"), "pair@mail.example");
  EXPECT_EQ(login(*client, "PAIR@MAIL.EXAMPLE", "Passw0rdPair"), "pair@mail.example") << "any other: the folded one";
  const std::vector<std::string> err = server.Process().ErrLines();
  // Exactly one line: the pair is reported once, and the row that could be folded is not reported.
  EXPECT_EQ(std::count_if(err.begin(), err.end(),
                          [](const std::string& l) { return l.find("differ from another only in case") != std::string::npos; }),
            1);
}

TEST(DevServerAccounts, CodesPageListsLiveCodesAndTheLogNone) {
  DevServer server(TestSettings());
  auto client = server.Client();
  Call(*client, "GET", "/ums/mobile/api/sendMsg", {{"phone_number", "49-1511111111"}});
  const std::string code = server.CodeFor("49-1511111111");
  const Json page = Call(*client, "GET", "/_codes");
  // Must hold before the elements are read: `page` is const, and indexing a const JSON value does
  // not create what is missing.
  ASSERT_EQ(page.at("codes").size(), 1u);
  EXPECT_EQ(page["codes"][0]["code"], code);
  EXPECT_EQ(page["codes"][0]["tries_left"], 3);
  // The code may appear on standard output, where CodeFor has just read it, but not in the log on
  // standard error.
  for (const std::string& line : server.Process().ErrLines()) EXPECT_EQ(line.find(code), std::string::npos) << line;
}

// ---- the console, as separate processes sharing one preference store -----------------

class AccountConsole : public testing::Test {
 protected:
  DevServer server{TestSettings()};
  // Keeps the preference file that all console processes of a test share. It is the only thing
  // that carries a login from one process to the next.
  sftest::TempDir home;
  Secrets secrets;

  std::unique_ptr<sftest::ChildProcess> Console(const std::vector<std::string>& command) {
    // The order counts: the program's own option, then "account" with its options, and the command
    // with its arguments last. --verbose is on so that the detailed log lines are scanned too.
    std::vector<std::string> args{"--prefs", (home / "prefs.db").string(), "account", "--server", server.Ums(),
                                  "--ca-file", server.CaFile(), "--verbose"};
    args.insert(args.end(), command.begin(), command.end());
    return std::make_unique<sftest::ChildProcess>(SF_STEPFIGHT_PROGRAM, args);
  }
  static std::optional<Json> Event(sftest::ChildProcess& p, const std::string& event, std::size_t from = 0) {
    auto line = p.WaitForLine(
        [&](const std::string& text) {
          // Lines that are not JSON objects are passed over, so other output between the events
          // does no harm.
          const Json j = Json::parse(text, nullptr, false);
          return j.is_object() && j.value("event", "") == event;
        },
        std::chrono::seconds(30), from);
    // An empty result means that the event did not come in time. Callers assert on it before they
    // look inside.
    if (!line) return std::nullopt;
    return Json::parse(*line);
  }
  void Scan(sftest::ChildProcess& p) {
    // Both streams are scanned, unlike the server's: the console has no reason to print a
    // credential on either.
    secrets.ExpectAbsentFrom(p.ErrLines(), "console log");
    secrets.ExpectAbsentFrom(p.OutLines(), "console output");
  }
  // Registers `email` through the console and leaves it logged in.
  void RegisterAndLogIn(const std::string& email, const std::string& password) {
    secrets.AddPassword(password);
    auto p = Console({"register-email", email, password});
    // Waits until the console reports the sending before the code is looked up. The process stays
    // alive meanwhile and takes the code as a command on its standard input.
    ASSERT_TRUE(Event(*p, "send_verify"));
    const std::string code = server.CodeFor(email);
    secrets.Add(code);
    p->WriteLine("verify email " + code);
    auto login = Event(*p, "login");
    ASSERT_TRUE(login);
    ASSERT_EQ((*login)["success"], true);
    // The end of input lets the console finish; the exit code 0 then confirms a clean end. The
    // login stays behind in the shared preference file.
    p->CloseInput();
    EXPECT_EQ(p->Wait(), 0);
  }
};

TEST_F(AccountConsole, DeleteEndsTheAccountAndTheLoginKeptHere) {
  RegisterAndLogIn("fay@mail.example", "Passw0rdFay1");
  {
    // A new process that has only the preference file to go by: the session it deletes with is the
    // one that registering stored.
    auto p = Console({"delete"});
    auto deleted = Event(*p, "delete");
    ASSERT_TRUE(deleted);
    EXPECT_EQ((*deleted)["success"], true) << deleted->dump();
    EXPECT_EQ(p->Wait(), 0);
  }
  auto p = Console({"whoami"});
  auto who = Event(*p, "whoami");
  ASSERT_TRUE(who);
  // A third process looks at the store, so this proves that the login was removed from the file
  // and not just from the memory of the process that deleted it.
  EXPECT_EQ((*who)["logged_in"], false) << who->dump();
  EXPECT_FALSE(who->contains("game_open_id")) << who->dump();
  EXPECT_EQ(p->Wait(), 0);
}

// Settings that cannot work are one line on standard error and exit 2, before the console is
// ready (so before any request).
TEST_F(AccountConsole, UnusableServerAddressOrCaFileIsOneLineBeforeAnyRequest) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // The expected texts are only the beginnings of the lines. In the last case the message shows
  // the address without its "?key=k" part, so a key in the query does not end up on the screen.
  const Case cases[] = {
      {{"--server", server.Ums(), "--ca-file", (home / "missing.pem").string()},
       "stepfight account: the CA file " + (home / "missing.pem").string() + " cannot be read"},
      {{"--server", "127.0.0.1:8443/ums", "--ca-file", server.CaFile()},
       "stepfight account: the account server address 127.0.0.1:8443/ums is not usable: "},
      {{"--server", "ftp://127.0.0.1/ums?key=k", "--ca-file", server.CaFile()},
       "stepfight account: the account server address ftp://127.0.0.1/ums is not usable: the scheme is not http or https"},
  };
  // Builds the arguments itself, because Console() would add a working server address and CA file.
  // "auth" is a command that would contact the server if the settings were accepted.
  for (const Case& c : cases) {
    std::vector<std::string> args{"--prefs", (home / "prefs.db").string(), "account"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("auth");
    sftest::ChildProcess p(SF_STEPFIGHT_PROGRAM, args);
    EXPECT_EQ(p.Wait(), 2);
    // The streamed part is evaluated only when the check fails, that is when there is a first line
    // to show.
    EXPECT_TRUE(p.OutLines().empty()) << p.OutLines().front();
    const auto err = p.ErrLines();
    ASSERT_EQ(err.size(), 1u) << testing::PrintToString(err);
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(err[0].rfind(c.says, 0), 0u) << err[0];
  }
}

// A call that gets no answer says what the network said (here: the server's certificate is
// not trusted by the system's authorities), not a bare error 0.
TEST_F(AccountConsole, ANetworkFailureCarriesTheNetworksOwnWords) {
  std::vector<std::string> args{"--prefs", (home / "prefs.db").string(), "account", "--server", server.Ums(),
                                "login", "gil@mail.example", "Passw0rdGil1"};
  secrets.AddPassword("Passw0rdGil1");
  sftest::ChildProcess p(SF_STEPFIGHT_PROGRAM, args);
  auto login = Event(p, "login");
  ASSERT_TRUE(login);
  EXPECT_EQ((*login)["success"], false);
  // A missing "error" field keeps a network failure apart from a refusal by the server, which has
  // a number. Only the word "certificate" is looked for, as the rest is the network library's
  // wording.
  EXPECT_FALSE(login->contains("error")) << login->dump();
  EXPECT_NE((*login).value("network_error", "").find("certificate"), std::string::npos) << login->dump();
  // Exit 1 is for a call that failed, 2 for settings or commands that cannot be used.
  EXPECT_EQ(p.Wait(), 1);
  Scan(p);
}

// `check` prints an answer only when the server gave one; a server that fails, replies garbage
// or cannot be reached is one line on standard error naming why, and exit 1.
TEST(AccountConsoleCheck, AFailureIsAnErrorNotAnAnswer) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    bool unreachable;
    std::string out;  // the check line on standard output, "" for none
    std::string err;  // the start of the one error line, "" for none
    int code;
  };
  const std::string says = "stepfight account: check ann@mail.example: could not tell whether the name is free: ";
  // "taken" is an answer too: the reply has success false with error 405, yet the console prints
  // free:false and exits 0. Only the last three cases, where nothing was learned about the name,
  // exit 1.
  const Case cases[] = {
      {"free", 200, R"({"success":true,"error":0})", false, R"({"event":"check","free":true})", "", 0},
      {"taken", 200, R"({"success":false,"error":405,"message":"exists"})", false,
       R"({"event":"check","free":false})", "", 0},
      {"server error", 500, R"({"success":false,"error":500})", false, "",
       says + "the server answered error 500: HTTP/1.1 500 Internal Server Error", 1},
      {"garbage", 200, "<html>", false, "", says + "the reply cannot be read: ", 1},
      {"closed port", 0, "", true, "", says + "no answer from the account server: Failed to connect", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, so nothing kept by one run can affect the next.
    sftest::TempDir home;
    sftest::LoopbackHttpServer server([&](const httplib::Request&, httplib::Response& res, int) {
      res.status = c.status;
      res.set_content(c.body, "application/json");
    });
    // The local server is started for each case, but in the unreachable one the console is given
    // another address, so the status and body of that case are never sent.
    const std::string base = c.unreachable ? sftest::RefusingBase() : server.Base();
    sftest::ChildProcess p(SF_STEPFIGHT_PROGRAM, {"--prefs", (home / "prefs.db").string(), "account", "--server",
                                                  base + "/ums/", "check", "ann@mail.example"});
    EXPECT_EQ(p.Wait(std::chrono::seconds(60)), c.code);
    std::vector<std::string> checks;
    for (const std::string& line : p.OutLines()) {
      // Picks out the check lines alone: other output is allowed, but an answer line in a failed
      // case, or a second one, is not.
      if (line.find(R"("event":"check")") != std::string::npos) checks.push_back(line);
    }
    EXPECT_EQ(checks, c.out.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.out});
    std::vector<std::string> errors;
    for (const std::string& line : p.ErrLines()) {
      // Log lines on standard error are ignored; just the console's own error messages are
      // counted.
      if (line.rfind("stepfight account: ", 0) == 0) errors.push_back(line);
    }
    if (c.err.empty()) {
      EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
    } else {
      ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(p.ErrLines());
      EXPECT_EQ(errors[0].rfind(c.err, 0), 0u) << errors[0];
    }
  }
}

TEST_F(AccountConsole, RegisterThenARestartRestoresTheLoginByToken) {
  const std::string email = "eve@mail.example";
  secrets.AddPassword("Passw0rdEve1");
  {
    // Taken before the process starts, so the time measured from here can only be longer than the
    // time since the code was sent. That keeps the lower bound below valid on a slow machine.
    const auto launched = std::chrono::steady_clock::now();
    auto p = Console({"register-email", email, "Passw0rdEve1"});
    auto sent = Event(*p, "send_verify");
    ASSERT_TRUE(sent);
    EXPECT_EQ((*sent)["success"], true);
    // The countdown runs on the real clock from the code's sending, which lies between the
    // launch and the line: it shows the whole 180 seconds less at most the seconds since then
    // (and one more for a second begun on the way).
    const auto since = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - launched);
    const int remain = (*sent)["remain_seconds"].get<int>();
    EXPECT_LE(remain, 180);
    // With 3 whole seconds since the launch, 176 to 180 are accepted: 180 - 3 - 1 = 176. The extra
    // 1 is needed because the cast cuts off the fraction of a second.
    EXPECT_GE(remain, 180 - static_cast<int>(since.count()) - 1) << since.count() << " s since the launch";
    const std::string code = server.CodeFor(email);
    secrets.Add(code);
    p->WriteLine("verify email " + code);
    auto login = Event(*p, "login");
    ASSERT_TRUE(login);
    EXPECT_EQ((*login)["success"], true);
    p->CloseInput();
    EXPECT_EQ(p->Wait(), 0);
    Scan(*p);
  }
  {
    // A fresh process with no password given: the login can only come from the token in the
    // preference file.
    auto p = Console({"auth"});
    auto login = Event(*p, "login");
    ASSERT_TRUE(login);
    EXPECT_EQ((*login)["success"], true);
    EXPECT_EQ((*login)["account_type"], 1);
    EXPECT_EQ(p->Wait(), 0);
    Scan(*p);
  }
  {
    auto p = Console({"whoami"});
    auto who = Event(*p, "whoami");
    ASSERT_TRUE(who);
    EXPECT_EQ((*who)["email"], email);
    EXPECT_EQ(p->Wait(), 0);
  }
  {
    auto p = Console({"logout"});
    EXPECT_TRUE(Event(*p, "logout"));
    EXPECT_EQ(p->Wait(), 0);
  }
  {
    // After the log-out there is no stored token to try, so the console answers with a popup event
    // and not a failed login, and exits 1.
    auto p = Console({"auth"});
    auto popup = Event(*p, "popup");
    ASSERT_TRUE(popup);
    EXPECT_EQ((*popup)["type"], "NotLogin");
    EXPECT_EQ(p->Wait(), 1);
  }
  {
    auto p = Console({"frobnicate"});
    // A word that is no command counts as wrong use, with the same exit code 2 as unusable
    // settings.
    EXPECT_EQ(p->Wait(), 2);
  }
  // One server served all these processes, so a single scan at the end covers the whole sequence.
  // This fixture has no TearDown that would do it.
  secrets.ExpectAbsentFrom(server.Process().ErrLines(), "server log");
}

}  // namespace
