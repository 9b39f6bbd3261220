// The exercises of a page marked as units: which exercises become parts of the
// unit above, what each unit's marker is handed, and the run around them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/marker/parts.hpp"
#include "app/marker/answers.hpp"
#include "app/marker/run.hpp"
#include "app/marker/said.hpp"
#include "tests/app/marker/run_support.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro::service::marker {
namespace parts_test {
namespace {

namespace fs = std::filesystem;
using lumaro::testing::ServiceFixture;
using testing::free_permits;
using testing::marking_folder;

const notation::Notation& pt() { return notation::Notation::portuguese(); }

// Sets only the text, so every other field of a line keeps its default. A test that expects a line
// to be flagged as joined has to set that flag itself afterwards.
std::vector<LineIn> lines_of(const std::vector<std::string>& texts) {
  std::vector<LineIn> lines;
  for (const std::string& text : texts) lines.push_back(LineIn{.text = text});
  return lines;
}

// An empty inner list stays in the result as an exercise without lines. Indices therefore match
// the table's rows, which the expected positions rely on.
std::vector<std::vector<LineIn>> exercises_of(const std::vector<std::vector<std::string>>& texts) {
  std::vector<std::vector<LineIn>> exercises;
  for (const auto& exercise : texts) exercises.push_back(lines_of(exercise));
  return exercises;
}

// The run left nothing behind.
void expect_clean(ServiceFixture& fixture) {
  // A run has to give back two things, its folder on disk and its permits. Two free permits is the
  // idle count; a run that still held one after returning would show fewer.
  EXPECT_FALSE(fs::exists(marking_folder(fixture)));
  EXPECT_EQ(free_permits(fixture.service()), 2U);
}

TEST(MarkingParts, NoExercisesGiveNoUnits) {
  ServiceFixture fixture;
  // The sentences and the page problem are filled in on purpose: with no exercise to attach them
  // to, the answer is still an empty list and not an error.
  auto units = fixture.await(mark_parts_said(fixture.service().shared_from_this(), {}, {"a fact"}, {{"a sentence"}},
                                             pt(), "2x = 4"));
  ASSERT_TRUE(units.has_value()) << units.error().code;
  EXPECT_TRUE(units->empty());
  expect_clean(fixture);
}

// Runs the real marker, so grouping and verdicts are tested together. Positions are indices into
// the page's exercises, and a unit's marks run on through all the exercises it took in.
TEST(MarkingParts, AnExerciseThatGoesOnJoinsTheUnitAbove) {
  constexpr Verdict G = Verdict::Given, O = Verdict::Ok;
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> exercises;
    std::vector<std::vector<std::size_t>> positions;
    // The verdicts of each unit's marks; none for an empty unit.
    std::vector<std::vector<Verdict>> verdicts;
  };
  // Take the first two rows. From x = 2, x + 1 is 3, so "x + 1 = 3" joins and its mark is Ok,
  // giving Given, Ok, Ok. "x + 1 = 5" does not follow, so it opens a unit of its own and its first
  // mark is Given again. In the third row the empty exercise is a unit by itself and also cuts the
  // link: "x + 1 = 3" would follow from x = 2, but the unit directly above it has no lines.
  const std::vector<Case> cases = {
      {"the answer above carried on", {{"2x = 4", "x = 2"}, {"x + 1 = 3"}}, {{0, 1}}, {{G, O, O}}},
      {"a first line that does not follow", {{"2x = 4", "x = 2"}, {"x + 1 = 5"}}, {{0}, {1}}, {{G, O}, {G}}},
      {"an empty exercise between", {{"2x = 4", "x = 2"}, {}, {"x + 1 = 3"}}, {{0}, {1}, {2}}, {{G, O}, {}, {G}}},
      {"a check of the working above", {{"2x + 1 = 5", "x = 2"}, {"x = 2 : 2·2 + 1 = 5"}}, {{0, 1}}, {}},
      {"two parts in a row", {{"2x = 4", "x = 2"}, {"x + 1 = 3"}, {"x + 2 = 4"}}, {{0, 1, 2}}, {{G, O, O, O}}},
  };
  ServiceFixture fixture;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto units = fixture.await(
        mark_parts_given(fixture.service().shared_from_this(), exercises_of(c.exercises), {}, pt(), std::nullopt));
    ASSERT_TRUE(units.has_value()) << units.error().code;
    ASSERT_EQ(units->size(), c.positions.size());
    for (std::size_t u = 0; u < units->size(); ++u) {
      const MarkedUnit& unit = (*units)[u];
      EXPECT_EQ(unit.positions, c.positions[u]);
      std::size_t lines = 0;
      // Counts the lines from the exercises as written, so a join that dropped or repeated a line
      // would show up as a different number of marks.
      for (std::size_t p : unit.positions) lines += c.exercises[p].size();
      EXPECT_EQ(unit.marked.lines.size(), lines);
      EXPECT_EQ(unit.marked.marker, kMarker);
      if (lines == 0) {
        // A unit without lines equals a default record in every field, not just in having no
        // marks.
        EXPECT_EQ(unit.marked, Marked{});
      }
      // The verdict rows may be shorter than the units. The row with a check of the working above
      // gives none, so only its grouping and line count are compared.
      if (u >= c.verdicts.size()) continue;
      std::vector<Verdict> verdicts;
      for (const Mark& mark : unit.marked.lines) verdicts.push_back(mark.verdict);
      EXPECT_EQ(verdicts, c.verdicts[u]);
    }
    expect_clean(fixture);
  }
}

// What the unit marker was handed, call by call.
struct Call {
  std::vector<LineIn> lines;
  // Each sentence is paired with the index, inside the unit, of the first line of the exercise it
  // belongs to.
  Numbered sentences;
  std::optional<std::string> problem;
};

// An exercise that joins causes the whole unit to be marked afresh, so three exercises that end up
// in two units make three calls. The marker here records its arguments and then hands over to the
// real one, because the marks it returns decide whether the next exercise joins.
TEST(MarkingParts, AUnitIsMarkedAgainWholeWithItsPartsSentencesAndThePageProblemOnlyFirst) {
  ServiceFixture fixture;
  // Shared ownership lets the copy of the callable held by the run and this test write to and read
  // from one list.
  auto calls = std::make_shared<std::vector<Call>>();
  MarkUnit recording = [calls](std::shared_ptr<AppService> scratch, std::vector<LineIn> lines, Numbered sentences,
                               std::optional<std::string> problem) -> Task<app::Result<Marked>> {
    // Must come before the return below, which moves the lines away. The lambda awaits nothing and
    // passes on the task of mark_in, so its capture need not outlive the call.
    calls->push_back({lines, sentences, problem});
    return mark_in(std::move(scratch), std::move(lines), &pt());
  };
  // The third exercise has no entry of sentences.
  auto units = fixture.await(mark_parts(fixture.service().shared_from_this(),
                                        exercises_of({{"2x = 4", "x = 2"}, {"x + 1 = 3"}, {"y = 5"}}),
                                        {{"Solve."}, {"Add one.", "Then check."}}, pt(), "2x = 4", recording));
  ASSERT_TRUE(units.has_value()) << units.error().code;
  ASSERT_EQ(units->size(), 2U);
  EXPECT_EQ((*units)[0].positions, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ((*units)[1].positions, (std::vector<std::size_t>{2}));

  std::vector<LineIn> joined = lines_of({"2x = 4", "x = 2", "x + 1 = 3"});
  // The joined exercise starts after two lines, so its first line has index 2 in the unit and
  // carries the flag; the lines above it do not.
  joined[2].joined = true;
  // The second call repeats the page problem because it marks the first unit again. Both sentences
  // of the second exercise carry index 2, the place of "x + 1 = 3". The last unit gets neither
  // sentences nor a problem.
  const std::vector<Call> expected = {
      {lines_of({"2x = 4", "x = 2"}), {{0, "Solve."}}, "2x = 4"},
      {joined, {{0, "Solve."}, {2, "Add one."}, {2, "Then check."}}, "2x = 4"},
      {lines_of({"y = 5"}), {}, std::nullopt},
  };
  ASSERT_EQ(calls->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*calls)[i].lines, expected[i].lines);
    EXPECT_EQ((*calls)[i].sentences, expected[i].sentences);
    EXPECT_EQ((*calls)[i].problem, expected[i].problem);
  }
  expect_clean(fixture);
}

Task<app::Result<std::size_t>> notebooks_in(std::shared_ptr<AppService> scratch) {
  Task<Answer> listing = scratch->command("list_notebooks", json::Value::object());
  Answer listed = co_await listing;
  if (!listed) co_return std::unexpected(std::move(listed.error()));
  // The reply may be the list itself or an object that holds it under a key. The reference points
  // into the reply, which lives until the size is returned.
  const json::Value& list = listed->is_array() ? *listed : at_ref(*listed, {"notebooks"});
  co_return list.size();
}

// A chain that is present but empty is enough to make a mark count as a check line, so what
// matters is whether it is set, not what it holds.
Mark mark(Verdict verdict, std::optional<std::size_t> thread, bool chain = false) {
  Mark made;
  made.verdict = verdict;
  made.thread = thread;
  if (chain) made.chain = std::vector<Member>{};
  return made;
}

struct GoesOnCase {
  const char* name;
  std::vector<std::string> unit;
  // Matched to the unit's lines by index. There may be fewer marks than lines, as in the case of a
  // relation that has no mark.
  std::vector<Mark> marks;
  std::vector<std::string> exercise;
  bool goes;
  std::size_t notebooks;  // scratch notebooks a two-line marking made
};

struct GoesOnSeen {
  bool goes = false;
  std::size_t notebooks = 0;
};

// Runs the cases one after another in a single scratch service and counts notebooks around each
// question. The cases come in by value because a coroutine keeps its parameters in its own frame,
// while a reference could outlive its target. Results are returned, not asserted here, since the
// ASSERT macros use a plain return, which a coroutine may not contain.
Task<app::Result<std::vector<GoesOnSeen>>> ask_each(std::vector<GoesOnCase> cases, std::shared_ptr<AppService> scratch) {
  std::vector<GoesOnSeen> seen;
  for (const GoesOnCase& c : cases) {
    Task<app::Result<std::size_t>> counting = notebooks_in(scratch);
    app::Result<std::size_t> before = co_await counting;
    if (!before) co_return std::unexpected(std::move(before.error()));
    const std::vector<LineIn> unit = lines_of(c.unit), exercise = lines_of(c.exercise);
    // The exercise comes before the unit. Both have the same type, so swapping them would still
    // compile.
    Task<app::Result<bool>> asking = goes_on(scratch, exercise, unit, c.marks, pt());
    app::Result<bool> goes = co_await asking;
    if (!goes) co_return std::unexpected(std::move(goes.error()));
    Task<app::Result<std::size_t>> recounting = notebooks_in(scratch);
    app::Result<std::size_t> after = co_await recounting;
    if (!after) co_return std::unexpected(std::move(after.error()));
    // The counts are unsigned, so this difference relies on notebooks only being added between the
    // two listings.
    seen.push_back({*goes, *after - *before});
  }
  co_return seen;
}

// Each case that marks two lines marks a pair no other case marks: the
// service's memo answers a pair marked before without a notebook.
TEST(MarkingParts, GoesOnFromAThreadedRelationOrTheLatestAcceptedLine) {
  constexpr Verdict G = Verdict::Given, O = Verdict::Ok, W = Verdict::Wrong, U = Verdict::Unjudged;
  // The middle rows show which line is asked. With x = 5 and then x = 2 accepted, "x + 1 = 3" fits
  // only the later one. When x = 5 is wrong, or is a check line, the question goes back to the
  // line before it: 3 + 2 = 5 and 4 + 1 = 5. Empty input, checks of working and units with nothing
  // accepted are settled without any notebook.
  const std::vector<GoesOnCase> cases = {
      {"an empty exercise", {"x = 2"}, {mark(G, 0)}, {}, false, 0},
      {"an empty unit", {}, {}, {"x + 1 = 3"}, false, 0},
      {"a check of threaded working with an equation",
       {"2x + 1 = 5", "x = 2"}, {mark(G, 0), mark(O, 0)}, {"x = 2 : 2·2 + 1 = 5"}, true, 0},
      {"a check of working on no thread", {"2x + 1 = 5"}, {mark(U, std::nullopt)}, {"x = 2 : 2·2 + 1 = 5"}, false, 0},
      {"a check of threaded working without a relation", {"2 + 3"}, {mark(G, 0)}, {"x = 2 : 2·2 + 1 = 5"}, false, 0},
      {"a check of a relation that has no mark", {"2 + 3", "x = 2"}, {mark(G, 0)}, {"x = 2 : 2·2 + 1 = 5"}, false, 0},
      {"follows from the latest accepted line", {"x = 5", "x = 2"}, {mark(G, 0), mark(O, 0)}, {"x + 1 = 3"}, true, 1},
      {"a wrong line passed over", {"x = 3", "x = 5"}, {mark(G, 0), mark(W, 0)}, {"x + 2 = 5"}, true, 1},
      {"a check line passed over", {"x = 4", "x = 5"}, {mark(G, 0), mark(O, 0, true)}, {"x + 1 = 5"}, true, 1},
      {"does not follow", {"x = 2"}, {mark(G, 0)}, {"x + 1 = 5", "x = 4"}, false, 1},
      {"nothing accepted", {"x = 2"}, {mark(W, 0)}, {"x + 1 = 3"}, false, 0},
  };
  ServiceFixture fixture;
  Body<std::vector<GoesOnSeen>> body = [cases](std::shared_ptr<AppService> scratch) {
    return ask_each(cases, std::move(scratch));
  };
  auto seen = fixture.await(in_scratch(fixture.service().shared_from_this(), body));
  ASSERT_TRUE(seen.has_value()) << seen.error().code;
  ASSERT_EQ(seen->size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ((*seen)[i].goes, cases[i].goes);
    EXPECT_EQ((*seen)[i].notebooks, cases[i].notebooks);
  }
}

// The marker runs once per exercise here, so the third call belongs to "z = 3". The count staying
// at 3 shows that the error ends the run before "w = 4" is marked.
TEST(MarkingParts, AFailingUnitFailsThePageAndLeavesNoScratch) {
  ServiceFixture fixture;
  auto calls = std::make_shared<std::size_t>(0);
  MarkUnit failing_third = [calls](std::shared_ptr<AppService> scratch, std::vector<LineIn> lines, Numbered,
                                   std::optional<std::string>) -> Task<app::Result<Marked>> {
    if (++*calls == 3) {
      // This inner lambda is a coroutine called on the spot. It captures nothing, so its frame
      // does not depend on the closure, which is gone once the statement ends.
      return []() -> Task<app::Result<Marked>> {
        co_return std::unexpected(model::AppError("marking_inconsistent", "Line 1"));
      }();
    }
    return mark_in(std::move(scratch), std::move(lines), &pt());
  };
  auto units = fixture.await(mark_parts(fixture.service().shared_from_this(),
                                        exercises_of({{"x = 1"}, {"y = 2"}, {"z = 3"}, {"w = 4"}}), {}, pt(),
                                        std::nullopt, failing_third));
  ASSERT_FALSE(units.has_value());
  EXPECT_EQ(units.error().code, "marking_inconsistent");
  EXPECT_EQ(*calls, 3U);
  expect_clean(fixture);
}

TEST(MarkingParts, ClosedPermitsLeaveTheMarkerUnavailable) {
  ServiceFixture fixture;
  std::shared_ptr<AppService> service = fixture.service().shared_from_this();
  // Has to happen before either call, as both are expected to be refused for want of a permit.
  service->permits().close_computations();
  auto units = fixture.await(mark_parts_given(service, exercises_of({{"2x = 4"}}), {}, pt(), std::nullopt));
  ASSERT_FALSE(units.has_value());
  EXPECT_EQ(units.error().code, "computation_unavailable");
  EXPECT_EQ(units.error().message, "The marker is unavailable.");
  auto marked = fixture.await(mark_exercises(service, exercises_of({{"2x = 4"}}), &pt()));
  ASSERT_FALSE(marked.has_value());
  EXPECT_EQ(marked.error().code, "computation_unavailable");
  // Checks the folder alone: expect_clean would also ask for two free permits, and they were
  // closed above.
  EXPECT_FALSE(fs::exists(marking_folder(fixture)));
}

}  // namespace
}  // namespace parts_test
}  // namespace lumaro::service::marker
