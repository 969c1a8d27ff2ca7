/*
 * Runs account operations from text commands and prints their outcome as JSON lines.
 * RunAccountConsole checks the settings, starts the SDK, runs a given command or the lines of
 * standard input, and turns the outcome into an exit code. Console::Run starts an operation and
 * then steps the engine itself, frame by frame, until the operation has ended. The callbacks that
 * Listen registers print the results and set answered_ and failed_, from which Run decides whether
 * the command succeeded.
 */
#include "app/AccountConsole.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <filesystem>

#include "app/SdkBoot.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/net/HttpClient.h"
#include "sdk/account/UserManager.h"
#include "sdk/core/ClientHelper.h"
#include "sdk/core/QarnConfig.h"
#include "sdk/core/QarnSDK.h"

namespace stepfight {

namespace {

using com::qarn::sdk::__InternalInfoAttribute;
using com::qarn::sdk::AccountType;
using com::qarn::sdk::LoginInfo;
using com::qarn::sdk::QarnSDK;
using com::qarn::sdk::ResultInfo;
using com::qarn::sdk::UserManager;
using Json = nlohmann::ordered_json;

constexpr const char* kUsage =
    "account commands (one per line on standard input, or one after `stepfight account`):\n"
    "  register-email EMAIL PASSWORD [marketing]   send a code, then: verify email CODE\n"
    "  register-phone PHONE                        send a code, then: verify phone CODE\n"
    "  verify email|phone CODE                     enter the code the server shows (/_codes)\n"
    "  resend email|phone                          send the pending code again\n"
    "  login EMAIL PASSWORD                        log in by e-mail and password\n"
    "  login-phone PHONE                           send a code, then: verify phone CODE\n"
    "  login-google | login-facebook               external log-ins (fail on the desktop)\n"
    "  auth                                        check the stored login's token\n"
    "  whoami                                      show the stored login\n"
    "  bind email EMAIL | bind phone PHONE         send a code, then: verify email|phone CODE\n"
    "  bind google | bind facebook                 bind an external account\n"
    "  reset-password OLD NEW                      change the password\n"
    "  find-back-password email|phone ACCOUNT      send a recovery code, then: verify …, set-password NEW\n"
    "  set-password NEW                            finish the recovery\n"
    "  logout                                      forget the stored login\n"
    "  delete [ACCOUNT]                            delete the account (default: the stored login's)\n"
    "  check NAME                                  is the account name still free?\n"
    "  help | quit\n";

// Bytes that are not valid UTF-8, as typed input may contain, are replaced instead of making dump
// throw. std::endl flushes, so a program reading the output gets each line at once.
void Print(const Json& line) { std::cout << line.dump(-1, ' ', false, Json::error_handler_t::replace) << std::endl; }

// A failure names what went wrong: the server's error code and text, or for a call that got
// no answer the network's own words (no bare error 0).
Json ResultJson(const char* event, const std::shared_ptr<ResultInfo>& r) {
  Json line{{"event", event}, {"success", r->success}};
  if (!r->success && r->ioerror()) {
    // An unreadable reply leaves network_error empty; the message then says what went wrong.
    line["network_error"] = r->network_error.empty() ? r->message : r->network_error;
  } else {
    line["error"] = r->error;
    line["message"] = r->message;
  }
  // The cast gives null for results that are not logins, so the account fields appear just for a
  // successful login.
  if (auto login = std::dynamic_pointer_cast<LoginInfo>(r); login && r->success) {
    line["account_type"] = login->account_type;
    line["game_open_id"] = login->game_open_id;
  }
  return line;
}

// Why a call brought no answer, in the network's, the reader's or the server's words.
std::string CauseOf(const ResultInfo& r) {
  if (r.ioerror()) {
    return r.network_error.empty() ? "the reply cannot be read: " + r.message
                                   : "no answer from the account server: " + r.network_error;
  }
  return "the server answered error " + std::to_string(r.error) + (r.message.empty() ? "" : ": " + r.message);
}

std::optional<AccountType> KindOf(const std::string& word) {
  if (word == "email") return AccountType::Email;
  if (word == "phone") return AccountType::Phone;
  return std::nullopt;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> words;
  // Splits at white space without any quoting, so an argument typed on standard input cannot
  // contain a blank. A blank line gives no words.
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

class Console {
 public:
  explicit Console(const AccountConsoleOptions& options) : options_(options) {
    // The SDK component lives in the scene of app_, and host_ merely points to it. Options left
    // empty keep the configuration's own values.
    host_ = &app_.GetScene().CreateNode("QarnSDK").AddComponent<QarnSDK>();
    com::qarn::sdk::QarnConfig& config = host_->GetConfig();
    if (!options.server.empty()) config.WebUrl = options.server;
    if (!options.caFile.empty()) config.CaFile = options.caFile;
    if (options.verbose) config.VerboseLog = true;
    // Registered before Start, so that events raised during the start-up are printed too.
    Listen();
  }

  // Gives the SDK its client information and opens the account manager.
  bool Start() {
    using com::qarn::sdk::ClientHelper;
    com::qarn::sdk::QarnConfig& config = host_->GetConfig();
    config.SetClientInfo(ClientHelper::GetDeviceId(), ClientHelper::GetLanguage(), ClientHelper::GetRegionCode());
    // Makes the base address end in a slash, so "host" becomes "host/". The test for empty comes
    // first because back() needs at least one character.
    if (config.WebUrl.empty() || config.WebUrl.back() != '/') config.WebUrl += "/";
    QarnSDK::User().OnInited();
    return QarnSDK::User().IsInited();
  }

  // Runs one command line; false when it was refused or failed.
  bool Run(const std::vector<std::string>& words) {
    // These two flags belong to one command and start afresh here. usageError_ is not reset, so
    // one wrong command still decides the exit code at the end.
    failed_ = false;
    answered_ = false;
    if (words.empty()) return true;
    const std::string& cmd = words[0];
    // A missing word reads as empty text, so optional arguments need no test of their own.
    auto arg = [&](std::size_t i) { return i < words.size() ? words[i] : std::string(); };
    auto need = [&](std::size_t n) {
      // The command word is not counted: "login a" has two words, but need(2) asks for three.
      if (words.size() >= n + 1) return true;
      Print(Json{{"event", "error"}, {"message", cmd + " needs " + std::to_string(n) + " argument(s)"}});
      usageError_ = true;
      return false;
    };
    UserManager& user = QarnSDK::User();
    // Tells whether the SDK took the operation on. Its outcome comes later, through the callbacks.
    bool started = false;
    if (cmd == "help") {
      std::cerr << kUsage;
      return true;
    } else if (cmd == "register-email") {
      if (!need(2)) return false;
      started = user.RegistEmail(arg(1), arg(2), arg(3) == "marketing");
    } else if (cmd == "register-phone") {
      if (!need(1)) return false;
      started = user.RegistPhone(arg(1), false);
    } else if (cmd == "verify" || cmd == "resend") {
      // Resending needs just the kind, while verifying needs the code as well.
      if (!need(cmd == "verify" ? 2 : 1)) return false;
      const std::optional<AccountType> kind = KindOf(arg(1));
      if (!kind) return Unknown(words);
      started = cmd == "verify" ? user.FinishVerify(*kind, arg(2)) : user.ResendVerify(*kind);
    } else if (cmd == "login") {
      if (!need(2)) return false;
      started = user.LoginEmail(arg(1), arg(2));
    } else if (cmd == "login-phone") {
      if (!need(1)) return false;
      started = user.LoginPhoneNo(arg(1));
    } else if (cmd == "login-google") {
      started = user.LoginOriginal();
    } else if (cmd == "login-facebook") {
      started = user.LoginFacebook();
    } else if (cmd == "auth") {
      started = user.LoginAuth();
    } else if (cmd == "whoami") {
      return WhoAmI();
    } else if (cmd == "bind") {
      if (!need(1)) return false;
      if (arg(1) == "email" && need(2)) started = user.BindEmail(arg(2));
      else if (arg(1) == "phone" && need(2)) started = user.BindPhoneNo(arg(2));
      else if (arg(1) == "google") started = user.BindOriginal();
      else if (arg(1) == "facebook") started = user.BindFacebook();
      else return Unknown(words);
    } else if (cmd == "reset-password") {
      if (!need(2)) return false;
      // The command line names the old password first, but the call takes the new one first.
      started = user.ResetPassword(arg(2), arg(1));
    } else if (cmd == "find-back-password") {
      if (!need(2)) return false;
      const std::optional<AccountType> kind = KindOf(arg(1));
      if (!kind) return Unknown(words);
      started = user.SendVerifyFindBackPassword(*kind, arg(2));
    } else if (cmd == "set-password") {
      if (!need(1)) return false;
      started = user.FindBackPassword(arg(1));
    } else if (cmd == "logout") {
      started = user.Logout();
    } else if (cmd == "delete") {
      started = Delete(arg(1));
    } else if (cmd == "check") {
      if (!need(1)) return false;
      // Set before the call, because an answer that came during it would clear the flag, and
      // setting it afterwards would leave the wait below without an end but the time limit.
      checking_ = true;
      const std::string name = arg(1);
      // The name is captured by value, since the answer may come in a later frame, when the words
      // of this command are no longer at hand.
      started = user.CheckUsable(name, [this, name](com::qarn::sdk::NameCheck answer, UserManager::Result r) {
        checking_ = false;
        answered_ = true;
        if (answer == com::qarn::sdk::NameCheck::Unknown) {
          // Not an answer: said as an error, never as "free": false.
          failed_ = true;
          std::cerr << "stepfight account: check " << name << ": could not tell whether the name is free: "
                    << CauseOf(*r) << std::endl;
          return;
        }
        Print(Json{{"event", "check"}, {"free", answer == com::qarn::sdk::NameCheck::Free}});
      });
      // A refused check brings no answer to clear the flag, and a flag left set would make the
      // next command wait until its time limit.
      if (!started) checking_ = false;
    } else {
      return Unknown(words);
    }
    // Nothing was started, so there is nothing to wait for and no callback result is expected.
    if (!started) {
      Print(Json{{"event", "refused"}, {"command", cmd}});
      return false;
    }
    // Until the operation's callbacks have run (external log-ins answer late or never).
    const double limit = host_->GetConfig().Timeout * 3.0 + 5.0;
    // Waits for the account manager, a running name check and the open HTTP requests together; an
    // operation may still have one of them going when another is finished.
    if (!StepUntil([&] { return !user.IsBusying() && !checking_ && engine::HttpClient::Instance().InFlight() == 0; },
                   limit)) {
      Print(Json{{"event", "timeout"}, {"command", cmd}});
      return false;
    }
    // A few more frames let results that are delivered slightly later arrive before answered_ and
    // failed_ are read.
    for (int i = 0; i < 3; ++i) Frame();
    // A command that ends without any result (the SDK only logged why) did not succeed.
    if (!answered_) {
      Print(Json{{"event", "error"}, {"message", cmd + " ended without a result (see the log)"}});
      return false;
    }
    // One failed result is enough to fail the command, even if other results of it succeeded.
    return !failed_;
  }

  bool UsageError() const { return usageError_; }
  // Ends as every front end does: reports, quit hooks, preferences.
  void Quit() { QuitGame(app_); }
  // The address and trust the calls will use, checked before any request: one line and false
  // when they cannot work.
  bool CheckSettings() const {
    const com::qarn::sdk::QarnConfig& config = host_->GetConfig();
    // Runs before Start, so an unusable address ends the program before the SDK is opened. An
    // empty reason means the address can be used.
    if (const std::string why = engine::CheckHttpUrl(config.WebUrl); !why.empty()) {
      std::cerr << "stepfight account: the account server address " << engine::UrlForDisplay(config.WebUrl)
                << " is not usable: " << why << std::endl;
      return false;
    }
    if (!config.CaFile.empty()) {
      std::error_code ec;
      // The error code form does not throw for a missing path; it just counts as no regular file.
      // access then tests that this process may read the file. A directory is refused by the first
      // test.
      if (!std::filesystem::is_regular_file(config.CaFile, ec) || ::access(config.CaFile.c_str(), R_OK) != 0) {
        std::cerr << "stepfight account: the CA file " << config.CaFile << " cannot be read" << std::endl;
        return false;
      }
    }
    return true;
  }

 private:
  void Listen() {
    UserManager& user = QarnSDK::User();
    // Builds a callback for one event name. The name is kept as a bare pointer, so it has to
    // outlive the subscription, as the string literals below do.
    auto result = [this](const char* event) {
      return [this, event](std::shared_ptr<ResultInfo> r) {
        answered_ = true;
        if (!r->success) failed_ = true;
        Print(ResultJson(event, r));
      };
    };
    user.OnLoginResult.Add(result("login"));
    // The account is gone: so is its login here.
    user.OnDeleteResult.Add([this](std::shared_ptr<ResultInfo> r) {
      answered_ = true;
      if (!r->success) failed_ = true;
      else QarnSDK::User().ClearLoginInfo();
      Print(ResultJson("delete", r));
    });
    user.OnBindResult.Add(result("bind"));
    user.OnResetPasswordResult.Add(result("reset_password"));
    user.OnFindBackPasswordResult.Add(result("find_back_password"));
    user.OnLogoutResult.Add([this] {
      answered_ = true;
      Print(Json{{"event", "logout"}});
    });
    user.OnRegistResult.Add([this](std::shared_ptr<ResultInfo> r, const std::string& account, const std::string&) {
      answered_ = true;
      if (!r->success) failed_ = true;
      Json line = ResultJson("regist", r);
      line["account"] = account;
      Print(line);
    });
    user.OnSendVerifyResult.Add([this](std::shared_ptr<ResultInfo> r, AccountType kind, const std::string& account) {
      answered_ = true;
      if (!r->success) failed_ = true;
      Json line = ResultJson("send_verify", r);
      line["kind"] = __InternalInfoAttribute::GetName(kind);
      line["account"] = account;
      // Asked for when the result arrives, so the line shows the time that remains at that moment.
      line["remain_seconds"] = QarnSDK::User().GetVerifyRemainSeconds(kind);
      Print(line);
    });
    user.OnFindBackPasswordVerifyResult.Add([this](bool ok) {
      answered_ = true;
      if (!ok) failed_ = true;
      Print(Json{{"event", "code_check"}, {"success", ok}});
    });
    // Busy changes are printed but do not set answered_. A command that produced nothing else is
    // still reported as ended without a result.
    user.OnBusySwitch.Add([](bool busy, com::qarn::sdk::BusyReason reason) {
      Print(Json{{"event", "busy"}, {"busy", busy}, {"reason", __InternalInfoAttribute::GetName(reason)}});
    });
    user.OnPopInfo.Add([this](com::qarn::sdk::PopupType type) {
      answered_ = true;
      failed_ = true;
      // A popup counts as a failed answer and also ends the wait for a name check.
      checking_ = false;
      Print(Json{{"event", "popup"}, {"type", __InternalInfoAttribute::GetName(type)}});
    });
  }

  bool Unknown(const std::vector<std::string>& words) {
    // Uses words[0], so it must be called with at least one word; Run has returned for an empty
    // line before it gets here.
    Print(Json{{"event", "error"}, {"message", "unknown command: " + words[0] + " (try help)"}});
    usageError_ = true;
    return false;
  }

  bool WhoAmI() {
    std::shared_ptr<LoginInfo> login = QarnSDK::User().GetLoginInfo();
    // Looks at the stored login without stepping a frame. Having none is an answer, not a failure,
    // so the command succeeds. A login that is present but not valid is shown with logged_in
    // false.
    if (!login) {
      Print(Json{{"event", "whoami"}, {"logged_in", false}});
      return true;
    }
    Json line{{"event", "whoami"},
              {"logged_in", login->IsValid()},
              {"account_type", login->account_type},
              {"game_open_id", login->game_open_id}};
    // The contact fields are left out when the login carries no user information.
    if (const auto* user = login->GetUserInfo()) {
      line["email"] = user->email;
      line["phone_number"] = user->phone_number;
    }
    Print(line);
    return true;
  }

  bool Delete(const std::string& named) {
    std::shared_ptr<LoginInfo> login = QarnSDK::User().GetLoginInfo();
    std::string account = named;
    AccountType kind = AccountType::Email;
    if (login) {
      kind = static_cast<AccountType>(login->account_type);
      // An account given on the command line wins. Otherwise the stored login supplies its phone
      // number or e-mail address, according to its type.
      if (const auto* user = login->GetUserInfo(); user && account.empty())
        account = kind == AccountType::Phone ? user->phone_number : user->email;
    }
    // With no name given and none stored there is nothing to delete, and Run prints the command as
    // refused.
    if (account.empty()) return false;
    // A name without '@' is taken as a phone number, whatever type the stored login has: "delete
    // 12345" asks for a phone account.
    if (account.find('@') == std::string::npos) kind = AccountType::Phone;
    QarnSDK::User().DeleteAccount(kind, account);
    // The result of the start is read from the busy state, which Run then takes as "started".
    return QarnSDK::User().IsBusying();
  }

  void Frame() {
    const auto now = std::chrono::steady_clock::now();
    // Measures real time since the last frame, so the first frame after a pause at the input
    // carries the whole pause. The small minimum keeps the step above zero when the clock has not
    // moved.
    const float dt = std::chrono::duration<float>(now - last_).count();
    last_ = now;
    app_.Step(dt > 0.f ? dt : 0.001f);
  }

  bool StepUntil(const std::function<bool()>& done, double seconds) {
    // The steady clock keeps the limit right when the system time is changed.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Tested before the first frame, so a condition that already holds costs no step. The short
    // sleep keeps the loop from taking a whole processor core.
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  AccountConsoleOptions options_;
  engine::App app_;
  QarnSDK* host_ = nullptr;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
  bool failed_ = false;
  bool answered_ = false;  // a result, prompt or answer came for the running command
  bool checking_ = false;
  bool usageError_ = false;
};

// Commands that leave a code to be entered next.
bool WaitsForMore(const std::string& cmd) {
  // After one of these, given as the single command, the console goes on reading standard input,
  // because the verification code belongs to the same session.
  return cmd == "register-email" || cmd == "register-phone" || cmd == "login-phone" || cmd == "bind" ||
         cmd == "find-back-password";
}

}  // namespace

const char* AccountConsoleUsage() { return kUsage; }

std::string AccountServerHelp() {
  return std::string("account server base address (default: the SDK configuration's WebUrl, as shipped ") +
         com::qarn::sdk::QarnConfig::DEFAULT_WEB_URL + "/)";
}

std::string AccountCaFileHelp() {
  return "certificate authorities to trust, e.g. the dev server's DATA/ca.pem (default: the SDK configuration's "
         "CaFile; as shipped none, so the system's)";
}

int RunAccountConsole(const AccountConsoleOptions& options) {
  Console console(options);
  // Exit code 2 stands for unusable settings or a wrong command line, 1 for a failed start or
  // command, and 0 for success.
  if (!console.CheckSettings()) return 2;
  if (!console.Start()) {
    Print(Json{{"event", "error"}, {"message", "the SDK did not finish its start-up"}});
    console.Quit();
    return 1;
  }
  Print(Json{{"event", "ready"}});
  bool ok = true;
  // Without a command the console reads standard input from the start. With one, it reads on just
  // when that command succeeded and leaves a code to enter.
  bool more = options.command.empty();
  if (!options.command.empty()) {
    ok = console.Run(options.command);
    more = WaitsForMore(options.command[0]) && ok;
  }
  if (more) {
    // The end of the input closes the session in the same way as "quit".
    for (std::string line; std::getline(std::cin, line);) {
      const std::vector<std::string> words = Split(line);
      if (!words.empty() && words[0] == "quit") break;
      // Run stands first, so later lines are still carried out after a failure, while ok stays
      // false once one has failed.
      ok = console.Run(words) && ok;
    }
  }
  console.Quit();
  // Tested before ok, so a wrong command gives 2 even though it also made ok false.
  if (console.UsageError()) return 2;
  return ok ? 0 : 1;
}

}  // namespace stepfight
