#include <gtest/gtest.h>

#include "engine/store/Prefs.h"
#include "tests/support/TempDir.h"

using engine::Prefs;

TEST(Prefs, TypedValuesRoundTripAndSurviveReopen) {
  sftest::TempPrefs prefs;
  EXPECT_FALSE(Prefs::HasKey("gold"));
  EXPECT_EQ(Prefs::GetInt("gold", 7), 7);
  Prefs::SetInt("gold", 120);
  Prefs::SetFloat("pace", 1.25f);
  Prefs::SetString("name", "héllo");
  prefs.Reopen();
  EXPECT_EQ(Prefs::GetInt("gold"), 120);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("pace"), 1.25f);
  EXPECT_EQ(Prefs::GetString("name"), "héllo");
  // A key read as another kind gives the fallback, as the phone's store does.
  EXPECT_EQ(Prefs::GetInt("name", -1), -1);
  Prefs::DeleteKey("gold");
  EXPECT_FALSE(Prefs::HasKey("gold"));
  Prefs::DeleteAll();
  EXPECT_FALSE(Prefs::HasKey("pace"));
}
