#include <gtest/gtest.h>

#include <string>

#include "sdk/account/LoginInfo.h"
#include "sdk/account/OpreateInfo.h"
#include "sdk/account/VerifyInfo.h"
#include "sdk/core/ClientHelper.h"
#include "sdk/core/JsonRecord.h"

namespace {

using namespace com::qarn::sdk;

struct ValidityCase {
  int account_type;
  const char* open_id;
  const char* token;
  bool valid;
};

class LoginValidity : public testing::TestWithParam<ValidityCase> {};

TEST_P(LoginValidity, NeedsKindOpenIdAndToken) {
  LoginInfo login;
  login.account_type = GetParam().account_type;
  login.game_open_id = GetParam().open_id;
  login.access_token = GetParam().token;
  EXPECT_EQ(login.IsValid(), GetParam().valid);
}

// 0 is the lowest accepted kind, and -1, which a new record starts with, is refused. The last
// three rows each break one condition only.
INSTANTIATE_TEST_SUITE_P(Logins, LoginValidity,
                         testing::Values(ValidityCase{0, "g", "t", true}, ValidityCase{5, "g", "t", true},
                                         ValidityCase{-1, "g", "t", false}, ValidityCase{0, "", "t", false},
                                         ValidityCase{0, "g", "", false}));

TEST(LoginInfoUsers, MissingDataOrUsersGiveNone) {
  // A new login has no data at all, so each lookup must cope with that before it reaches a list.
  LoginInfo bare;
  EXPECT_EQ(bare.GetUserInfo(), nullptr);
  EXPECT_FALSE(bare.IsBindEmail());
  EXPECT_FALSE(bare.IsBindPhone());
  for (AccountType type : {AccountType::Guest, AccountType::Google, AccountType::Facebook, AccountType::Apple}) {
    EXPECT_FALSE(bare.IsBindSocial(type));
  }
  // Here data and list exist but the list is empty, so taking its first element unchecked would be
  // out of bounds.
  auto emptyList = FromJson<LoginInfo>(R"({"data":{"user_list":[]}})");
  ASSERT_TRUE(emptyList);
  EXPECT_EQ(emptyList->GetUserInfo(), nullptr);
  EXPECT_FALSE(emptyList->IsBindEmail());

  auto withUser = FromJson<LoginInfo>(R"({"data":{"user_list":[{"email":"a@b.cd"},{"phone_number":"86-1"}]}})");
  ASSERT_TRUE(withUser && withUser->GetUserInfo());
  EXPECT_TRUE(withUser->IsBindEmail());
  EXPECT_FALSE(withUser->IsBindPhone());  // only the first user counts
}

// Entries are matched by kind, not by open id: a second Facebook account takes the place of the
// first, with its new id and email.
TEST(LoginInfoSocial, UpdateReplacesTheSameKindAndAppendsOthers) {
  struct Step {
    AccountType type;
    const char* openid;
    const char* email;
  };
  struct Case {
    std::vector<Step> steps;
    std::vector<std::string> expected;  // social_type:open_id:social_email, in order
  };
  const Case cases[] = {
      {{{AccountType::Facebook, "f1", "a@x.yz"}, {AccountType::Facebook, "f2", "b@x.yz"}}, {"facebook:f2:b@x.yz"}},
      {{{AccountType::Facebook, "f1", ""}, {AccountType::Google, "g1", "g@x.yz"}},
       {"facebook:f1:", "google:g1:g@x.yz"}},
      {{{AccountType::Google, "g1", ""}}, {"google:g1:"}},
  };
  for (const Case& c : cases) {
    LoginInfo login;
    // The login starts without data, so the first update has to create both data and list.
    for (const Step& step : c.steps) login.UpdateSocialInfo(step.type, step.openid, step.email);
    ASSERT_TRUE(login.data && login.data->user_social_list);
    std::vector<std::string> got;
    for (const SocialInfo& s : *login.data->user_social_list) {
      got.push_back(s.social_type + ":" + s.open_id + ":" + s.social_email);
    }
    EXPECT_EQ(got, c.expected);
    EXPECT_TRUE(login.IsBindSocial(c.steps.back().type));
    EXPECT_FALSE(login.IsBindSocial(AccountType::Apple));
  }
}

TEST(LoginInfoJson, ReadsTheLoginFormAndWritesItBack) {
  // Holds every member the writer emits, in its order, because the last check compares the whole
  // text.
  const std::string text =
      R"({"success":true,"error":0,"message":"","account_type":5,"game_open_id":"g-1","access_token":"t-1",)"
      R"("data":{"user_list":[{"idd":86,"phone_number":"86-138","account_number":"","email":"","user_name":"u",)"
      R"("first_name":"","last_name":"","user_type":"","user_status":"","last_login":"","create_time":"",)"
      R"("has_markteing":true}],"user_social_list":[{"social_type":"facebook","open_id":"fb","social_email":""}]}})";
  std::string error;
  auto login = FromJson<LoginInfo>(text, &error);
  ASSERT_TRUE(login) << error;
  EXPECT_TRUE(login->IsValid());
  EXPECT_EQ(login->account_type, 5);
  ASSERT_TRUE(login->GetUserInfo());
  EXPECT_EQ(login->GetUserInfo()->idd, 86);
  EXPECT_TRUE(login->GetUserInfo()->has_markteing);
  EXPECT_TRUE(login->IsBindPhone());
  EXPECT_TRUE(login->IsBindSocial(AccountType::Facebook));
  EXPECT_EQ(ToJson(*login), text);  // same members in the same order
}

TEST(LoginInfoJson, MissingMembersKeepInitialValuesAndNoDataStaysAbsent) {
  // A null leaves the member at its initial value, and a member the record does not know is
  // skipped.
  auto login = FromJson<LoginInfo>(R"({"success":true,"message":null,"extra":[1,2]})");
  ASSERT_TRUE(login);
  EXPECT_TRUE(login->success);
  EXPECT_EQ(login->account_type, -1);
  EXPECT_EQ(login->message, "");
  EXPECT_FALSE(login->data);
  // Absent data leaves its key out altogether, while the plain members are written even with their
  // initial values.
  EXPECT_EQ(ToJson(*login), R"({"success":true,"error":0,"message":"","account_type":-1,"game_open_id":"","access_token":""})");
}

TEST(LoginInfoJson, WrongKindsAreRefusedWithTheMembersPath) {
  struct Case {
    const char* json;
    const char* where;
  };
  // Integers must be whole and in range: 4294967296 is 2^32 and would wrap to 0 if cut to 32 bits.
  // The path counts list entries from 0, so the second user is user_list[1], and a fault in the
  // outermost value is reported as "value".
  const Case cases[] = {
      {R"({"account_type":"5"})", "account_type"},
      {R"({"error":1.5})", "error"},
      {R"({"error":4294967296})", "error"},
      {R"({"error":-1e300})", "error"},
      {R"({"data":{"user_list":[{"idd":86},{"has_markteing":1}]}})", "data.user_list[1].has_markteing"},
      {R"({"data":[]})", "data"},
      {R"([])", "value"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(FromJson<LoginInfo>(c.json, &error)) << c.json;
    EXPECT_NE(error.find(c.where), std::string::npos) << c.json << " -> " << error;
  }
  // 401.0 is accepted because its value is whole, however it is spelled.
  auto whole = FromJson<LoginInfo>(R"({"error":401.0})");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->error, 401);
}

TEST(LoginInfoJson, DeeplyNestedRepliesDoNotExhaustTheStack) {
  // 50000 levels of lists: a reader that calls itself once per level could run out of stack.
  const std::string deep = std::string(50000, '[') + std::string(50000, ']');
  auto ignored = FromJson<LoginInfo>(R"({"success":true,"extra":)" + deep + "}");
  ASSERT_TRUE(ignored);
  EXPECT_TRUE(ignored->success);
  // The same text is refused here, since data has to be an object, and the refusal too must come
  // without a crash.
  EXPECT_FALSE(FromJson<LoginInfo>(R"({"data":)" + deep + "}"));
}

class VerifyCountdown : public testing::Test {
 protected:
  double now = 1000.0;
  void SetUp() override {
    ClientHelper::SetClock([this] { return now; });
  }
};

TEST_F(VerifyCountdown, TruncatesTowardZeroAndGoesNegative) {
  VerifyInfo verify;
  verify.SetInfo(AccountType::Email, 180);
  struct Case {
    double before;  // seconds before the end (negative: after it)
    int expected;
  };
  // Fractions are cut, not rounded down: 10.5 gives 10 and -3.9 gives -3, where rounding down
  // would give -4. Half a second before and after the end both read 0.
  for (const Case& c : {Case{180, 180}, Case{10.5, 10}, Case{0.5, 0}, Case{-0.5, 0}, Case{-3, -3}, Case{-3.9, -3}}) {
    now = verify.end_time - c.before;
    EXPECT_EQ(verify.GetVerifyRemainSeconds(AccountType::Email), c.expected) << c.before;
    // The record belongs to one kind at a time, so asking for another gives 0 even while the
    // countdown runs.
    EXPECT_EQ(verify.GetVerifyRemainSeconds(AccountType::Phone), 0);
  }
  // The clock still stands 3.9 seconds past the old end, so a countdown that was kept would read
  // -3 below, not 0.
  verify.Clear();
  EXPECT_EQ(verify.account_type, AccountType::None);
  EXPECT_EQ(verify.GetVerifyRemainSeconds(AccountType::Email), 0);
}

TEST_F(VerifyCountdown, NewRecordReportsZeroForEmailAndPhone) {
  const VerifyInfo verify;
  // A new record starts as Guest, not as the None that Clear leaves; neither matches Email or
  // Phone.
  EXPECT_EQ(verify.account_type, AccountType::Guest);
  EXPECT_EQ(verify.GetVerifyRemainSeconds(AccountType::Email), 0);
  EXPECT_EQ(verify.GetVerifyRemainSeconds(AccountType::Phone), 0);
  const OpreateInfo pending;
  EXPECT_EQ(pending.account_type, AccountType::None);
  EXPECT_EQ(pending.process, ProcessType::None);
  EXPECT_FALSE(pending.marketing);
}

}  // namespace
