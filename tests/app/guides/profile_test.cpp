/*
 * Checks how a profile reference, an id with a version, is turned into a profile instance, and how
 * a WorkBudget counts computations. The first test reads the application's own table. The second
 * builds a ProfileTable over scripted profiles, so every id has a known instance to compare with.
 * The last drives one budget past its limit.
 */
#include "app/guides/profile.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/guides/scripted_profile.hpp"

namespace lumaro::guides {
namespace {

using testing::ScriptedProfile;

// Order matters here: the first test compares the table's ids with this list position by position,
// so a new profile must be added at the same place in both.
constexpr std::array<std::string_view, 11> kReferences = {
    "finite-data-v1",      "finite-probability-v1", "finite-counting-v1", "integer-number-theory-v1",
    "rational-sequences-v1", "real-functions-v1",   "euclidean-plane-v1", "connected-algebra-v1",
    "logic-classical-v1",  "scalar-algebra-v1",     "polynomial-guide-v1"};

TEST(GuideProfiles, TheApplicationTableListsTheElevenReferences) {
  std::vector<std::string_view> ids;
  for (const ProfileEntry& entry : profiles().entries()) ids.push_back(entry.id);
  EXPECT_EQ(ids, std::vector<std::string_view>(kReferences.begin(), kReferences.end()));
  // Whatever the table holds, the answer is an instance that answers the same
  // reference, or the one refusal.
  for (std::string_view id : kReferences) {
    auto chosen = profile(ProfileId{std::string(id), 1});
    if (chosen) {
      ASSERT_NE(*chosen, nullptr);
      EXPECT_EQ((*chosen)->identity(), (ProfileId{std::string(id), 1}));
    } else {
      EXPECT_EQ(chosen.error().code, "unsupported_guide_profile");
    }
  }
}

TEST(GuideProfiles, ChoiceComparesTheWholeReference) {
  // The entries hold raw pointers into these owned profiles, so both vectors stay alive while the
  // table is used. Growing the vector moves the unique_ptrs, not the profiles they point to.
  std::vector<std::unique_ptr<ScriptedProfile>> instances;
  std::vector<ProfileEntry> entries;
  for (std::string_view id : kReferences) {
    instances.push_back(std::make_unique<ScriptedProfile>(std::string(id)));
    entries.push_back({id, instances.back().get()});
  }
  const ProfileTable table{entries};
  for (std::size_t i = 0; i < kReferences.size(); ++i) {
    auto chosen = table.choose(ProfileId{std::string(kReferences[i]), 1});
    ASSERT_TRUE(chosen.has_value()) << kReferences[i];
    EXPECT_EQ(*chosen, instances[i].get());
    EXPECT_EQ((*chosen)->identity(), (ProfileId{std::string(kReferences[i]), 1}));
  }
  // Near misses of a listed reference: other versions, other case, added spaces, shortened ids.
  // The last id is given with length 15, the 14 visible characters plus a NUL; without the length
  // the string would end at the NUL and equal the valid id.
  const std::vector<ProfileId> refused = {
      {"finite-data-v1", 2},  {"finite-data-v1", 0},  {"FINITE-DATA-V1", 1}, {"finite-data-v1 ", 1},
      {" finite-data-v1", 1}, {"finite-data", 1},     {"finite-data-v", 1},  {"", 1},
      {"finite-sets-v1", 1},  {std::string("finite-data-v1\0", 15), 1}};
  for (const ProfileId& reference : refused) {
    auto chosen = table.choose(reference);
    ASSERT_FALSE(chosen.has_value()) << reference.id << " " << reference.version;
    EXPECT_EQ(chosen.error(), model::AppError("unsupported_guide_profile",
                                              "This mathematical profile is unavailable in this version of Lumaro."));
  }
}

TEST(GuideProfiles, OneGuideCountsAtMostThirtyTwoComputations) {
  WorkBudget budget(logic::Budget::default_(), algebra::Budget::default_());
  for (int i = 1; i <= 32; ++i) ASSERT_TRUE(budget.count_computation().has_value()) << i;
  for (int i = 33; i <= 34; ++i) {
    auto counted = budget.count_computation();
    ASSERT_FALSE(counted.has_value()) << i;
    EXPECT_EQ(counted.error(), model::AppError("guide_computation_limit",
                                               "This guide exceeds the bounded computation allowance."));
  }
  // Refused calls are counted too: 32 granted and 2 refused leave the counter at 34, not at 32.
  EXPECT_EQ(budget.computations, 34u);
}

}  // namespace
}  // namespace lumaro::guides
