/*
 * Checks the event table that maps an event's name to its list of handlers. Small objects write
 * their name and the received number to a shared log, so the log's order shows which handlers ran
 * and when. The table is static and its handlers point at objects of the test that added them.
 */
#include "game/EventMgr.h"

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Label {
  std::vector<std::string>* log;
  std::string name;
  void OnGold(const std::any& data) { log->push_back(name + std::to_string(std::any_cast<std::int64_t>(data))); }
};

class EventMgrTest : public ::testing::Test {
 protected:
  std::vector<std::string> log;
  Label a{&log, "a"}, b{&log, "b"};
};

TEST_F(EventMgrTest, HandlersRunInOrderAddedAndAreRemovedByTargetAndFunction) {
  EventMgr::Add(EventNames::ChangeGold, MyDelegate(&a, &Label::OnGold));
  EventMgr::Add(EventNames::ChangeGold, MyDelegate(&b, &Label::OnGold));
  EventMgr::Invoke(EventNames::ChangeGold, std::any(std::int64_t{5}));
  // A newly built delegate equals the stored one when target and function agree, so callers need
  // not keep the original to remove it.
  EventMgr::Remove(EventNames::ChangeGold, MyDelegate(&a, &Label::OnGold));  // made again
  EventMgr::Invoke(EventNames::ChangeGold, std::any(std::int64_t{6}));
  EXPECT_EQ(log, (std::vector<std::string>{"a5", "b5", "b6"}));
}

TEST_F(EventMgrTest, TheEntryIsKeyedByNameAndStaysWhenEmpty) {
  EXPECT_EQ(EventName(EventNames::ChangeGold), "ChangeGold");
  const MyDelegate handler(&a, &Label::OnGold);
  EventMgr::Add(EventNames::ChangeGold, handler);
  EventMgr::Remove(EventNames::ChangeGold, handler);
  // Removing the last handler empties the list but keeps the key, and invoking such an entry is
  // harmless.
  ASSERT_EQ(EventMgr::deleagteDic().count("ChangeGold"), 1u);
  EXPECT_TRUE(EventMgr::deleagteDic().at("ChangeGold").mHandle.Empty());
  EventMgr::Invoke(EventNames::ChangeGold, std::any(std::int64_t{1}));
  EXPECT_TRUE(log.empty());
}

TEST_F(EventMgrTest, UnknownOrEmptyEventsDoNothing) {
  EventMgr::Remove(EventNames::ChangeGold, MyDelegate(&a, &Label::OnGold));
  EventMgr::Invoke(EventNames::ChangeGold, std::any(std::int64_t{1}));
  // Neither removing nor invoking creates an entry; the table grows through Add.
  EXPECT_TRUE(EventMgr::deleagteDic().empty());
  EXPECT_TRUE(log.empty());
}

TEST_F(EventMgrTest, AHandlerRemovingItselfStillLetsTheRestOfThatInvokeRun) {
  // Declared before it is assigned because the lambda refers to it by reference and passes it to
  // Remove, so it must outlive the invokes.
  MyDelegate self;
  self = MyDelegate([&](const std::any&) {
    log.push_back("self");
    EventMgr::Remove(EventNames::ChangeGold, self);
  });
  EventMgr::Add(EventNames::ChangeGold, self);
  EventMgr::Add(EventNames::ChangeGold, MyDelegate(&b, &Label::OnGold));
  EventMgr::Invoke(EventNames::ChangeGold, std::any(std::int64_t{2}));
  EventMgr::Invoke(EventNames::ChangeGold, std::any(std::int64_t{3}));
  // The first invoke runs both handlers although the list changes midway, so b is not skipped; the
  // second finds only b.
  EXPECT_EQ(log, (std::vector<std::string>{"self", "b2", "b3"}));
}

}  // namespace
