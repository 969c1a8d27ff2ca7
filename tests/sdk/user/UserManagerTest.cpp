// The account manager against a scripted account server on 127.0.0.1: what each operation
// sends, the callbacks and busy periods it produces, its refusals, and its log lines.
// httplib first: the resolver header it pulls in defines DELETE, which HttpVerb.h removes.
#include <httplib.h>

#include "sdk/account/UserManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/device/FakeDevice.h"
#include "engine/device/JavaBridge.h"
#include "engine/store/Prefs.h"
#include "sdk/account/Encrypter.h"
#include "sdk/account/LocalCache.h"
#include "sdk/core/ClientHelper.h"
#include "sdk/core/Define.h"
#include "sdk/core/JsonRecord.h"
#include "tests/sdk/core/SdkTestHost.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/StepUntil.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestServices.h"

namespace {

using namespace com::qarn::sdk;
using testing::ElementsAre;
using Fields = std::vector<std::pair<std::string, std::string>>;

// One request as the account server saw it, reduced to what the tests compare. The fields are a
// list and not a map because the tests check the order in which they were sent.
struct Hit {
  std::string method;
  std::string path;  // below the base address, e.g. "api/login"
  Fields fields;     // query or form fields in the order sent

  std::string Field(const std::string& key) const {
    // The first field with the key wins. A missing field gives a marker text instead of an empty
    // string, so it cannot pass for a field that was sent empty.
    for (const auto& [k, v] : fields)
      if (k == key) return v;
    return "<absent>";
  }
  // Order and repeats are kept, so one ElementsAre check on the result proves that the request has
  // exactly these fields in this order and no extra one.
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const auto& field : fields) keys.push_back(field.first);
    return keys;
  }
};

// Splits text of the form a=1&b=2 and decodes both halves. Cutting comes before decoding, so an
// escaped %26 or %3D inside a value stays part of it: email=a%40b&rand=7 gives email with a@b and
// rand with 7. Empty text gives no fields.
Fields ParseFields(const std::string& text) {
  Fields fields;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(start, end - start);
    const std::size_t eq = pair.find('=');
    fields.emplace_back(httplib::detail::decode_url(pair.substr(0, eq), true),
                        eq == std::string::npos ? "" : httplib::detail::decode_url(pair.substr(eq + 1), true));
    start = end + 1;
  }
  return fields;
}

// A scripted account server: one reply function per path below "/ums/"; records every request.
class ScriptedServer {
 public:
  using Reply = std::function<std::pair<int, std::string>(const Hit&)>;

  // Replaces an earlier reply for the path, which lets one test go through a series of answers.
  // The lock is needed because the server may look up replies from its own thread while the test
  // sets them.
  void On(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
  }
  void OnJson(const std::string& path, std::string body, int status = 200) {
    On(path, [body, status](const Hit&) { return std::make_pair(status, body); });
  }
  std::string Base() const { return server_.Base() + "/ums/"; }
  std::vector<Hit> Hits() const {
    std::vector<Hit> hits;
    for (const auto& request : server_.Requests()) hits.push_back(HitOf(request.method, request.target, request.body));
    return hits;
  }

 private:
  static Hit HitOf(const std::string& method, const std::string& target, const std::string& body) {
    const std::size_t q = target.find('?');
    const std::string path = target.substr(0, q);
    // substr(5) drops the five characters of /ums/, so a target of /ums/api/login?rand=7 gives the
    // path api/login. A target without that prefix keeps its full path.
    Hit hit{method, path.rfind("/ums/", 0) == 0 ? path.substr(5) : path, {}};
    // A POST carries its fields in the body; for other methods they are read from the query, which
    // counts as empty when the target has no question mark.
    hit.fields = ParseFields(method == "POST" ? body : q == std::string::npos ? "" : target.substr(q + 1));
    return hit;
  }
  void Answer(const httplib::Request& req, httplib::Response& res) {
    const Hit hit = HitOf(req.method, req.target, req.body);
    Reply reply;
    {
      std::lock_guard lock(mutex_);
      // The reply function is copied out under the lock and run after the lock is released. A
      // reply may therefore call On() without a deadlock, and replacing the entry meanwhile does
      // not destroy the function being run.
      if (auto it = replies_.find(hit.path); it != replies_.end()) reply = it->second;
    }
    // A path with no scripted reply answers 404 with a JSON failure, so an unexpected request
    // shows up as a failed operation and not as a hang.
    auto [status, body] = reply ? reply(hit) : std::make_pair(404, std::string(R"({"success":false,"error":404})"));
    res.status = status;
    res.set_content(body, "application/json");
  }

  mutable std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  // Declared last because its handler uses the mutex and the map: members are built in order and
  // destroyed in reverse, so both exist before the server and outlive it.
  sftest::LoopbackHttpServer server_{[this](const httplib::Request& req, httplib::Response& res, int) { Answer(req, res); }};
};


// Builds a successful login answer. The values are pasted in without JSON escaping, so they must
// not hold quotes or backslashes. user_list holds one record even when the e-mail is empty, while
// user_social_list is empty unless a social type is named, for which the open id is s-1.
std::string LoginReply(int type, const std::string& openId, const std::string& token, const std::string& email = "",
                       const std::string& social = "") {
  std::string socials = social.empty() ? "" : R"({"social_type":")" + social + R"(","open_id":"s-1"})";
  return R"({"success":true,"error":0,"message":"","account_type":)" + std::to_string(type) +
         R"(,"game_open_id":")" + openId + R"(","access_token":")" + token +
         R"(","data":{"user_list":[{"email":")" + email + R"("}],"user_social_list":[)" + socials + "]}}";
}

constexpr const char* kOk = R"({"success":true,"error":0,"message":""})";

// A Facebook login adapter whose answers the test gives.
class FakeFacebook : public ILoginInterface {
 public:
  AccountType GetAccountType() override { return AccountType::Facebook; }
  // Only counts the call. The answer comes when the test invokes the stored handler, so a test can
  // look at the state between request and answer.
  void Login() override { ++logins; }
  void RegisteOnLoginResult(OnLoginResultHandler h) override { handler = std::move(h); }
  int logins = 0;
  OnLoginResultHandler handler;
};

// Gives each test a manager wired to a fake device, temporary preferences, a host with its
// configuration and the scripted server. SetUp() leaves the manager not yet started: a test calls
// Start(), or StoreLogin() when a login has to be in the cache first. Callbacks are turned into
// short texts in events, and flows are checked by comparing that list.
class UserManagerTest : public testing::Test {
 protected:
  engine::ScopedFakeDevice device;
  sftest::TempPrefs prefs;
  sftest::SdkTestHost sdk;
  engine::log::Capture logs;
  ScriptedServer server;
  std::shared_ptr<engine::JavaMethodTable> google = std::make_shared<engine::JavaMethodTable>();
  std::shared_ptr<FakeFacebook> facebook = std::make_shared<FakeFacebook>();
  UserManager user;
  // The time the SDK's clock returns. It stands still unless a test adds to it, so countdowns and
  // timings come out exact.
  double now = 1.8e9;
  // Every callback, as short text, in the order raised.
  std::vector<std::string> events;
  std::vector<UserManager::Result> results;

  void SetUp() override {
    engine::Random::Seed(11);
    ClientHelper::SetClock([this] { return now; });
    sdk.config->WebUrl = server.Base();
    sdk.config->AppId = "app-7";
    sdk.config->Timeout = 5;
    sdk.config->GooleClientId = "client-g";
    sdk.config->SetClientInfo("dev-1", "en-US", "US");
    // The sign-in class takes the call and returns nothing; a test gives the result itself through
    // OnInternalLoginResult().
    google->Define("Login", [](const engine::JavaArgs&) { return std::nullopt; });
    engine::JavaBridge::RegisterClass(Define::GOOGLE_LOGIN_CLASS_NAME, google);
    Listen();
  }

  void Start(bool withFacebook = true) {
    user.OnInited(withFacebook ? std::vector<std::shared_ptr<ILoginInterface>>{facebook}
                               : std::vector<std::shared_ptr<ILoginInterface>>{});
  }

  void Listen() {
    // The handlers capture keep by value, because the local lambda is gone once Listen() returns
    // while the handlers stay with the manager.
    auto keep = [this](const char* name, const UserManager::Result& r) {
      results.push_back(r);
      events.push_back(std::string(name) + (r->success ? " ok" : " fail " + std::to_string(r->error)));
    };
    user.OnLoginResult.Add([keep](UserManager::Result r) { keep("login", r); });
    user.OnLogoutResult.Add([this] { events.push_back("logout"); });
    // Registration and code sending add two texts per callback, first the outcome and then the
    // arguments, so the expected lists hold pairs such as sent ok followed by the account kind and
    // address.
    user.OnRegistResult.Add([this, keep](UserManager::Result r, const std::string& account, const std::string& password) {
      keep("regist", r);
      events.push_back("regist " + account + " " + password);
    });
    user.OnSendVerifyResult.Add([this, keep](UserManager::Result r, AccountType type, const std::string& account) {
      keep("sent", r);
      events.push_back("sent " + __InternalInfoAttribute::GetName(type) + " " + account);
    });
    user.OnDeleteResult.Add([keep](UserManager::Result r) { keep("delete", r); });
    user.OnBindResult.Add([keep](UserManager::Result r) { keep("bind", r); });
    user.OnResetPasswordResult.Add([keep](UserManager::Result r) { keep("reset", r); });
    user.OnFindBackPasswordResult.Add([keep](UserManager::Result r) { keep("findback", r); });
    user.OnFindBackPasswordVerifyResult.Add(
        [this](bool ok) { events.push_back(std::string("code check ") + (ok ? "ok" : "refused")); });
    user.OnBusySwitch.Add([this](bool busy, BusyReason reason) {
      events.push_back((busy ? "busy+" : "busy-") + __InternalInfoAttribute::GetName(reason));
    });
    user.OnPopInfo.Add([this](PopupType type) { events.push_back("pop " + __InternalInfoAttribute::GetName(type)); });
  }

  // Steps frames until the manager is idle again.
  void Settle() {
    // Results are raised after the busy period ends, as in busy-Login followed by login ok, so
    // three more frames are stepped for whatever still follows.
    ASSERT_TRUE(sftest::StepUntil(sdk.app, [this] { return !user.IsBusying(); })) << "the manager stayed busy";
    for (int i = 0; i < 3; ++i) sdk.app.Step(0.016f);
  }

  void StepUntil(const std::function<bool()>& done) { ASSERT_TRUE(sftest::StepUntil(sdk.app, done)) << "waited in vain"; }

  void StoreLogin(int type, const std::string& social = "") {
    auto login = std::make_shared<LoginInfo>();
    ASSERT_TRUE(FromJsonInto(LoginReply(type, "open-1", "tok-OLD-1", "old@mail.example", social), *login));
    // The login goes into the store through a separate LocalCache before Start(), so that the
    // manager finds it there when it starts up.
    LocalCache().SetLoginInfo(login);
    Start();
  }

  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const Hit& hit : server.Hits()) paths.push_back(hit.method + " " + hit.path);
    return paths;
  }
};

// ---- refusals -------------------------------------------------------------------------

struct Refusal {
  const char* name;
  bool loggedIn;  // a valid e-mail login is stored
  bool network;
  std::function<bool(UserManager&)> op;
  const char* prompt;  // expected prompt, or nullptr for a refusal without one
};

class UserManagerRefusal : public UserManagerTest, public testing::WithParamInterface<Refusal> {};

TEST_P(UserManagerRefusal, RefusesWithItsPromptSendsNothingAndStaysIdle) {
  const Refusal& c = GetParam();
  // The stored login is of the e-mail kind with a Google social record, which
  // BindOriginalAlreadyBound relies on. The other branch starts without adapters, which
  // FacebookWithoutAdapter needs.
  if (c.loggedIn) StoreLogin(1, "google");
  else Start(false);
  device->reachability = c.network ? engine::NetworkReachability::LocalNetwork : engine::NetworkReachability::None;
  EXPECT_FALSE(c.op(user));
  if (c.prompt) EXPECT_THAT(events, ElementsAre(std::string("pop ") + c.prompt));
  else EXPECT_TRUE(events.empty());
  EXPECT_FALSE(user.IsBusying());
  // A request could still leave a few frames after the refusal, so the empty hit list is checked
  // only after stepping on.
  Settle();
  EXPECT_TRUE(server.Hits().empty());
}

const auto kBind = [](UserManager& u) { return u.Bind(AccountType::Google, "g-1", "gtok", ""); };

// Rows with two bad inputs fix the order of the checks. An e-mail login with a bad address and a
// weak password prompts for the account, while a phone login with the short code 123 and a bad
// number prompts for the token. Rows expecting NotLogin or InvalidNetwork use valid input, so that
// nothing else can cause the refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserManagerRefusal,
    testing::Values(
        Refusal{"EmailInvalidAddress", false, true, [](UserManager& u) { return u.LoginEmail("a@b", "Passw0rdX"); },
                "InvalidAccount"},
        Refusal{"EmailCheckedBeforePassword", false, true, [](UserManager& u) { return u.LoginEmail("x@y", "weak"); },
                "InvalidAccount"},
        Refusal{"EmailPasswordWithoutUpperCase", false, true,
                [](UserManager& u) { return u.LoginEmail("ann@mail.example", "passw0rdx"); }, "InvalidToken"},
        Refusal{"PhoneShortCodeBeforeNumber", false, true,
                [](UserManager& u) { return u.Login(AccountType::Phone, "bad", "123", std::nullopt); }, "InvalidToken"},
        Refusal{"PhoneInvalidNumber", false, true,
                [](UserManager& u) { return u.Login(AccountType::Phone, "86-12", "1234", std::nullopt); },
                "InvalidAccount"},
        Refusal{"PhoneLoginInvalidNumber", false, true, [](UserManager& u) { return u.LoginPhoneNo("0-1234567"); },
                "InvalidAccount"},
        Refusal{"RegistEmailWeakPassword", false, true,
                [](UserManager& u) { return u.RegistEmail("ann@mail.example", "Short1", false); }, "InvalidToken"},
        Refusal{"RegistPhoneInvalid", false, true, [](UserManager& u) { return u.RegistPhone("86", true); },
                "InvalidAccount"},
        Refusal{"BindEmailInvalid", true, true, [](UserManager& u) { return u.BindEmail("no-at-sign"); },
                "InvalidAccount"},
        Refusal{"LoginAuthWithoutLogin", false, true, [](UserManager& u) { return u.LoginAuth(); }, "NotLogin"},
        Refusal{"BindWithoutLogin", false, true, kBind, "NotLogin"},
        Refusal{"BindOriginalWithoutLogin", false, true, [](UserManager& u) { return u.BindOriginal(); }, "NotLogin"},
        Refusal{"BindOriginalAlreadyBound", true, true, [](UserManager& u) { return u.BindOriginal(); }, "BeenBind"},
        Refusal{"FacebookWithoutAdapter", false, true, [](UserManager& u) { return u.LoginFacebook(); },
                "PluginsNull"},
        Refusal{"ResetWeakNewPassword", true, true,
                [](UserManager& u) { return u.ResetPassword("weakpass", "Passw0rdX"); }, "InvalidToken"},
        Refusal{"ResetWithoutLogin", false, true,
                [](UserManager& u) { return u.ResetPassword("N3wPassword", "Passw0rdX"); }, "NotLogin"},
        Refusal{"ResetShortOldPassword", true, true,
                [](UserManager& u) { return u.ResetPassword("N3wPassword", "abc"); }, "InvalidToken"},
        Refusal{"FindBackWithoutPendingAccount", false, true,
                [](UserManager& u) { return u.FindBackPassword("N3wPassword"); }, "SystemError"},
        Refusal{"FindBackInvalidAccount", false, true,
                [](UserManager& u) { return u.SendVerifyFindBackPassword(AccountType::Email, "nobody"); },
                "InvalidAccount"},
        Refusal{"FindBackOtherKindSilently", false, true,
                [](UserManager& u) { return u.SendVerifyFindBackPassword(AccountType::Google, "x"); }, nullptr},
        Refusal{"ResendWithoutPendingAddress", false, true,
                [](UserManager& u) { return u.ResendVerify(AccountType::Email); }, "SystemError"},
        Refusal{"NoNetworkLogin", false, false,
                [](UserManager& u) { return u.LoginEmail("ann@mail.example", "Passw0rdX"); }, "InvalidNetwork"},
        Refusal{"NoNetworkLoginAuth", true, false, [](UserManager& u) { return u.LoginAuth(); }, "InvalidNetwork"},
        Refusal{"LogoutWithoutLogin", false, true, [](UserManager& u) { return u.Logout(); }, nullptr}),
    [](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// Start() is not called here: the manager must turn down each call with an error log naming the
// operation, raise no callback event and send no request. The logged name is not always the
// method's: LoginPhoneNo logs PhoneLogin, and FinishVerify logs OnFinishVerify.
TEST_F(UserManagerTest, BeforeStartUpEveryOperationIsRefusedWithALog) {
  struct Case {
    const char* what;
    std::function<bool()> op;
  };
  const Case cases[] = {
      {"Login", [&] { return user.LoginEmail("ann@mail.example", "Passw0rdX"); }},
      {"PhoneLogin", [&] { return user.LoginPhoneNo("86-1234567"); }},
      {"LoginOriginal", [&] { return user.LoginOriginal(); }},
      {"RegistByEmail", [&] { return user.RegistEmail("ann@mail.example", "Passw0rdX", true); }},
      {"SendVerify", [&] { return user.SendVerify(AccountType::Email, "ann@mail.example"); }},
      {"OnFinishVerify", [&] { return user.FinishVerify(AccountType::Email, "123456"); }},
      {"Logout", [&] { return user.Logout(); }},
      {"DeleteAccount", [&] { user.DeleteAccount(AccountType::Email, "ann@mail.example"); return false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.op());
    EXPECT_TRUE(logs.Has(engine::log::Level::Error,
                         std::string("QarnSDK has not been initialized when ") + c.what + "."));
  }
  // Starting at true proves that the callback ran: a refused check still calls it, with false.
  bool answer = true;
  EXPECT_FALSE(user.CheckUsable("ann", [&](bool ok) { answer = ok; }));
  EXPECT_FALSE(answer);
  EXPECT_EQ(user.GetVerifyRemainSeconds(AccountType::Email), 0);
  EXPECT_TRUE(logs.Has(engine::log::Level::Error, "QarnSDK has not been initialized when GetVerifyValidSeconds."));
  EXPECT_EQ(user.GetLoginInfo(), nullptr);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(server.Hits().empty());
}

// The second login and the registration are refused with a Busying prompt, while SendVerify and
// DeleteAccount leave only a log line; hence two prompts between busy+Login and busy-Login for
// four refused calls.
TEST_F(UserManagerTest, OneOperationAtATime) {
  Start();
  server.OnJson("api/login", LoginReply(1, "open-1", "tok-1"));
  ASSERT_TRUE(user.LoginEmail("ann@mail.example", "Passw0rdX"));
  EXPECT_FALSE(user.LoginEmail("ann@mail.example", "Passw0rdX"));
  EXPECT_FALSE(user.RegistPhone("86-1234567", false));
  EXPECT_FALSE(user.SendVerify(AccountType::Email, "ann@mail.example"));
  user.DeleteAccount(AccountType::Email, "ann@mail.example");
  EXPECT_TRUE(logs.Has(engine::log::Level::Error, "QarnSDK is busying when SendVerify."));
  EXPECT_TRUE(logs.Has(engine::log::Level::Error, "QarnSDK is busying when DeleteAccount."));
  Settle();
  EXPECT_THAT(events, ElementsAre("busy+Login", "pop Busying", "pop Busying", "busy-Login", "login ok"));
  EXPECT_THAT(Paths(), ElementsAre("POST api/login"));
}

// ---- flows ----------------------------------------------------------------------------

TEST_F(UserManagerTest, EmailRegistrationSendsTheCodeThenRegistersAndLogsIn) {
  Start();
  sdk.config->VerboseLog = true;
  server.OnJson("email/api/sendVerifyMail", kOk);
  server.OnJson("api/registerByEmail", LoginReply(1, "open-9", "tok-SECRET-9", "ann@mail.example"));
  // This call keeps the account, password and names and sends just the code mail. The registration
  // request goes out from FinishVerify() with the typed code added.
  ASSERT_TRUE(user.RegistEmail("ann@mail.example", "Passw0rdX", true, "ann", "Ann", "Lee"));
  Settle();
  EXPECT_EQ(user.GetVerifyRemainSeconds(AccountType::Email), 180);
  // 180 seconds less 30.5 leaves 149.5, reported as 149: part seconds are cut off. The phone
  // countdown is a separate one and stays at 0.
  now += 30.5;
  EXPECT_EQ(user.GetVerifyRemainSeconds(AccountType::Email), 149);
  EXPECT_EQ(user.GetVerifyRemainSeconds(AccountType::Phone), 0);
  ASSERT_TRUE(user.FinishVerify(AccountType::Email, "CODE-4711"));
  Settle();

  EXPECT_THAT(events, ElementsAre("busy+Verify", "busy-Verify", "sent ok", "sent Email ann@mail.example",
                                  "busy+Register", "busy-Register", "login ok"));
  const std::vector<Hit> hits = server.Hits();
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].method, "GET");
  EXPECT_THAT(hits[0].Keys(), ElementsAre("email", "rand"));
  EXPECT_EQ(hits[1].method, "POST");
  EXPECT_THAT(hits[1].Keys(), ElementsAre("appid", "email", "auth_code", "password", "language", "country",
                                          "device_id", "has_consent", "has_marketing", "user_name", "first_name",
                                          "last_name", "rand"));
  EXPECT_EQ(hits[1].Field("appid"), "app-7");
  EXPECT_EQ(hits[1].Field("auth_code"), "CODE-4711");
  EXPECT_EQ(hits[1].Field("password"), *Encrypter::Sert("Passw0rdX"));
  EXPECT_EQ(hits[1].Field("country"), "US");
  EXPECT_EQ(hits[1].Field("has_marketing"), "1");
  EXPECT_EQ(hits[1].Field("last_name"), "Lee");
  // The countdown ends with the registration; the login is kept, and read back after a restart.
  EXPECT_EQ(user.GetVerifyRemainSeconds(AccountType::Email), 0);
  prefs.Reopen();
  auto stored = LocalCache().GetLoginInfo();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->access_token, "tok-SECRET-9");
  const std::string sentHash = hits[1].Field("password");
  // The password hash counts as a secret next to the plain password, code and token, since it is
  // what the requests send in the password's place.
  for (const std::string& line : logs.Texts()) {
    for (const std::string& secret : {std::string("Passw0rdX"), std::string("CODE-4711"), std::string("tok-SECRET-9"), sentHash})
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
  EXPECT_TRUE(logs.Contains("QarnSDK time cost for Register: "));
}

// Turning LoginOnRegist off changes which callback reports the outcome, not whether the login is
// kept: GetLoginInfo() is set all the same. IsSupersetOf ignores the order and the other events.
TEST_F(UserManagerTest, EmailRegistrationWithoutLoginOnRegistReportsTheAccountAndPassword) {
  Start();
  sdk.config->LoginOnRegist = false;
  server.OnJson("email/api/sendVerifyMail", kOk);
  server.OnJson("api/registerByEmail", LoginReply(1, "open-9", "tok-9"));
  ASSERT_TRUE(user.RegistEmail("ann@mail.example", "Passw0rdX", false));
  Settle();
  ASSERT_TRUE(user.FinishVerify(AccountType::Email, "1234"));
  Settle();
  EXPECT_THAT(events, testing::IsSupersetOf({"regist ok", "regist ann@mail.example Passw0rdX"}));
  ASSERT_NE(user.GetLoginInfo(), nullptr);
  EXPECT_EQ(server.Hits().back().Field("has_marketing"), "0");
}

TEST_F(UserManagerTest, EmailLoginSendsTheSaltedHashAndStoresTheLogin) {
  Start();
  server.OnJson("api/login", LoginReply(1, "open-1", "tok-1"));
  ASSERT_TRUE(user.LoginEmail("ann@mail.example", "Passw0rdX"));
  Settle();
  const Hit hit = server.Hits().at(0);
  EXPECT_THAT(hit.Keys(), ElementsAre("appid", "account", "account_type", "language", "country", "device_id",
                                      "token", "rand"));
  EXPECT_EQ(hit.Field("account_type"), "1");
  // The token is the login hash: its positions 1 and 2 carry the salt byte.
  const std::string token = hit.Field("token");
  ASSERT_EQ(token.size(), 32u);
  // Repeats the computation from the salt found in the token. The two characters at positions 1
  // and 2 are appended to the password hash and passed through More(). In the token the salt takes
  // the place of those two positions, so they are skipped, and the other 30 of the 32 characters
  // must agree.
  const std::string full = Encrypter::More(*Encrypter::Sert("Passw0rdX") + token.substr(1, 2));
  EXPECT_EQ(token.substr(0, 1) + token.substr(3), full.substr(0, 1) + full.substr(3));
  EXPECT_EQ(user.GetLoginInfo()->game_open_id, "open-1");
  EXPECT_THAT(events, ElementsAre("busy+Login", "busy-Login", "login ok"));
}

// A phone login has no password: the first call sends the code, and FinishVerify() sends the typed
// code as the token, plain and not hashed as in an e-mail login. The phone countdown starts at 60
// seconds against 180 for e-mail.
TEST_F(UserManagerTest, PhoneLoginSendsTheCodeThenLogsInWithIt) {
  Start();
  server.OnJson("mobile/api/sendMsg", kOk);
  server.OnJson("api/login", LoginReply(2, "open-2", "tok-2"));
  ASSERT_TRUE(user.LoginPhoneNo("86-13800000000"));
  Settle();
  EXPECT_EQ(user.GetVerifyRemainSeconds(AccountType::Phone), 60);
  ASSERT_TRUE(user.FinishVerify(AccountType::Phone, "5555"));
  Settle();
  const std::vector<Hit> hits = server.Hits();
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].Field("phone_number"), "86-13800000000");
  EXPECT_EQ(hits[1].Field("account"), "86-13800000000");
  EXPECT_EQ(hits[1].Field("account_type"), "2");
  EXPECT_EQ(hits[1].Field("token"), "5555");
  EXPECT_THAT(events, ElementsAre("busy+Verify", "busy-Verify", "sent ok", "sent Phone 86-13800000000", "busy+Login",
                                  "busy-Login", "login ok"));
}

TEST_F(UserManagerTest, EmailCodeDuringAPhoneLoginHasNoHandler) {
  Start();
  server.OnJson("email/api/sendVerifyMail", kOk);
  server.OnJson("mobile/api/sendMsg", kOk);
  ASSERT_TRUE(user.RegistEmail("ann@mail.example", "Passw0rdX", false));
  Settle();
  // The phone login takes the place of the pending registration, so the e-mail code has nothing
  // left to complete. FinishVerify() still returns true; the error log is the sign, and the hit
  // count stays at the two code requests.
  ASSERT_TRUE(user.LoginPhoneNo("86-13800000000"));
  Settle();
  events.clear();
  EXPECT_TRUE(user.FinishVerify(AccountType::Email, "9999"));
  EXPECT_TRUE(logs.Has(engine::log::Level::Error, "QarnSDK.FinishEmailVerify no handler."));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(server.Hits().size(), 2u);
}

TEST_F(UserManagerTest, ResendAfterPhoneRegistrationNeedsAPendingAddress) {
  Start();
  server.OnJson("mobile/api/sendMsg", kOk);
  ASSERT_TRUE(user.RegistPhone("86-13800000000", false));
  Settle();
  events.clear();
  // RegistPhone() left a phone number to send to, but no e-mail address, so the same call is
  // refused for one kind and repeated for the other.
  EXPECT_FALSE(user.ResendVerify(AccountType::Email));
  EXPECT_TRUE(user.ResendVerify(AccountType::Phone));
  Settle();
  EXPECT_THAT(events, ElementsAre("pop SystemError", "busy+Verify", "busy-Verify", "sent ok",
                                  "sent Phone 86-13800000000"));
}

TEST_F(UserManagerTest, RefusedCodeReachesTheCallerWithTheServersError) {
  Start();
  server.OnJson("email/api/sendVerifyMail", kOk);
  server.OnJson("api/registerByEmail", R"({"success":false,"error":407,"message":"wrong code"})");
  ASSERT_TRUE(user.RegistEmail("ann@mail.example", "Passw0rdX", false));
  Settle();
  ASSERT_TRUE(user.FinishVerify(AccountType::Email, "0000"));
  Settle();
  // LoginOnRegist is on, yet the failure comes through the registration callback with the server's
  // code 407.
  EXPECT_THAT(events, testing::Contains("regist fail 407"));
  EXPECT_EQ(user.GetLoginInfo(), nullptr);
  // The countdown still runs: the user may enter the code again.
  EXPECT_GT(user.GetVerifyRemainSeconds(AccountType::Email), 0);
}

TEST_F(UserManagerTest, ServerDownEndsBusyAndReportsANetworkFailure) {
  Start();
  // The manager takes the address from the configuration at the time of the request, so changing
  // it after Start() is enough to reach a closed port.
  sdk.config->WebUrl = sftest::RefusingBase() + "/ums/";
  bool free = true;
  ASSERT_TRUE(user.LoginEmail("ann@mail.example", "Passw0rdX"));
  Settle();
  ASSERT_TRUE(user.CheckUsable("ann@mail.example", [&](bool ok) { free = ok; }));
  // A name check has no busy period, so Settle() could return before its answer; the wait is for
  // the prompt itself.
  StepUntil([&] { return events.back() == "pop InvalidNetwork"; });
  EXPECT_THAT(events, ElementsAre("busy+Login", "busy-Login", "login fail 0", "pop InvalidNetwork"));
  EXPECT_TRUE(results.at(0)->ioerror());
  EXPECT_TRUE(free);  // no answer: the callback is not called
  EXPECT_FALSE(user.IsBusying());
}

// For an e-mail login a 401 drops the stored login and is reported to the caller; a Facebook login
// goes on to a new sign-in instead, as the next test shows.
TEST_F(UserManagerTest, ExpiredTokenOfAnEmailLoginIsForgottenAndReported) {
  StoreLogin(1);
  server.OnJson("api/loginAuth", R"({"success":false,"error":401,"message":"token expired"})", 401);
  ASSERT_TRUE(user.LoginAuth());
  Settle();
  EXPECT_THAT(events, ElementsAre("busy+Login", "busy-Login", "login fail 401"));
  EXPECT_EQ(user.GetLoginInfo(), nullptr);
  const Hit hit = server.Hits().at(0);
  EXPECT_THAT(hit.Keys(), ElementsAre("game_open_id", "access_token", "rand"));
  EXPECT_EQ(hit.Field("access_token"), "tok-OLD-1");
}

TEST_F(UserManagerTest, ExpiredTokenOfAFacebookLoginLogsInAgainThroughFacebook) {
  StoreLogin(5);
  server.OnJson("api/loginAuth", R"({"success":false,"error":401,"message":"expired"})", 401);
  server.OnJson("api/login", LoginReply(0, "open-5", "tok-5"));
  ASSERT_TRUE(user.LoginAuthWithFacebook());
  // The failed token check raises no login fail event here; the manager goes on to the adapter by
  // itself, and ThirdLogin stays open until the handler answers.
  StepUntil([&] { return facebook->logins > 0; });
  EXPECT_EQ(facebook->logins, 1);
  EXPECT_THAT(events, ElementsAre("busy+Login", "busy-Login", "busy+ThirdLogin"));
  ASSERT_TRUE(facebook->handler);
  facebook->handler(AccountType::Facebook, true, "fb-uid", "fb-token", "ann@mail.example",
                    ProfileFields{{"first_name", "Ann"}, {"user_name", "ann"}});
  Settle();
  EXPECT_THAT(events, ElementsAre("busy+Login", "busy-Login", "busy+ThirdLogin", "busy-ThirdLogin", "busy+Login",
                                  "busy-Login", "login ok"));
  const Hit login = server.Hits().at(1);
  // The profile fields sit between email and token. account_type is 5 from the adapter's kind,
  // although the server's reply to this request carries type 0.
  EXPECT_THAT(login.Keys(), ElementsAre("appid", "account", "account_type", "language", "country", "device_id",
                                        "email", "first_name", "user_name", "token", "rand"));
  EXPECT_EQ(login.Field("account"), "fb-uid");
  EXPECT_EQ(login.Field("account_type"), "5");
  EXPECT_EQ(login.Field("token"), "fb-token");
}

TEST_F(UserManagerTest, ValidTokenCheckKeepsTheStoredAccountKind) {
  StoreLogin(3);
  server.OnJson("api/loginAuth", LoginReply(0, "open-1", "tok-NEW-1"));
  ASSERT_TRUE(user.LoginAuthWithOriginal());
  Settle();
  EXPECT_THAT(events, ElementsAre("busy+Login", "busy-Login", "login ok"));
  // The reply says account type 0 and the stored login 3: the stored kind wins, but the new token
  // replaces tok-OLD-1. A valid token also means that the Google class is not called.
  EXPECT_EQ(user.GetLoginInfo()->account_type, 3);
  EXPECT_EQ(user.GetLoginInfo()->access_token, "tok-NEW-1");
  EXPECT_EQ(google->CallCount("Login"), 0u);
}

TEST_F(UserManagerTest, GoogleLoginCallsTheSignInClassAndFollowsItsAnswer) {
  Start();
  sdk.config->ThirdForceLogin = true;
  server.OnJson("api/login", LoginReply(3, "open-3", "tok-3"));
  ASSERT_TRUE(user.LoginOriginal());
  ASSERT_EQ(google->CallCount("Login"), 1u);
  const engine::JavaArgs& args = google->Calls().at(0).args;
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(std::get<bool>(args[0]), true);
  EXPECT_EQ(std::get<std::string>(args[1]), "client-g");
  // A failed sign-in ends the busy period and reports the service's code and text.
  user.OnInternalLoginResult(AccountType::Google, false, "12501", "cancelled", "", std::nullopt);
  // On failure the code arrives as the text 12501 and is turned into the integer error, while the
  // argument after it becomes the message. On success the same two places carry the account id and
  // the token.
  EXPECT_THAT(events, ElementsAre("busy+ThirdLogin", "busy-ThirdLogin", "login fail 12501"));
  EXPECT_EQ(results.back()->message, "cancelled");
  events.clear();
  ASSERT_TRUE(user.LoginOriginal());
  user.OnInternalLoginResult(AccountType::Google, true, "g-uid", "g-token", "", std::nullopt);
  Settle();
  EXPECT_THAT(events, ElementsAre("busy+ThirdLogin", "busy-ThirdLogin", "busy+Login", "busy-Login", "login ok"));
  const Hit hit = server.Hits().at(0);
  // No e-mail: no "email" field.
  EXPECT_THAT(hit.Keys(), ElementsAre("appid", "account", "account_type", "language", "country", "device_id",
                                      "token", "rand"));
  EXPECT_EQ(hit.Field("account_type"), "3");
}

TEST_F(UserManagerTest, FailedExternalLoginWithoutAnIntegerCodeReportsZero) {
  Start();
  ASSERT_TRUE(user.LoginFacebook());
  // The code is not a number, so there is nothing to convert, and the error falls back to 0
  // without stopping the report.
  facebook->handler(AccountType::Facebook, false, "not-a-number", "oops", "", std::nullopt);
  EXPECT_THAT(events, ElementsAre("busy+ThirdLogin", "busy-ThirdLogin", "login fail 0"));
}

TEST_F(UserManagerTest, BindingAPhoneUpdatesTheStoredLogin) {
  StoreLogin(1);
  server.OnJson("mobile/api/sendMsg", kOk);
  server.OnJson("api/bindAccount", kOk);
  ASSERT_TRUE(user.BindPhoneNo("86-13900000000"));
  Settle();
  ASSERT_TRUE(user.FinishVerify(AccountType::Phone, "2468"));
  Settle();
  EXPECT_THAT(events, testing::Contains("bind ok"));
  // Hit 0 is the code message, so the binding is hit 1. The typed code travels as check_token
  // beside the session of the stored login, and account_type 2 names the kind being bound, not the
  // kind 1 logged in with.
  const Hit bind = server.Hits().at(1);
  EXPECT_THAT(bind.Keys(), ElementsAre("appid", "game_open_id", "access_token", "account_type", "account",
                                       "check_token", "device_id", "social_email", "rand"));
  EXPECT_EQ(bind.Field("check_token"), "2468");
  EXPECT_EQ(bind.Field("account_type"), "2");
  prefs.Reopen();
  EXPECT_TRUE(LocalCache().GetLoginInfo()->IsBindPhone());
}

TEST_F(UserManagerTest, BindingFacebookAddsTheSocialRecord) {
  StoreLogin(1);
  server.OnJson("api/bindAccount", kOk);
  ASSERT_TRUE(user.BindFacebook());
  facebook->handler(AccountType::Facebook, true, "fb-9", "fb-token", "fb@mail.example", std::nullopt);
  Settle();
  EXPECT_THAT(events, ElementsAre("busy+ThirdLogin", "busy-ThirdLogin", "busy+Bind", "busy-Bind", "bind ok"));
  // The social record is made from what the adapter handed over, because the server's reply holds
  // no account data. It is also what makes the second BindFacebook() end in BeenBind.
  const SocialInfo* social = user.GetLoginInfo()->GetSocialInfo(AccountType::Facebook);
  ASSERT_NE(social, nullptr);
  EXPECT_EQ(social->open_id, "fb-9");
  EXPECT_EQ(social->social_email, "fb@mail.example");
  events.clear();
  EXPECT_FALSE(user.BindFacebook());
  EXPECT_THAT(events, ElementsAre("pop BeenBind"));
}

// Recovery takes three calls in order: send the code, check it, set the password. The manager
// keeps the account and the accepted code between them, which is why FindBackPassword() takes just
// the new password and the last request still carries 7777.
TEST_F(UserManagerTest, PasswordRecoveryChecksTheCodeThenSetsTheNewPassword) {
  Start();
  server.OnJson("email/api/sendVerifyMail", kOk);
  server.OnJson("api/verifyMailCode", kOk);
  server.OnJson("api/findBackPassword", kOk);
  ASSERT_TRUE(user.SendVerifyFindBackPassword(AccountType::Email, "ann@mail.example"));
  Settle();
  ASSERT_TRUE(user.FinishVerify(AccountType::Email, "7777"));
  Settle();
  ASSERT_TRUE(user.FindBackPassword("N3wPassword"));
  Settle();
  EXPECT_THAT(events, ElementsAre("busy+Verify", "busy-Verify", "sent ok", "sent Email ann@mail.example",
                                  "busy+VerifyValid", "busy-VerifyValid", "code check ok", "busy+FindBackPassword",
                                  "busy-FindBackPassword", "findback ok"));
  const std::vector<Hit> hits = server.Hits();
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_THAT(hits[0].Keys(), ElementsAre("email", "action", "rand"));
  EXPECT_EQ(hits[0].Field("action"), "forgetPassword");
  EXPECT_THAT(hits[1].Keys(), ElementsAre("email", "auth_code", "rand"));
  EXPECT_THAT(hits[2].Keys(), ElementsAre("account_type", "account", "auth_code", "password", "rand"));
  EXPECT_EQ(hits[2].Field("auth_code"), "7777");
  EXPECT_EQ(hits[2].Field("password"), *Encrypter::Sert("N3wPassword"));
}

// Only the server's judgement of the code is an answer; a server failure or no answer is a
// prompt, never "refused".
TEST_F(UserManagerTest, RecoveryCodeCheckTellsARefusalFromNoAnswer) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    bool unreachable;
    std::string last;  // the last event
  };
  // A code counts as refused on a readable answer with an error such as 407. Errors 500 and 503
  // lead to SystemError, whether the status is 500 or a plain 200, and an answer that is not JSON,
  // or none at all, leads to InvalidNetwork.
  const Case cases[] = {
      {"accepted", 200, kOk, false, "code check ok"},
      {"wrong code", 200, R"({"success":false,"error":407,"message":"wrong"})", false, "code check refused"},
      {"server error", 500, R"({"success":false,"error":500})", false, "pop SystemError"},
      {"server error in the body", 200, R"({"success":false,"error":503,"message":"down"})", false, "pop SystemError"},
      {"garbage", 200, "<html>", false, "pop InvalidNetwork"},
      {"closed port", 0, "", true, "pop InvalidNetwork"},
  };
  Start();
  const std::string base = sdk.config->WebUrl;
  server.OnJson("mobile/api/sendMsg", kOk);
  ASSERT_TRUE(user.SendVerifyFindBackPassword(AccountType::Phone, "86-13800000000"));
  Settle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sdk.config->WebUrl = c.unreachable ? sftest::RefusingBase() + "/ums/" : base;
    server.OnJson("api/verifyMobileCode", c.body, c.status);
    // One code request serves all cases: a check leaves the pending recovery in place whatever its
    // outcome, so FinishVerify() can be called again.
    ASSERT_TRUE(user.FinishVerify(AccountType::Phone, "1111"));
    Settle();
    EXPECT_EQ(events.back(), c.last);
  }
}

TEST_F(UserManagerTest, PasswordChangeSendsBothHashesWithTheSession) {
  StoreLogin(1);
  server.OnJson("api/resetPwd", R"({"success":false,"error":412,"message":"old password"})");
  ASSERT_TRUE(user.ResetPassword("N3wPassword", "Passw0rdX"));
  Settle();
  EXPECT_THAT(events, ElementsAre("busy+ResetPassword", "busy-ResetPassword", "reset fail 412"));
  const Hit hit = server.Hits().at(0);
  EXPECT_THAT(hit.Keys(), ElementsAre("game_open_id", "access_token", "old_password", "password", "rand"));
  EXPECT_EQ(hit.Field("old_password"), *Encrypter::Sert("Passw0rdX"));
  EXPECT_EQ(hit.Field("password"), *Encrypter::Sert("N3wPassword"));
}

TEST_F(UserManagerTest, DeleteCarriesTheSessionAndKeepsTheStoredLogin) {
  StoreLogin(1);
  server.OnJson("api/delUser", kOk);
  // DeleteAccount() has no result, so the outcome shows in the callback alone. A successful delete
  // does not remove the stored login, unlike Logout().
  user.DeleteAccount(AccountType::Email, "old@mail.example");
  Settle();
  EXPECT_THAT(events, ElementsAre("busy+Delete", "busy-Delete", "delete ok"));
  const Hit hit = server.Hits().at(0);
  EXPECT_EQ(hit.method, "DELETE");
  EXPECT_THAT(hit.Keys(), ElementsAre("appid", "account", "account_type", "game_open_id", "access_token", "rand"));
  EXPECT_NE(user.GetLoginInfo(), nullptr);
}

TEST_F(UserManagerTest, LogoutForgetsTheLoginAtOnceAndTellsTheServer) {
  StoreLogin(1);
  server.OnJson("api/logout", kOk);
  EXPECT_TRUE(user.Logout());
  // No frame has been stepped yet: the logout event and the empty login come from inside the call,
  // without waiting for the server. There is no busy period to settle, so the test waits for the
  // request to show up, and it still carries the open id of the login just forgotten.
  EXPECT_THAT(events, ElementsAre("logout"));
  EXPECT_EQ(user.GetLoginInfo(), nullptr);
  StepUntil([&] { return !server.Hits().empty(); });
  ASSERT_EQ(server.Hits().size(), 1u);
  EXPECT_EQ(server.Hits()[0].Field("game_open_id"), "open-1");
  EXPECT_FALSE(user.Logout());
}

TEST_F(UserManagerTest, NameCheckAnswersWhetherTheNameIsFree) {
  Start();
  server.On("api/checkAccountUnique", [](const Hit& hit) {
    return hit.Field("account") == "taken@mail.example"
               ? std::make_pair(200, std::string(R"({"success":false,"error":405,"message":"exists"})"))
               : std::make_pair(200, std::string(kOk));
  });
  std::vector<std::string> answers;
  for (const char* name : {"taken@mail.example", "free@mail.example"}) {
    // name is captured by value because the loop moves on while the answers are still under way;
    // answers is captured by reference and lives until both are in.
    ASSERT_TRUE(user.CheckUsable(name, [&, name](bool ok) { answers.push_back(std::string(name) + (ok ? " free" : " taken")); }));
    // No busy guard: a second check may run at once.
  }
  StepUntil([&] { return answers.size() == 2; });
  EXPECT_THAT(answers, testing::UnorderedElementsAre("taken@mail.example taken", "free@mail.example free"));
}

// Only "free" and "exists" are answers; a server that fails, replies garbage or cannot be
// reached leaves the question open, and a caller taking a bool gets a prompt, not "taken".
TEST_F(UserManagerTest, NameCheckTellsAnAnswerFromAFailure) {
  struct Case {
    const char* what;
    int status;
    std::string body;  // ignored when `unreachable`
    bool unreachable;
    NameCheck answer;
    int error;               // of the result handed over
    std::string boolForm;    // what the callback taking a bool leads to
  };
  // 405 is the one error in the table that means taken, as a status or in the body. 500 and 409
  // leave the question open with their code kept, and a caller taking a bool gets SystemError.
  // When no JSON object can be read, even under status 500, the error is 0 and the prompt
  // InvalidNetwork.
  const Case cases[] = {
      {"free", 200, kOk, false, NameCheck::Free, 0, "free"},
      {"exists", 200, R"({"success":false,"error":405,"message":"exists"})", false, NameCheck::Taken, 405, "taken"},
      {"exists as status", 405, R"({"success":false,"error":405})", false, NameCheck::Taken, 405, "taken"},
      {"server error", 500, R"({"success":false,"error":500,"message":"db down"})", false, NameCheck::Unknown, 500,
       "pop SystemError"},
      {"server error in the body", 200, R"({"success":false,"error":500,"message":"db down"})", false,
       NameCheck::Unknown, 500, "pop SystemError"},
      {"limited", 200, R"({"success":false,"error":409,"message":"slow down"})", false, NameCheck::Unknown, 409,
       "pop SystemError"},
      {"empty 500", 500, "", false, NameCheck::Unknown, 0, "pop InvalidNetwork"},
      {"garbage", 200, "<html>oops</html>", false, NameCheck::Unknown, 0, "pop InvalidNetwork"},
      {"not an object", 200, "[1,2]", false, NameCheck::Unknown, 0, "pop InvalidNetwork"},
      {"closed port", 0, "", true, NameCheck::Unknown, 0, "pop InvalidNetwork"},
  };
  Start();
  const std::string base = sdk.config->WebUrl;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sdk.config->WebUrl = c.unreachable ? sftest::RefusingBase() + "/ums/" : base;
    server.OnJson("api/checkAccountUnique", c.body, c.status);
    // The result is kept in an optional so that the wait below can tell a callback not yet made
    // from one that reported Unknown.
    std::optional<std::pair<NameCheck, UserManager::Result>> got;
    // The lambda's parameters pick the overload: this one takes the answer with its result, the
    // one further down a bool.
    ASSERT_TRUE(user.CheckUsable("ann@mail.example", [&](NameCheck answer, UserManager::Result r) { got.emplace(answer, r); }));
    StepUntil([&] { return got.has_value(); });
    EXPECT_EQ(got->first, c.answer);
    EXPECT_EQ(got->second->error, c.error);
    if (c.answer == NameCheck::Unknown && c.error == 0) EXPECT_FALSE(got->second->message.empty()) << "says why";

    events.clear();
    ASSERT_TRUE(user.CheckUsable("ann@mail.example", [&](bool ok) { events.push_back(ok ? "free" : "taken"); }));
    StepUntil([&] { return !events.empty(); });
    EXPECT_THAT(events, ElementsAre(c.boolForm));
  }
  // Refused before any call: the question stays open too, and false is returned.
  device->reachability = engine::NetworkReachability::None;
  std::optional<NameCheck> refused;
  EXPECT_FALSE(user.CheckUsable("ann@mail.example", [&](NameCheck answer, UserManager::Result r) {
    refused = answer;
    EXPECT_EQ(r->network_error, "no network");
  }));
  // Set although no frame was stepped after the call, so the refusal calls back before
  // CheckUsable() returns.
  EXPECT_EQ(refused, NameCheck::Unknown);
}

TEST_F(UserManagerTest, BusyTimingAndValidityTotals) {
  Start();
  user.SwitchBusy(true, BusyReason::Login);
  now += 1.25;
  user.SwitchBusy(false, BusyReason::Login);
  user.SwitchBusy(false, BusyReason::Login);  // raised again, no second timing line
  // now moved by 1.25 between the two switches, which gives the 1.25s. The second switch-off still
  // raises its event but adds no measurement, so one timing line is left.
  EXPECT_TRUE(logs.Has(engine::log::Level::Info, "QarnSDK time cost for Login: 1.25s"));
  int timings = 0;
  for (const std::string& line : logs.Texts()) timings += line.find("time cost") != std::string::npos;
  EXPECT_EQ(timings, 1);
  EXPECT_THAT(events, ElementsAre("busy+Login", "busy-Login", "busy-Login"));
  EXPECT_EQ(UserManager::GetVerifyValidTotalSeconds(AccountType::Email), 180);
  EXPECT_EQ(UserManager::GetVerifyValidTotalSeconds(AccountType::Phone), 60);
  EXPECT_EQ(UserManager::GetVerifyValidTotalSeconds(AccountType::Google), 300);
}

// Handlers run in the order added. The first removes the second while the list is being raised: b
// still runs for 1 but not for 2, so a removal must not disturb the raise in progress. The
// exception of the third handler is logged, and c still runs after it.
TEST(HandlerListTest, AddRemoveAndChangesWhileRaised) {
  HandlerList<int> list;
  std::vector<std::string> seen;
  HandlerList<int>::Id second = 0;
  list.Add([&](int v) {
    seen.push_back("a" + std::to_string(v));
    list.Remove(second);  // takes effect from the next raise
  });
  second = list.Add([&](int v) { seen.push_back("b" + std::to_string(v)); });
  list.Add([](int) { throw std::runtime_error("boom"); });
  list.Add([&](int v) { seen.push_back("c" + std::to_string(v)); });
  engine::log::Capture logs;
  list.Raise(1);
  list.Raise(2);
  EXPECT_THAT(seen, ElementsAre("a1", "b1", "c1", "a2", "c2"));
  EXPECT_TRUE(logs.Has(engine::log::Level::Error, "QarnSDK: a callback failed: boom"));
  EXPECT_FALSE(list.Remove(second));
  EXPECT_EQ(list.Add(nullptr), 0u);
}

}  // namespace
