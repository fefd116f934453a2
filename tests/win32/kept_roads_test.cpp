// The kept verdicts in the real registry of the Wine prefix, under a
// throwaway key of HKEY_CURRENT_USER that the test removes again: none before
// the first is kept, one kept per name, a foreign value read as none.
#include "kept_roads.h"

#include <gtest/gtest.h>

#include <string>

namespace rollimar {
namespace {

constexpr char kKey[] = "Software\\rollimar-kept-roads-test\\Roads";

TEST(KeptRoadsTest, KeepsOneVerdictPerName) {
  ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\rollimar-kept-roads-test");
  const KeptRoads roads(HKEY_CURRENT_USER, kKey);
  const std::string here = "adapter / device / 1.0 / 1920x1080+0+0";
  const std::string there = "adapter / device / 1.0 / 1280x1024+0+0";
  EXPECT_EQ(roads.Find(here), std::nullopt);
  ASSERT_TRUE(roads.Keep(here, Road::Own));
  ASSERT_TRUE(roads.Keep(there, Road::Delegated));
  EXPECT_EQ(roads.Find(here), Road::Own);
  EXPECT_EQ(roads.Find(there), Road::Delegated);
  ASSERT_TRUE(roads.Keep(there, Road::Own));
  EXPECT_EQ(roads.Find(there), Road::Own);
  const wchar_t foreign[] = L"GDI";
  ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\rollimar-kept-roads-test\\Roads", L"foreign", REG_SZ,
                              foreign, sizeof foreign),
            ERROR_SUCCESS);
  EXPECT_EQ(roads.Find("foreign"), std::nullopt);
  const DWORD number = 1;
  ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\rollimar-kept-roads-test\\Roads", L"number", REG_DWORD,
                              &number, sizeof number),
            ERROR_SUCCESS);
  EXPECT_EQ(roads.Find("number"), std::nullopt);
  ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\rollimar-kept-roads-test");
}

TEST(KeptRoadsTest, ThePrimaryAdapterHasAName) { EXPECT_FALSE(PrimaryAdapter().name.empty()); }

}  // namespace
}  // namespace rollimar
