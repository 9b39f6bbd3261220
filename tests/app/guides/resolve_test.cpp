/*
 * Checks the path from a companion's answer to a resolved guide. The answer is decoded, the
 * "current" case and the planned cases are built, the steps run over them, and the result is
 * graded and held to a size limit. The fixture writes plans as JSON text and resolves them against
 * scripted profiles, whose behaviour is steered through case values, step arguments and a hook
 * after a step. One cancel probe and one computation allowance run through the whole resolution,
 * so several tests check the order of work by counting probe calls or computations.
 */
#include "app/guides/resolve.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/guides/scripted_profile.hpp"

namespace lumaro::guides {
namespace {

using testing::ScriptedProfile;

// A scripted profile under two references: the data profile's (whose saved
// cases lose their local chunks) and the counting profile's.
class GuideResolution : public ::testing::Test {
 protected:
  // Declaration order matters from here to the table: members are initialized in that order, and
  // the entries take the addresses of the two profiles before the table is made from the entries.
  ScriptedProfile data_{"finite-data-v1"};
  ScriptedProfile counting_{"finite-counting-v1"};
  const ProfileEntry entries_[2] = {{"finite-data-v1", &data_}, {"finite-counting-v1", &counting_}};
  const ProfileTable table_{entries_};
  bool canceled_ = false;
  int probes_ = 0;
  // Counts its calls and answers with the current value of the flag, so a test can raise a cancel
  // in the middle of a resolution. GoogleTest makes a new fixture for each test, so the count
  // starts at 0 there; within one test it adds up over the calls to resolve.
  CancelProbe probe_ = [this] {
    ++probes_;
    return canceled_;
  };

  // The captured state has both an "n" that a case may override and "localChunks", which only the
  // data profile's saved cases lose. The profile must match the one named in the plan, so tests
  // that use the data profile pass its id to both helpers.
  static GuideAnchor anchor(std::string profile = "finite-counting-v1") {
    return GuideAnchor{{std::move(profile), 1}, "rev", std::nullopt, "src",
                       json::Value::parse(R"({"n":"3","localChunks":["abc"]})")};
  }

  // A plan for `profile` with the given cases and steps (as JSON texts).
  static std::string plan(const std::string& cases, const std::string& steps,
                          std::string profile = "finite-counting-v1", std::string title = "Arrangements") {
    // The pieces are joined without escaping: cases and steps must be comma-separated JSON objects
    // or empty, and a title with a quote or backslash would break the JSON.
    return R"({"version":1,"profile":{"id":")" + profile + R"(","version":1},"title":")" + title +
           R"(","cases":[)" + cases + R"(],"steps":[)" + steps + "]}";
  }
  // The case ids are passed with their JSON quotes, as in "current","big". The arguments are a
  // JSON object through which a test tells the scripted step what to do, such as which status to
  // report or how many extra computations to count.
  static std::string step(const std::string& id, const std::string& case_ids, const std::string& arguments = "{}") {
    return R"({"id":")" + id + R"(","title":"Step )" + id +
           R"(","explanation":"","operation":{"ruleId":"look","ruleVersion":1,"caseIds":[)" + case_ids +
           R"(],"arguments":)" + arguments + "}}";
  }

  // Goes through the entry point that takes budgets and a table, so the scripted profiles are the
  // ones found. Default budgets are made for each call, so no allowance carries over from one
  // resolution to the next.
  app::Result<ResolvedGuide> resolve(std::string_view answer, const GuideAnchor& at) {
    return resolve_with_budgets(answer, at, probe_, logic::Budget::default_(), algebra::Budget::default_(), table_);
  }
  app::Result<ResolvedGuide> resolve(std::string_view answer) { return resolve(answer, anchor()); }
};

// Reduces a result to one line, "resolved" or the error's code and message, so one comparison
// checks both the outcome and the exact wording.
std::string failure(const app::Result<ResolvedGuide>& result) {
  return result ? std::string("resolved") : result.error().code + ": " + result.error().message;
}

constexpr std::string_view kStopped = "canceled: Guide preparation stopped.";

TEST_F(GuideResolution, BuildsCurrentFirstThenThePlannedCasesAndEveryStep) {
  auto guide = resolve(plan(R"({"id":"big","values":{"n":"9"}},{"id":"b","values":{}})",
                            step("s1", R"("current","big")") + "," + step("s2", R"("b")", R"({"status":"explanation"})"),
                            "finite-counting-v1", "  Arrangements  "));
  ASSERT_TRUE(guide.has_value()) << failure(guide);
  EXPECT_EQ(guide->profile, (ProfileId{"finite-counting-v1", 1}));
  EXPECT_EQ(guide->title, "  Arrangements  ");  // as written, not trimmed
  EXPECT_EQ(guide->status, "ready");
  EXPECT_EQ(guide->checker_version, 3u);
  EXPECT_EQ(json::write(guide->definitions), json::write(counting_.definitions()));
  ASSERT_EQ(guide->cases.size(), 3u);
  EXPECT_EQ(guide->cases[0].id, "current");
  EXPECT_EQ(guide->cases[0].label, "Captured state");
  EXPECT_EQ(guide->cases[1].id, "big");
  // Planned cases keep the order of the plan, not of their ids: "big" stays ahead of "b".
  EXPECT_EQ(guide->cases[2].id, "b");
  // Only the data profile's saved cases lose their local chunks.
  EXPECT_EQ(json::write(guide->cases[1].snapshot), R"({"localChunks":["abc"],"n":"9"})");
  ASSERT_EQ(guide->steps.size(), 2u);
  EXPECT_EQ(guide->steps[0].id, "s1");
  EXPECT_EQ(guide->steps[0].cards.size(), 2u);
  EXPECT_EQ(guide->steps[1].status, "explanation");
  // The probe: before each of three cases, before each of two steps and once at
  // the end; the scripted steps ask it once per case id besides (three).
  EXPECT_EQ(probes_, 3 + 2 + 1 + 3);
}

TEST_F(GuideResolution, APlanWithoutCasesStillHasTheCurrentCase) {
  auto guide = resolve(plan("", step("s1", R"("current")")));
  ASSERT_TRUE(guide.has_value()) << failure(guide);
  ASSERT_EQ(guide->cases.size(), 1u);
  EXPECT_EQ(guide->cases[0].id, "current");
}

TEST_F(GuideResolution, WithoutAProbeNothingCancelsAndStepsStillGetOne) {
  // An empty CancelProbe is allowed. The profile's step still expects something it can call, so
  // the resolution has to hand it a probe even when the caller gave none.
  auto guide = resolve_with_budgets(plan("", step("s1", R"("current")")), anchor(), CancelProbe{},
                                    logic::Budget::default_(), algebra::Budget::default_(), table_);
  ASSERT_TRUE(guide.has_value()) << failure(guide);
  EXPECT_TRUE(counting_.every_step_had_a_probe);
}

TEST_F(GuideResolution, GradesFromTheStepsStatuses) {
  struct Case {
    std::vector<std::string> statuses;
    std::string_view grade;
  };
  // Only the exact words "passed" and "explanation" count as settled. All settled gives "ready",
  // some gives "partial", none gives "unavailable". With "passed" and "Passed" one of two counts,
  // hence "partial"; "passed " with its trailing space does not count, hence "unavailable".
  const std::vector<Case> cases = {{{"passed", "explanation", "passed"}, "ready"},
                                   {{"passed", "unavailable"}, "partial"},
                                   {{"unavailable", "refuted"}, "unavailable"},
                                   {{"passed", "Passed"}, "partial"},
                                   {{"passed "}, "unavailable"}};
  for (const Case& c : cases) {
    std::string steps;
    for (std::size_t i = 0; i < c.statuses.size(); ++i) {
      if (i) steps += ",";
      steps += step("s" + std::to_string(i), R"("current")", R"({"status":")" + c.statuses[i] + R"("})");
    }
    auto guide = resolve(plan("", steps));
    ASSERT_TRUE(guide.has_value()) << failure(guide);
    EXPECT_EQ(guide->status, c.grade) << steps;
  }
}

TEST_F(GuideResolution, TheDataProfilesSavedCasesLoseTheirLocalChunks) {
  // The planned case brings its own "localChunks", so the check covers a value written by the plan
  // as well as the one captured in the anchor.
  auto guide = resolve(plan(R"({"id":"more","values":{"localChunks":["x"]}})", step("s1", R"("current","more")"),
                            "finite-data-v1"),
                       anchor("finite-data-v1"));
  ASSERT_TRUE(guide.has_value()) << failure(guide);
  for (const GuideCase& c : guide->cases) EXPECT_FALSE(c.snapshot.contains("localChunks")) << c.id;
  // The steps ran with the full snapshots: their evidence still has them.
  EXPECT_TRUE(guide->steps[0].cards[0].evidence.contains("localChunks"));
}

TEST_F(GuideResolution, DecodingErrorsComeFirstThenTheCancelProbe) {
  canceled_ = true;
  // The cancel flag is already up, yet the format error is reported and the probe is not asked:
  // text that cannot be decoded fails before any work that could be canceled.
  EXPECT_EQ(failure(resolve("not a plan")),
            "invalid_guide_format: The companion returned an invalid guide. You can request a new attempt.");
  EXPECT_EQ(probes_, 0);
  // A cancel raised before the resolution stops it before "current" is built.
  EXPECT_EQ(failure(resolve(plan("", step("s1", R"("current")")))), kStopped);
  EXPECT_EQ(probes_, 1);
}

TEST_F(GuideResolution, ACancelDuringTheLastStepLetsItFinishThenStops) {
  int steps_run = 0;
  counting_.after_step = [&] {
    // Raised once the second of two steps is done, so no later step can notice it. Only the probe
    // at the end of the resolution turns it into a stop.
    if (++steps_run == 2) canceled_ = true;
  };
  EXPECT_EQ(failure(resolve(plan("", step("s1", R"("current")") + "," + step("s2", R"("current")")))), kStopped);
  EXPECT_EQ(steps_run, 2);
  // Raised during the first step, it stops the resolution before the second.
  steps_run = 0;
  // The first resolution left the flag up. Without this reset the next one would stop before
  // "current" is built, and no step would run.
  canceled_ = false;
  counting_.after_step = [&] {
    ++steps_run;
    canceled_ = true;
  };
  EXPECT_EQ(failure(resolve(plan("", step("s1", R"("current")") + "," + step("s2", R"("current")")))), kStopped);
  EXPECT_EQ(steps_run, 1);
}

TEST_F(GuideResolution, ACaseErrorFailsTheResolution) {
  // The step uses only "current", but the failing case still ends the resolution: planned cases
  // are prepared whether or not a step names them.
  EXPECT_EQ(failure(resolve(plan(R"({"id":"bad","values":{"fail":true}})", step("s1", R"("current")")))),
            "case_unavailable: This case cannot be prepared.");
}

TEST_F(GuideResolution, TheAllowanceIsSharedByTheWholeGuide) {
  // The three cases count 3; the first step's case 4; the second step 27 extra
  // and its case, up to 32. The third step's count is the 33rd: it fails, and
  // so does the fourth's, while the guide still resolves.
  auto guide = resolve(plan(R"({"id":"a","values":{}},{"id":"b","values":{}})",
                            step("s1", R"("current")") + "," + step("s2", R"("a")", R"({"extraCounts":27})") + "," +
                                step("s3", R"("b")") + "," + step("s4", R"("current")")));
  ASSERT_TRUE(guide.has_value()) << failure(guide);
  EXPECT_EQ(guide->steps[0].status, "passed");
  EXPECT_EQ(guide->steps[1].status, "passed");
  for (std::size_t i : {2u, 3u}) {
    ASSERT_TRUE(guide->steps[i].diagnostic.has_value()) << i;
    // A step that runs out of allowance keeps its place in the guide and carries the error as its
    // diagnostic. An error while a case is built ends the resolution instead.
    EXPECT_EQ(*guide->steps[i].diagnostic, model::AppError("guide_computation_limit",
                                                           "This guide exceeds the bounded computation allowance."));
    EXPECT_EQ(guide->steps[i].status, "unavailable");
  }
  // Two of the four steps passed, so the guide is neither "ready" nor "unavailable".
  EXPECT_EQ(guide->status, "partial");
}

// Counts 16 computations for every case.
struct GreedyProfile final : MathematicalProfile {
  ProfileId identity() const override { return {"finite-counting-v1", 1}; }
  json::Value definitions() const override { return json::Value::parse(R"({"checkerVersion":1})"); }
  app::Status validate(const GuidePlan&) const override { return {}; }
  app::Result<GuideCase> case_(const GuideAnchor&, const CaseProposal& p, WorkBudget& budget) const override {
    // Leaves with the budget's error at the first refused count. A third case starts with 32
    // already counted, so its first turn is refused and no case is returned.
    for (int i = 0; i < 16; ++i) LUMARO_CHECK(budget.count_computation());
    return GuideCase{p.id, p.id, json::Value::object(), {}};
  }
  GuideStep step(const StepProposal& p, std::span<const GuideCase>, WorkBudget&, const CancelProbe&) const override {
    return GuideStep{p.id, p.title, p.explanation, p.operation, "l", {}, "passed", {}};
  }
  app::Result<model::MathRevision> apply(const GuideCase&, model::MathRevision) const override {
    return std::unexpected(model::AppError("review_required", "Review the case."));
  }
};

TEST_F(GuideResolution, TheAllowanceSpentInACaseEndsTheResolution) {
  const GreedyProfile greedy{};
  const ProfileEntry entries[] = {{"finite-counting-v1", &greedy}};
  const ProfileTable table{entries};
  const auto run = [&](const std::string& cases) {
    return resolve_with_budgets(plan(cases, step("s1", R"("current")")), anchor(), probe_, logic::Budget::default_(),
                                algebra::Budget::default_(), table);
  };
  // "current" and one case take exactly 32; a second case needs the 33rd.
  EXPECT_EQ(failure(run(R"({"id":"a","values":{}})")), "resolved");
  // "current" brings the count to 16 and "a" to 32, so "b" fails at once. The guide is lost as a
  // whole, before its step is reached.
  EXPECT_EQ(failure(run(R"({"id":"a","values":{}},{"id":"b","values":{}})")),
            "guide_computation_limit: This guide exceeds the bounded computation allowance.");
}

TEST_F(GuideResolution, TheCheckerVersionMustBeAWholeNumberOf32Bits) {
  const std::string answer = plan("", step("s1", R"("current")"));
  struct Case {
    const char* definitions;
    bool accepted;
  };
  // Both ends of the unsigned 32-bit range are accepted and the numbers just outside are refused.
  // The JSON type counts as well as the value: 1.0 is refused although it is whole, as is "1" in
  // quotes. Definitions that are not an object have no version to read and get the same error.
  const std::vector<Case> cases = {
      {R"({"checkerVersion":0})", true},           {R"({"checkerVersion":4294967295})", true},
      {R"({"checkerVersion":4294967296})", false}, {R"({"checkerVersion":-1})", false},
      {R"({"checkerVersion":1.5})", false},        {R"({"checkerVersion":1.0})", false},
      {R"({"checkerVersion":"1"})", false},        {R"({"version":1})", false},
      {R"([{"checkerVersion":1}])", false},        {R"(null)", false},
  };
  for (const Case& c : cases) {
    counting_.definitions_value = json::Value::parse(c.definitions);
    // The count adds up over the loop, so it is cleared to let the check below see the probes of
    // this resolution alone.
    probes_ = 0;
    auto guide = resolve(answer);
    if (c.accepted) {
      ASSERT_TRUE(guide.has_value()) << c.definitions << " " << failure(guide);
      EXPECT_EQ(guide->checker_version, counting_.definitions_value["checkerVersion"].get<std::uint32_t>());
    } else {
      EXPECT_EQ(failure(guide), "invalid_profile: The mathematical profile has no supported checker version.")
          << c.definitions;
      // Before the case, before the step, inside it, and after it: refused
      // only once every step has run.
      EXPECT_EQ(probes_, 4) << c.definitions;
    }
  }
}

TEST_F(GuideResolution, TheSavedTextMayHoldAtMost262144Bytes) {
  const std::string answer = plan("", step("s1", R"("current")"));
  // Pad the definitions until the guide's text is exactly at the bound.
  counting_.definitions_value = json::Value::parse(R"({"checkerVersion":1,"pad":""})");
  auto small = resolve(answer);
  ASSERT_TRUE(small.has_value());
  // Measured with an empty pad. The definitions are saved with the guide and 'p' needs no escape,
  // so each letter adds exactly one byte: a base of 600 would need a pad of kMaxGuideBytes - 600
  // to land on the bound.
  const std::size_t base = json::to_text(*small).size();
  counting_.definitions_value["pad"] = std::string(kMaxGuideBytes - base, 'p');
  auto at_bound = resolve(answer);
  ASSERT_TRUE(at_bound.has_value()) << failure(at_bound);
  EXPECT_EQ(json::to_text(*at_bound).size(), kMaxGuideBytes);
  // One byte more than the bound. The limit is inclusive, so this is the smallest guide that must
  // be refused.
  counting_.definitions_value["pad"] = std::string(kMaxGuideBytes - base + 1, 'p');
  EXPECT_EQ(failure(resolve(answer)), "guide_result_limit: The prepared guide exceeds the saved result limit.");
}

}  // namespace
}  // namespace lumaro::guides
