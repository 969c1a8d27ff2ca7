// The account server ("/ums/..."): registration, log-in, binding, passwords, log-out and
// deletion, with state in the shared store. What it keeps and how:
//  - passwords arrive as the client's stored-password hash; the server keeps only salted
//    PBKDF2 hashes: one of the hash itself (checked by a password change) and one for each
//    of the 256 salt bytes the client's log-in hash can carry (checked at log-in), so a
//    log-in is verified without the server holding anything password-equivalent;
//  - session tokens are 128 random bits, kept as SHA-256 digests, and expire;
//  - verification codes are six random digits that expire and allow a few tries. No mail or
//    text is sent: each code is printed on the server's output as a JSON line
//    {"event":"code",...} and listed on "/_codes"; the log only says that one was issued;
//  - code sending, log-ins and old-password checks are limited per account and time window:
//    each attempt is counted in the same locked step that checks the limit, before any
//    password is hashed, so no number of simultaneous requests gets more checks;
//  - a password is hashed only after the request's code or account name has passed;
//  - account names are compared and kept in lower case ("Dave@x" is "dave@x"); rows kept
//    before are folded at start, and two that differ only in case keep their own spelling.
// No log line carries a password, code or token. Settings: the "accounts" section of
// settings.json (lifetimes, tries, limits, hash cost, the test clock).
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/Service.h"

namespace devserver {
namespace {

// Reply codes of the account API.
enum Code {
  // These values travel in the "error" field of the reply body. The HTTP status stays 200 for most
  // refusals; handlers raise it only for kTokenExpired.
  kBadRequest = 400,
  kTokenExpired = 401,
  kPermissionDeny = 403,
  kNotExists = 404,
  kAlreadyExists = 405,
  kVerifyCodeError = 407,
  kSocialTokenError = 408,
  kLimited = 409,
  kOldPasswordError = 412,
};

// Account types as stored in account_type. Requests carry them as text, so handlers compare with
// "1" and "2".
constexpr int kEmail = 1;
constexpr int kPhone = 2;
// One variant for each value of a byte. With 16-byte hashes written as 32 hex digits, an account's
// variants text is 256 * 32 = 8192 characters long.
constexpr int kVariants = 256;
constexpr int kHashBytes = 16;

// The values here are the defaults; Setup overlays them with the configured ones and raises
// codeTries and hashIterations to at least 1.
struct Settings {
  std::int64_t tokenSeconds = 7 * 24 * 3600;
  std::int64_t codeSeconds = 300;
  int codeTries = 3;
  int codeSendsPerWindow = 5;
  int failedLoginsPerWindow = 5;
  // One window length serves both limits, code sending and failed log-ins.
  std::int64_t windowSeconds = 600;
  // The count is not stored with a password record, so hashes made under one value do not match
  // under another. Storing one password takes 257 PBKDF2 runs, at the default 257 * 2048 = 526336
  // iterations; a log-in check takes one run.
  int hashIterations = 2048;
  bool testClock = false;
};

// High half of the byte first, in lower case: 0x1f becomes "1f". The lower case matters, since
// log-in hashes are accepted in lower case only and digests are compared as text.
std::string Hex(const unsigned char* data, std::size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

// The argument counts bytes, so the text is twice as long: RandomHex(16) gives 32 digits.
std::string RandomHex(std::size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  if (RAND_bytes(buffer.data(), static_cast<int>(bytes)) != 1) throw std::runtime_error("no random bytes");
  return Hex(buffer.data(), bytes);
}

// Six uniformly random decimal digits.
std::string RandomCode() {
  std::uint32_t value = 0;
  // Draws again when the value falls in the incomplete last block. Below 4294000000 each six-digit
  // remainder occurs exactly 4294 times; the 967296 values above are thrown away, about one draw
  // in 4440.
  do {
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1)
      throw std::runtime_error("no random bytes");
  } while (value >= 4294000000u);  // a multiple of 10^6: no bias
  char text[8];
  // Leading zeros are kept, so 42 becomes "000042" and the code is always six characters long.
  std::snprintf(text, sizeof text, "%06u", value % 1000000u);
  return text;
}

// Returns the digest as lower-case hex. It is used with MD5 to rebuild the client's log-in hash
// and with SHA-256 for the tokens' database keys.
std::string Digest(const EVP_MD* md, std::string_view text) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), out, &size, md, nullptr) != 1) throw std::runtime_error("digest failed");
  return Hex(out, size);
}

// Password hashes derived so far (MakePassword counts once), for the test clock's report.
std::atomic<std::int64_t> passwordChecks{0};
std::atomic<std::int64_t> passwordRecords{0};

// The salt goes in as its hex text, not decoded to bytes. Storing and checking both pass the text
// form, and must keep doing so for the results to match.
std::string Pbkdf2(std::string_view secret, const std::string& salt, int iterations) {
  unsigned char out[kHashBytes];
  if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), iterations,
                        EVP_sha256(), kHashBytes, out) != 1)
    throw std::runtime_error("password hash failed");
  return Hex(out, kHashBytes);
}

// The comparison time does not depend on where the texts differ. CRYPTO_memcmp needs equal
// lengths, hence the size test first.
bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// What the server keeps of a password: the salt, the hash of the stored-password hash, and
// for each salt byte x the hash of the log-in hash the client would send with x (its
// positions 1 and 2, which carry x, left out).
struct PasswordRecord {
  std::string salt;
  std::string hash;
  std::string variants;  // kVariants hashes of 2*kHashBytes hex digits each
};

std::string LoginHashWithoutSalt(std::string_view loginHash) {
  std::string out(loginHash.substr(0, 1));
  out += loginHash.substr(3);
  return out;
}

PasswordRecord MakePassword(const std::string& storedHash, int iterations) {
  ++passwordRecords;
  PasswordRecord record;
  record.salt = RandomHex(16);
  record.hash = Pbkdf2(storedHash, record.salt, iterations);
  record.variants.reserve(kVariants * kHashBytes * 2);
  for (int x = 0; x < kVariants; ++x) {
    char salt[3];
    std::snprintf(salt, sizeof salt, "%02x", x);
    const std::string full = Digest(EVP_md5(), storedHash + salt);
    record.variants += Pbkdf2(LoginHashWithoutSalt(full), record.salt + salt, iterations);
  }
  return record;
}

// Empty text passes, so callers test the length as well.
bool IsLowerHex(std::string_view text) { return text.find_first_not_of("0123456789abcdef") == std::string_view::npos; }

bool CheckLoginHash(const std::string& loginHash, const std::string& salt, const std::string& variants,
                    int iterations) {
  if (loginHash.size() != 32 || !IsLowerHex(loginHash)) return false;
  if (variants.size() != static_cast<std::size_t>(kVariants * kHashBytes * 2)) return false;
  ++passwordChecks;
  const std::string x = loginHash.substr(1, 2);
  const int index = std::stoi(x, nullptr, 16);
  const std::string expected = variants.substr(static_cast<std::size_t>(index) * kHashBytes * 2, kHashBytes * 2);
  return SameText(Pbkdf2(LoginHashWithoutSalt(loginHash), salt + x, iterations), expected);
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// The request's fields: the form body of a POST, else the query.
Fields FieldsOf(const Request& req) { return ParseFields(req.method == "POST" ? req.body : QueryOf(req.target)); }

// The first of several equal keys wins. A missing field and an empty one both come back as empty
// text, so handlers cannot tell them apart.
std::string Field(const Fields& fields, const std::string& key) {
  for (const auto& [k, v] : fields)
    if (k == key) return v;
  return {};
}

// An account name as it is compared and kept: e-mail addresses in lower case (phone numbers
// have no letters).
std::string Folded(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// The account name of `key` in the request.
std::string NameField(const Fields& fields, const std::string& key) { return Folded(Field(fields, key)); }

// Success and refusal share the same three fields, so a client can look at "success" before
// anything else. Handlers add further fields to this object.
Json Ok() { return Json{{"success", true}, {"error", 0}, {"message", ""}}; }
Json Refusal(int code, const std::string& message) {
  return Json{{"success", false}, {"error", code}, {"message", message}};
}

bool LooksLikeEmail(const std::string& text) {
  const std::size_t at = text.find('@');
  return at != std::string::npos && at > 0 && text.find('.', at) != std::string::npos && text.size() <= 254 &&
         text.find_first_of(" \t\r\n") == std::string::npos;
}

// Expects the country code, a dash and the number, as in "49-123456"; "-123456" fails because the
// code is missing. LoginReply relies on this form to read the country code back.
bool LooksLikePhone(const std::string& text) {
  const std::size_t dash = text.find('-');
  return dash != std::string::npos && dash > 0 && text.size() <= 32 &&
         text.find_first_not_of("0123456789-") == std::string::npos;
}

class AccountService {
 public:
  AccountService(ServiceContext& ctx, Settings settings)
      : ctx_(ctx), store_(ctx.store), s_(settings), regions_(ctx.Setting("regions", DefaultRegions())["country_list"]) {
    store_.Execute(
        "CREATE TABLE IF NOT EXISTS accounts(id INTEGER PRIMARY KEY, open_id TEXT UNIQUE NOT NULL,"
        " account_type INTEGER NOT NULL, email TEXT UNIQUE, phone TEXT UNIQUE, user_name TEXT, first_name TEXT,"
        " last_name TEXT, marketing INTEGER, created INTEGER, last_login INTEGER,"
        " pw_salt TEXT, pw_hash TEXT, pw_variants TEXT)");
    store_.Execute(
        "CREATE TABLE IF NOT EXISTS account_tokens(digest TEXT PRIMARY KEY, account_id INTEGER NOT NULL,"
        " expires INTEGER NOT NULL)");
    store_.Execute(
        "CREATE TABLE IF NOT EXISTS account_codes(account TEXT NOT NULL, purpose TEXT NOT NULL, code TEXT NOT NULL,"
        " expires INTEGER NOT NULL, tries INTEGER NOT NULL, PRIMARY KEY(account, purpose))");
    store_.Execute("CREATE TABLE IF NOT EXISTS account_limits(account TEXT NOT NULL, kind TEXT NOT NULL, at INTEGER)");
    store_.Execute("CREATE INDEX IF NOT EXISTS accounts_email_folded ON accounts(lower(email))");
    // Addresses kept before names were folded: folded now, unless another row already has
    // the folded spelling (then each keeps its own and answers to it).
    store_.Execute("UPDATE OR IGNORE accounts SET email = lower(email) WHERE email <> lower(email)");
    const auto left = store_.Query("SELECT COUNT(*) FROM accounts WHERE email <> lower(email)");
    if (const std::int64_t n = Store::Int(left.at(0).at(0)); n > 0) {
      std::cerr << "accounts: " << n
                << " kept e-mail address(es) differ from another only in case; each answers to its own spelling\n";
    }
  }

  void Install() {
    Add(Method::Get, "api/initpros", &AccountService::Init);
    Add(Method::Get, "email/api/sendVerifyMail", &AccountService::SendMail);
    Add(Method::Get, "mobile/api/sendMsg", &AccountService::SendPhone);
    Add(Method::Get, "api/verifyMailCode", &AccountService::VerifyMail);
    Add(Method::Get, "api/verifyMobileCode", &AccountService::VerifyPhone);
    Add(Method::Post, "api/registerByEmail", &AccountService::RegisterEmail);
    Add(Method::Post, "api/registerByMobile", &AccountService::RegisterPhone);
    Add(Method::Post, "api/login", &AccountService::Login);
    Add(Method::Post, "api/bindAccount", &AccountService::Bind);
    Add(Method::Post, "api/loginAuth", &AccountService::LoginAuth);
    Add(Method::Post, "api/resetPwd", &AccountService::ResetPassword);
    Add(Method::Post, "api/findBackPassword", &AccountService::FindBackPassword);
    Add(Method::Post, "api/logout", &AccountService::Logout);
    Add(Method::Delete, "api/delUser", &AccountService::Delete);
    Add(Method::Get, "api/checkAccountUnique", &AccountService::CheckUnique);
    ctx_.Route(Method::Get, "/_codes", [this](const Request&, Response& res) { ReplyJson(res, Codes()); });
    if (s_.testClock) {
      // Moves the clock on by "advance" seconds; reports it and how many password hashes
      // were derived (log-in and old-password checks, new password records).
      ctx_.Route(Method::Post, "/_clock", [this](const Request& req, Response& res) {
        const std::string advance = Field(ParseFields(QueryOf(req.target)), "advance");
        constexpr std::int64_t kCentury = 100LL * 366 * 24 * 3600;
        std::int64_t seconds = 0;
        try {
          seconds = std::stoll(advance.empty() ? "0" : advance);
        } catch (const std::exception&) {
          seconds = kCentury + 1;
        }
        if (seconds > kCentury || seconds < -kCentury || std::abs(offset_.load()) > 10 * kCentury) {
          ReplyJson(res, Refusal(kBadRequest, "advance: seconds, at most a century either way"), 400);
          return;
        }
        offset_ += seconds;
        ReplyJson(res, Json{{"now", Now()},
                            {"password_checks", passwordChecks.load()},
                            {"password_records", passwordRecords.load()}});
      });
    }
  }

 private:
  using Member = Json (AccountService::*)(const Fields&, int& status);

  // Adapts a member function to the router. The status starts at 200 and the handler may change it
  // through the reference; a refusal that leaves it alone goes out as 200 with its code in the
  // body. The route keeps `this`, so the service must outlive the routes.
  void Add(Method method, const std::string& path, Member member) {
    ctx_.Route(method, "/ums/" + path, [this, member](const Request& req, Response& res) {
      int status = 200;
      const Json reply = (this->*member)(FieldsOf(req), status);
      ReplyJson(res, reply, status);
    });
  }

  // Expiry times and limit windows are all computed from this clock, so moving offset_ ages codes,
  // sessions and limits together.
  std::int64_t Now() const {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
               .count() +
           offset_.load();
  }

  // A remark on the request's log line.
  static void Log(const std::string& line) { NoteForLog(line); }

  // ---- limits ---------------------------------------------------------------------------

  // True (and nothing recorded) when `account` already had `limit` events of `kind` in the window.
  bool Limited(const std::string& account, const char* kind, int limit) { return Count(account, kind) >= limit; }
  void Note(const std::string& account, const char* kind) {
    store_.Execute("INSERT INTO account_limits(account, kind, at) VALUES(?, ?, ?)", {account, std::string(kind), Now()});
  }
  // Counts one attempt of `kind` unless the limit is reached (then false, nothing counted).
  // Called under the lock, in the step that makes the check.
  bool Reserve(const std::string& account, const char* kind, int limit) {
    if (Limited(account, kind, limit)) return false;
    Note(account, kind);
    return true;
  }

  // A password check of `account` (`kind` "login" or "reset") that runs outside the lock.
  // Begun under the lock: the failures in the window and the checks under way together
  // stay below the limit, so no number of simultaneous requests gets more checks than the
  // limit; a check that would pass it waits for one under way to end. Ended under the lock:
  // a wrong password is counted, a right one clears the failures.
  class PasswordCheck {
   public:
    PasswordCheck(AccountService& service, std::unique_lock<std::mutex>& lock, std::string account, const char* kind)
        : service_(service), lock_(lock), account_(std::move(account)), kind_(kind), key_(kind_ + (":" + account_)) {
      for (;;) {
        const std::int64_t failures = service_.Count(account_, kind);
        if (failures >= service_.s_.failedLoginsPerWindow) return;
        const auto running = service_.checking_.find(key_);
        if (failures + (running == service_.checking_.end() ? 0 : running->second) <
            service_.s_.failedLoginsPerWindow) {
          ++service_.checking_[key_];
          begun_ = true;
          return;
        }
        service_.checkDone_.wait(lock_);
      }
    }
    ~PasswordCheck() {
      if (!begun_ || ended_) return;
      if (!lock_.owns_lock()) lock_.lock();
      End(false);
    }
    bool Begun() const { return begun_; }
    // Call with the lock held again.
    void End(bool right) {
      ended_ = true;
      if (--service_.checking_[key_] == 0) service_.checking_.erase(key_);
      if (right) service_.ClearAttempts(account_, kind_.c_str());
      else service_.Note(account_, kind_.c_str());
      service_.checkDone_.notify_all();
    }

   private:
    AccountService& service_;
    std::unique_lock<std::mutex>& lock_;
    std::string account_;
    std::string kind_;
    std::string key_;
    bool begun_ = false;
    bool ended_ = false;
  };

  std::int64_t Count(const std::string& account, const char* kind) {
    const auto rows = store_.Query("SELECT COUNT(*) FROM account_limits WHERE account = ? AND kind = ? AND at > ?",
                                   {account, std::string(kind), Now() - s_.windowSeconds});
    return Store::Int(rows.at(0).at(0));
  }

  void ClearAttempts(const std::string& account, const char* kind) {
    store_.Execute("DELETE FROM account_limits WHERE account = ? AND kind = ?", {account, std::string(kind)});
  }

  // ---- codes ----------------------------------------------------------------------------

  Json SendCode(const std::string& account, bool valid, const std::string& action, const char* kind) {
    if (!valid) return Refusal(kBadRequest, std::string("not a valid ") + kind);
    const bool recovery = action == "forgetPassword";
    if (!action.empty() && !recovery) return Refusal(kBadRequest, "unknown action");
    std::lock_guard lock(mutex_);
    if (recovery && !FindAccount(account)) return Refusal(kNotExists, "no such account");
    if (!Reserve(account, "send", s_.codeSendsPerWindow)) {
      Log("code sending limited for " + account);
      return Refusal(kLimited, "too many codes sent; try again later");
    }
    const std::string code = RandomCode();
    const std::string purpose = recovery ? "recover" : "verify";
    store_.Execute("INSERT OR REPLACE INTO account_codes(account, purpose, code, expires, tries) VALUES(?, ?, ?, ?, 0)",
                   {account, purpose, code, Now() + s_.codeSeconds});
    Log("code issued for " + account + " (" + purpose + "); see /_codes or the server output");
    ctx_.Announce(Json{{"event", "code"}, {"account", account}, {"purpose", purpose}, {"code", code},
                       {"expires_in", s_.codeSeconds}});
    return Ok();
  }

  // Checks (and with `consume`, uses up) the code of `account` for `purpose`; none when it is
  // right, else the refusal. A wrong code costs a try.
  std::optional<Json> CheckCode(const std::string& account, const std::string& purpose, const std::string& code,
                                bool consume) {
    // The caller must hold mutex_. The tries are read here and written back further down, and two
    // checks in parallel could otherwise count as one.
    const auto rows = store_.Query("SELECT code, expires, tries FROM account_codes WHERE account = ? AND purpose = ?",
                                   {account, purpose});
    if (rows.empty()) return Refusal(kVerifyCodeError, "no code was sent");
    const std::string expected = Store::Text(rows[0][0]);
    // The expiry second itself is already too late: a code issued at 1000 for 300 seconds works up
    // to 1299.
    if (Store::Int(rows[0][1]) <= Now()) {
      store_.Execute("DELETE FROM account_codes WHERE account = ? AND purpose = ?", {account, purpose});
      return Refusal(kVerifyCodeError, "the code has expired");
    }
    if (!SameText(expected, code)) {
      const std::int64_t tries = Store::Int(rows[0][2]) + 1;
      // With three tries allowed, the first two wrong codes store 1 and 2, and the third deletes
      // the row. After that even the right code is refused with "no code was sent".
      if (tries >= s_.codeTries) {
        store_.Execute("DELETE FROM account_codes WHERE account = ? AND purpose = ?", {account, purpose});
        Log("code for " + account + " used up by wrong tries");
      } else {
        store_.Execute("UPDATE account_codes SET tries = ? WHERE account = ? AND purpose = ?",
                       {tries, account, purpose});
      }
      return Refusal(kVerifyCodeError, "wrong code");
    }
    // VerifyCode passes false, so that the code it has confirmed can still be used by the call
    // that sets the new password.
    if (consume) store_.Execute("DELETE FROM account_codes WHERE account = ? AND purpose = ?", {account, purpose});
    return std::nullopt;
  }

  // Expired codes may still lie in the table until someone tries them, so the query filters them
  // out.
  Json Codes() {
    std::lock_guard lock(mutex_);
    Json list = Json::array();
    for (const DbRow& row : store_.Query(
             "SELECT account, purpose, code, expires, tries FROM account_codes WHERE expires > ? ORDER BY account",
             {Now()})) {
      list.push_back(Json{{"account", Store::Text(row[0])},
                          {"purpose", Store::Text(row[1])},
                          {"code", Store::Text(row[2])},
                          {"expires_in", Store::Int(row[3]) - Now()},
                          {"tries_left", s_.codeTries - Store::Int(row[4])}});
    }
    return Json{{"codes", list}};
  }

  // ---- accounts and tokens ----------------------------------------------------------------

  struct Account {
    // A text field is empty where the column is NULL. An empty salt or hash therefore means that
    // the account has no password.
    std::int64_t id = 0;
    std::string openId;
    int type = 0;
    std::string email, phone, userName, firstName, lastName, salt, hash, variants;
    bool marketing = false;
    std::int64_t created = 0, lastLogin = 0;
  };

  // The order must match the indices in ReadAccount. IFNULL turns missing values into empty text
  // or 0, so the reader does not have to deal with NULL.
  static constexpr const char* kAccountColumns =
      "id, open_id, account_type, IFNULL(email, ''), IFNULL(phone, ''), IFNULL(user_name, ''),"
      " IFNULL(first_name, ''), IFNULL(last_name, ''), IFNULL(marketing, 0), IFNULL(created, 0),"
      " IFNULL(last_login, 0), IFNULL(pw_salt, ''), IFNULL(pw_hash, ''), IFNULL(pw_variants, '')";

  // Reads by position, so a new column has to be added here and in kAccountColumns at the same
  // place.
  static Account ReadAccount(const DbRow& r) {
    Account a;
    a.id = Store::Int(r[0]);
    a.openId = Store::Text(r[1]);
    a.type = static_cast<int>(Store::Int(r[2]));
    a.email = Store::Text(r[3]);
    a.phone = Store::Text(r[4]);
    a.userName = Store::Text(r[5]);
    a.firstName = Store::Text(r[6]);
    a.lastName = Store::Text(r[7]);
    a.marketing = Store::Int(r[8]) != 0;
    a.created = Store::Int(r[9]);
    a.lastLogin = Store::Int(r[10]);
    a.salt = Store::Text(r[11]);
    a.hash = Store::Text(r[12]);
    a.variants = Store::Text(r[13]);
    return a;
  }

  // The account whose e-mail address or phone number is `name` in any case: the row kept
  // with exactly this spelling first (two kept before folding may differ only in case),
  // then the folded one.
  std::optional<Account> FindAccount(const std::string& name, const std::string& spelling = "") {
    if (name.empty()) return std::nullopt;
    const auto rows = store_.Query(std::string("SELECT ") + kAccountColumns +
                                       " FROM accounts WHERE lower(email) = ?1 OR phone = ?1"
                                       " ORDER BY email = ?2 DESC, email = ?1 DESC, id LIMIT 1",
                                   {Folded(name), spelling.empty() ? name : spelling});
    if (rows.empty()) return std::nullopt;
    return ReadAccount(rows[0]);
  }
  std::optional<Account> AccountById(std::int64_t id) {
    const auto rows = store_.Query(std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE id = ?", {id});
    if (rows.empty()) return std::nullopt;
    return ReadAccount(rows[0]);
  }

  // Only the caller gets the token itself; the table receives its digest. Existing tokens stay
  // valid, so a caller that wants to replace one must delete it first.
  std::string IssueToken(std::int64_t accountId) {
    const std::string token = RandomHex(16);
    // The new session and the log-in time are stored together or not at all.
    store_.Transaction([&](Store& store) {
      store.Execute("INSERT INTO account_tokens(digest, account_id, expires) VALUES(?, ?, ?)",
                    {Digest(EVP_sha256(), token), accountId, Now() + s_.tokenSeconds});
      store.Execute("UPDATE accounts SET last_login = ? WHERE id = ?", {Now(), accountId});
    });
    return token;
  }

  // The account of a live session, or none (an expired token is forgotten).
  std::optional<Account> Session(const Fields& f) {
    const std::string token = Field(f, "access_token");
    const std::string openId = Field(f, "game_open_id");
    if (token.empty() || openId.empty()) return std::nullopt;
    const std::string digest = Digest(EVP_sha256(), token);
    // The token must belong to the account named by game_open_id. A valid token sent with another
    // account's id finds no row.
    const auto rows = store_.Query(
        "SELECT t.account_id, t.expires FROM account_tokens t JOIN accounts a ON a.id = t.account_id"
        " WHERE t.digest = ? AND a.open_id = ?",
        {digest, openId});
    if (rows.empty()) return std::nullopt;
    // Old tokens are removed when they are next shown; there is no separate clean-up. As with
    // codes, the expiry second counts as expired.
    if (Store::Int(rows[0][1]) <= Now()) {
      store_.Execute("DELETE FROM account_tokens WHERE digest = ?", {digest});
      return std::nullopt;
    }
    return AccountById(Store::Int(rows[0][0]));
  }

  Json LoginReply(const Account& a, const std::string& token) {
    // The country code is the part before the dash: "49-123456" gives 49. It stays 0 for an
    // account without a phone number, and also when the digits do not fit an int, where stoi
    // throws.
    int idd = 0;
    if (const std::size_t dash = a.phone.find('-'); dash != std::string::npos) {
      try {
        idd = std::stoi(a.phone.substr(0, dash));
      } catch (const std::exception&) {
        idd = 0;
      }
    }
    const Json user{{"idd", idd},
                    {"phone_number", a.phone},
                    {"account_number", a.openId},
                    {"email", a.email},
                    {"user_name", a.userName},
                    {"first_name", a.firstName},
                    {"last_name", a.lastName},
                    {"user_type", "normal"},
                    {"user_status", "active"},
                    {"last_login", std::to_string(a.lastLogin)},
                    {"create_time", std::to_string(a.created)},
                    {"has_markteing", a.marketing}};
    Json reply = Ok();
    reply["account_type"] = a.type;
    reply["game_open_id"] = a.openId;
    reply["access_token"] = token;
    // The client gets the single user as a list of one. The list of social accounts is always
    // empty, since external sign-in is refused.
    reply["data"] = Json{{"user_list", Json::array({user})}, {"user_social_list", Json::array()}};
    return reply;
  }

  // ---- the calls ----------------------------------------------------------------------------

  Json Init(const Fields&, int&) {
    // Needs no lock, because regions_ is set in the constructor and never changes.
    Json reply = Ok();
    reply["data"] = Json{{"country_list", regions_}};
    return reply;
  }

  // Passed as the default for the "regions" setting. Static, because the constructor calls it
  // while the members are still being initialised. The patterns expect the country code and number
  // run together without a dash: for China 86, then 1, a digit from 3 to 9 and nine more.
  static Json DefaultRegions() {
    return Json{{"country_list",
                 Json::array({Json{{"idd", 86}, {"name", "China"}, {"iso2", "CN"}, {"regex", "^861[3-9]\\d{9}$"}},
                              Json{{"idd", 49}, {"name", "Germany"}, {"iso2", "DE"}, {"regex", ""}},
                              Json{{"idd", 1}, {"name", "United States"}, {"iso2", "US"}, {"regex", "^1\\d{10}$"}}})}};
  }

  Json SendMail(const Fields& f, int&) {
    const std::string email = NameField(f, "email");
    return SendCode(email, LooksLikeEmail(email), Field(f, "action"), "e-mail address");
  }
  Json SendPhone(const Fields& f, int&) {
    const std::string phone = Field(f, "phone_number");
    return SendCode(phone, LooksLikePhone(phone), Field(f, "action"), "phone number");
  }

  Json VerifyCode(const std::string& account, const std::string& code) {
    std::lock_guard lock(mutex_);
    if (auto refused = CheckCode(account, "recover", code, false)) return *refused;
    return Ok();
  }
  Json VerifyMail(const Fields& f, int&) { return VerifyCode(NameField(f, "email"), Field(f, "auth_code")); }
  Json VerifyPhone(const Fields& f, int&) { return VerifyCode(Field(f, "phone_number"), Field(f, "auth_code")); }

  Json Register(const Fields& f, int type, const std::string& name) {
    const std::string storedHash = Field(f, "password");
    if (type == kEmail && (storedHash.size() != 32 || !IsLowerHex(storedHash)))
      return Refusal(kBadRequest, "password missing");
    {
      std::lock_guard lock(mutex_);
      if (FindAccount(name)) return Refusal(kAlreadyExists, "the account exists already");
      if (auto refused = CheckCode(name, "verify", Field(f, "auth_code"), true)) return *refused;
    }
    // Hashed once the code is right, outside the lock: concurrent requests do not wait on
    // each other's hashing.
    std::optional<PasswordRecord> record;
    if (type == kEmail) record = MakePassword(storedHash, s_.hashIterations);
    std::lock_guard lock(mutex_);
    if (FindAccount(name)) return Refusal(kAlreadyExists, "the account exists already");
    const std::int64_t id = store_.Execute(
        "INSERT INTO accounts(open_id, account_type, email, phone, user_name, first_name, last_name, marketing,"
        " created, pw_salt, pw_hash, pw_variants) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {std::string("o").append(RandomHex(12)), static_cast<std::int64_t>(type), type == kEmail ? DbValue(name) : DbValue(nullptr),
         type == kPhone ? DbValue(name) : DbValue(nullptr), Field(f, "user_name"), Field(f, "first_name"),
         Field(f, "last_name"), static_cast<std::int64_t>(Field(f, "has_marketing") == "1"), Now(),
         record ? DbValue(record->salt) : DbValue(nullptr), record ? DbValue(record->hash) : DbValue(nullptr),
         record ? DbValue(record->variants) : DbValue(nullptr)});
    Log("registered " + name);
    const std::string token = IssueToken(id);
    return LoginReply(*AccountById(id), token);
  }
  Json RegisterEmail(const Fields& f, int&) {
    const std::string email = NameField(f, "email");
    if (!LooksLikeEmail(email)) return Refusal(kBadRequest, "not a valid e-mail address");
    return Register(f, kEmail, email);
  }
  Json RegisterPhone(const Fields& f, int&) {
    const std::string phone = Field(f, "phone_number");
    if (!LooksLikePhone(phone)) return Refusal(kBadRequest, "not a valid phone number");
    return Register(f, kPhone, phone);
  }

  Json Login(const Fields& f, int&) {
    const std::string spelling = Field(f, "account");
    const std::string name = Folded(spelling);
    const std::string type = Field(f, "account_type");
    const std::string token = Field(f, "token");
    if (type != std::to_string(kEmail) && type != std::to_string(kPhone))
      return Refusal(kSocialTokenError, "external sign-in tokens cannot be checked by the development server");
    std::unique_lock lock(mutex_);
    std::optional<Account> account = FindAccount(name, spelling);
    if (!account) return Refusal(kNotExists, "no such account");
    const auto limited = [&] {
      Log("log-in limited for " + name);
      return Refusal(kLimited, "too many failed log-ins; try again later");
    };
    if (type == std::to_string(kPhone)) {
      if (Limited(name, "login", s_.failedLoginsPerWindow)) return limited();
      if (auto refused = CheckCode(name, "verify", token, true)) {
        Note(name, "login");
        return *refused;
      }
      ClearAttempts(name, "login");
      return LoginReply(*account, IssueToken(account->id));
    }
    PasswordCheck check(*this, lock, name, "login");
    if (!check.Begun()) return limited();
    // The slow check outside the lock.
    lock.unlock();
    const bool right = !account->salt.empty() && CheckLoginHash(token, account->salt, account->variants, s_.hashIterations);
    lock.lock();
    check.End(right);
    if (!right) {
      Log("failed log-in for " + name);
      return Refusal(kPermissionDeny, "wrong account or password");
    }
    account = AccountById(account->id);
    if (!account) return Refusal(kNotExists, "no such account");
    return LoginReply(*account, IssueToken(account->id));
  }

  // Continues a session without a password. The check and the exchange of tokens happen under one
  // lock, so a token cannot be exchanged twice by requests arriving together.
  Json LoginAuth(const Fields& f, int& status) {
    std::lock_guard lock(mutex_);
    std::optional<Account> account = Session(f);
    if (!account) {
      // Sets the HTTP status as well as the code in the body.
      status = kTokenExpired;
      return Refusal(kTokenExpired, "the session has expired");
    }
    // A fresh token replaces the one shown.
    store_.Execute("DELETE FROM account_tokens WHERE digest = ?", {Digest(EVP_sha256(), Field(f, "access_token"))});
    return LoginReply(*account, IssueToken(account->id));
  }

  Json Bind(const Fields& f, int& status) {
    const std::string type = Field(f, "account_type");
    const std::string name = NameField(f, "account");
    std::lock_guard lock(mutex_);
    std::optional<Account> account = Session(f);
    if (!account) {
      status = kTokenExpired;
      return Refusal(kTokenExpired, "the session has expired");
    }
    const bool email = type == std::to_string(kEmail);
    if (!email && type != std::to_string(kPhone))
      return Refusal(kSocialTokenError, "external sign-in tokens cannot be checked by the development server");
    if (email ? !LooksLikeEmail(name) : !LooksLikePhone(name)) return Refusal(kBadRequest, "not a valid account");
    if (std::optional<Account> other = FindAccount(name); other && other->id != account->id)
      return Refusal(kAlreadyExists, "the account belongs to another user");
    if (auto refused = CheckCode(name, "verify", Field(f, "check_token"), true)) return *refused;
    store_.Execute(email ? "UPDATE accounts SET email = ? WHERE id = ?" : "UPDATE accounts SET phone = ? WHERE id = ?",
                   {name, account->id});
    Log("bound " + name + " to " + account->openId);
    return Ok();
  }

  Json ResetPassword(const Fields& f, int& status) {
    const std::string oldHash = Field(f, "old_password");
    const std::string newHash = Field(f, "password");
    std::unique_lock lock(mutex_);
    const std::optional<Account> account = Session(f);
    if (!account) {
      status = kTokenExpired;
      return Refusal(kTokenExpired, "the session has expired");
    }
    if (newHash.size() != 32 || !IsLowerHex(newHash)) return Refusal(kBadRequest, "password missing");
    // Old-password guesses are limited like log-ins, per account.
    PasswordCheck check(*this, lock, account->openId, "reset");
    if (!check.Begun()) {
      Log("old-password checks limited for " + account->openId);
      return Refusal(kLimited, "too many wrong old passwords; try again later");
    }
    lock.unlock();
    bool right = false;
    if (!account->hash.empty()) {
      ++passwordChecks;
      right = SameText(Pbkdf2(oldHash, account->salt, s_.hashIterations), account->hash);
    }
    lock.lock();
    check.End(right);
    if (!right) {
      Log("wrong old password for " + account->openId);
      return Refusal(kOldPasswordError, "the old password is wrong");
    }
    lock.unlock();
    const PasswordRecord record = MakePassword(newHash, s_.hashIterations);
    lock.lock();
    store_.Execute("UPDATE accounts SET pw_salt = ?, pw_hash = ?, pw_variants = ? WHERE id = ?",
                   {record.salt, record.hash, record.variants, account->id});
    Log("password changed for " + account->openId);
    return Ok();
  }

  Json FindBackPassword(const Fields& f, int&) {
    const std::string spelling = Field(f, "account");
    const std::string name = Folded(spelling);
    const std::string newHash = Field(f, "password");
    if (newHash.size() != 32 || !IsLowerHex(newHash)) return Refusal(kBadRequest, "password missing");
    std::optional<Account> account;
    {
      std::lock_guard lock(mutex_);
      account = FindAccount(name, spelling);
      if (!account) return Refusal(kNotExists, "no such account");
      if (auto refused = CheckCode(name, "recover", Field(f, "auth_code"), true)) return *refused;
    }
    const PasswordRecord record = MakePassword(newHash, s_.hashIterations);
    std::lock_guard lock(mutex_);
    if (!AccountById(account->id)) return Refusal(kNotExists, "no such account");
    store_.Execute("UPDATE accounts SET pw_salt = ?, pw_hash = ?, pw_variants = ? WHERE id = ?",
                   {record.salt, record.hash, record.variants, account->id});
    // Sessions opened with the old password end.
    store_.Execute("DELETE FROM account_tokens WHERE account_id = ?", {account->id});
    ClearAttempts(name, "login");
    ClearAttempts(account->openId, "reset");
    Log("password recovered for " + name);
    return Ok();
  }

  // Succeeds whether or not the session was still alive, so logging out twice is no error. Other
  // sessions of the account go on.
  Json Logout(const Fields& f, int&) {
    std::lock_guard lock(mutex_);
    if (Session(f))
      store_.Execute("DELETE FROM account_tokens WHERE digest = ?", {Digest(EVP_sha256(), Field(f, "access_token"))});
    return Ok();
  }

  // Deletes only for the holder of a live session of the named account.
  Json Delete(const Fields& f, int& status) {
    const std::string spelling = Field(f, "account");
    const std::string name = Folded(spelling);
    std::lock_guard lock(mutex_);
    std::optional<Account> account = Session(f);
    if (!account) {
      status = kTokenExpired;
      return Refusal(kTokenExpired, "deleting needs the account's live session (game_open_id, access_token)");
    }
    std::optional<Account> named = FindAccount(name, spelling);
    if (!named) return Refusal(kNotExists, "no such account");
    if (named->id != account->id) return Refusal(kPermissionDeny, "the session belongs to another account");
    store_.Transaction([&](Store& store) {
      store.Execute("DELETE FROM account_tokens WHERE account_id = ?", {account->id});
      store.Execute("DELETE FROM accounts WHERE id = ?", {account->id});
      store.Execute("DELETE FROM account_limits WHERE account = ?", {account->openId});
      for (const std::string& kept : {account->email, account->phone}) {
        const std::string own = Folded(kept);
        if (own.empty()) continue;
        store.Execute("DELETE FROM account_codes WHERE account = ?", {own});
        store.Execute("DELETE FROM account_limits WHERE account = ?", {own});
      }
    });
    Log("deleted " + name);
    return Ok();
  }

  // A reply for the moment only: the address can be taken before the client registers, which is
  // why Register checks again under its own lock.
  Json CheckUnique(const Fields& f, int&) {
    std::lock_guard lock(mutex_);
    if (FindAccount(Field(f, "account"))) return Refusal(kAlreadyExists, "the account exists already");
    return Ok();
  }

  ServiceContext& ctx_;
  Store& store_;
  const Settings s_;
  const Json regions_;
  std::mutex mutex_;
  std::condition_variable checkDone_;
  std::map<std::string, int> checking_;  // password checks under way, by kind and account
  // Seconds added to the system clock by "/_clock". Atomic, because that route changes and reads
  // it without taking mutex_.
  std::atomic<std::int64_t> offset_{0};
};

void Setup(ServiceContext& ctx) {
  const Settings d;
  const Json cfg = ctx.Setting("accounts", Json{{"token_seconds", d.tokenSeconds},
                                                {"code_seconds", d.codeSeconds},
                                                {"code_tries", d.codeTries},
                                                {"code_sends_per_window", d.codeSendsPerWindow},
                                                {"failed_logins_per_window", d.failedLoginsPerWindow},
                                                {"window_seconds", d.windowSeconds},
                                                {"hash_iterations", d.hashIterations},
                                                {"test_clock", d.testClock}});
  Settings s;
  s.tokenSeconds = cfg.value("token_seconds", d.tokenSeconds);
  s.codeSeconds = cfg.value("code_seconds", d.codeSeconds);
  s.codeTries = std::max(1, cfg.value("code_tries", d.codeTries));
  s.codeSendsPerWindow = cfg.value("code_sends_per_window", d.codeSendsPerWindow);
  s.failedLoginsPerWindow = cfg.value("failed_logins_per_window", d.failedLoginsPerWindow);
  s.windowSeconds = cfg.value("window_seconds", d.windowSeconds);
  s.hashIterations = std::max(1, cfg.value("hash_iterations", d.hashIterations));
  s.testClock = cfg.value("test_clock", d.testClock);
  // Lives as long as the context: the routes refer to it.
  ctx.Keep(std::make_unique<AccountService>(ctx, s)).Install();
}

}  // namespace

DEVSERVER_SERVICE(accounts, Setup);

}  // namespace devserver
