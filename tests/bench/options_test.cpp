// The options every benchmark program reads besides Google Benchmark's, and
// which of its parts they run: one command line serves every program.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/options.hpp"

namespace lumaro::bench {
namespace options_test {
namespace {

// A command line as main() gets it: argv[argc] is null.
struct CommandLine {
  // The words own the characters that argv points into, so they must be complete before the
  // pointers are taken and must not change size afterwards. A copy of this struct would still
  // point into the original's words.
  std::vector<std::string> words;
  std::vector<char*> argv;
  int argc;

  explicit CommandLine(std::vector<std::string> given) : words(std::move(given)) {
    for (std::string& word : words) argv.push_back(word.data());
    // argc leaves out this closing null, as it does for main().
    argv.push_back(nullptr);
    argc = static_cast<int>(words.size());
  }
  // Reads only the first argc pointers, so after take_options() has lowered argc this is the
  // command line that remains.
  std::vector<std::string> left() const { return {argv.begin(), argv.begin() + argc}; }
};

TEST(BenchOptions, TakesItsOwnOptionsAndLeavesTheRest) {
  struct Case {
    std::vector<std::string> given;
    int rounds;
    bool peer_only;
    bool engine_only;
    std::optional<std::size_t> models;
    std::vector<std::string> left;
  };
  // The rows show that the last of a repeated option wins, and that a name is taken only in its
  // exact form: "--rounds" without a value stays for the next reader.
  const std::vector<Case> cases = {
      {{"p"}, 5, false, false, {}, {"p"}},
      {{"p", "--rounds=1"}, 1, false, false, {}, {"p"}},
      {{"p", "--rounds=2147483647"}, 2147483647, false, false, {}, {"p"}},
      // Every program takes --models=N, which only some use, so that one
      // command line serves them all.
      {{"p", "--rounds=3", "--peer-only", "--models=15"}, 3, true, false, 15, {"p"}},
      {{"p", "--models=1", "--benchmark_filter=NONE"}, 5, false, false, 1, {"p", "--benchmark_filter=NONE"}},
      {{"p", "--engine-only", "--unknown", "--rounds=2", "--rounds=4"}, 4, false, true, {}, {"p", "--unknown"}},
      {{"p", "--models=150", "--models=3"}, 5, false, false, 3, {"p"}},
      {{"p", "--peer-only-not", "--rounds", "--models"}, 5, false, false, {}, {"p", "--peer-only-not", "--rounds", "--models"}},
  };
  for (const Case& c : cases) {
    CommandLine line(c.given);
    // The 5 is the number of rounds when none is given, hence the 5 in each row without a valid
    // --rounds.
    const auto got = take_options(line.argc, line.argv.data(), 5);
    const std::string what = ::testing::PrintToString(c.given);
    ASSERT_TRUE(got.has_value()) << what << ": " << got.error();
    EXPECT_EQ(got->rounds, c.rounds) << what;
    EXPECT_EQ(got->peer_only, c.peer_only) << what;
    EXPECT_EQ(got->engine_only, c.engine_only) << what;
    EXPECT_EQ(got->models, c.models) << what;
    EXPECT_EQ(line.left(), c.left) << what;
    // The closing null has to move down with the shortened list, since the next reader of argv may
    // rely on it.
    EXPECT_EQ(line.argv[line.argc], nullptr) << what;
  }
}

TEST(BenchOptions, RefusesWhatIsNotACountOrRunsNothing) {
  struct Case {
    std::vector<std::string> given;
    std::string says;  // what the refusal names
  };
  // 2147483648 is one more than the largest int, which the test above accepts; the twenty nines do
  // not fit 64 bits either.
  const std::vector<Case> cases = {
      {{"p", "--rounds=0"}, "--rounds=0"},
      {{"p", "--rounds=abc"}, "--rounds=abc"},
      {{"p", "--rounds=-3"}, "--rounds=-3"},
      {{"p", "--rounds=+3"}, "--rounds=+3"},
      {{"p", "--rounds=3x"}, "--rounds=3x"},
      {{"p", "--rounds= 3"}, "--rounds= 3"},
      {{"p", "--rounds="}, "--rounds="},
      {{"p", "--rounds=2147483648"}, "--rounds=2147483648"},
      {{"p", "--rounds=99999999999999999999"}, "--rounds=99999999999999999999"},
      {{"p", "--models=0"}, "--models=0"},
      {{"p", "--models=ten"}, "--models=ten"},
      {{"p", "--models=-15"}, "--models=-15"},
      // A bad value is refused wherever it stands, a later good one
      // notwithstanding.
      {{"p", "--rounds=abc", "--rounds=2"}, "--rounds=abc"},
      {{"p", "--rounds=2", "--rounds=0", "--rounds=3"}, "--rounds=0"},
      {{"p", "--models=x", "--peer-only", "--models=15"}, "--models=x"},
      // A bound is refused, naming it, not cut to it.
      {{"p", "--models=151"}, "at most 150"},
      {{"p", "--models=15", "--models=1000"}, "--models=1000"},
      {{"p", "--peer-only", "--engine-only"}, "--peer-only and --engine-only"},
      {{"p", "--engine-only", "--rounds=2", "--peer-only"}, "--peer-only and --engine-only"},
  };
  for (const Case& c : cases) {
    CommandLine line(c.given);
    const auto got = take_options(line.argc, line.argv.data(), 5);
    const std::string what = ::testing::PrintToString(c.given);
    ASSERT_FALSE(got.has_value()) << what;
    // Only the named part is looked for, so the rest of the message may be reworded freely.
    EXPECT_NE(got.error().find(c.says), std::string::npos) << what << ": " << got.error();
  }
}

TEST(BenchOptions, APositiveCountIsDigitsAlone) {
  // The bound is included: 100 passes and 101 does not. Leading zeros are digits like others, so
  // "007" is 7, while signs, spaces, points and exponents are refused.
  const std::vector<std::pair<std::string, std::optional<long long>>> cases = {
      {"1", 1}, {"15", 15}, {"007", 7}, {"100", 100}, {"101", std::nullopt}, {"0", std::nullopt},
      {"-1", std::nullopt}, {"+1", std::nullopt}, {"1.5", std::nullopt}, {"1e2", std::nullopt},
      {"", std::nullopt}, {" 1", std::nullopt}, {"0x10", std::nullopt},
  };
  for (const auto& [text, count] : cases) EXPECT_EQ(positive_count(text, 100), count) << text;
}

TEST(BenchOptions, ChooseThePartsAndAFailedMeasurementFails) {
  struct Case {
    // The values are the rounds, then peer_only, then engine_only; those left out are false.
    Options given;
    bool measured;
    bool cases_ran;
    int side_rounds;  // 0: the side-by-side part did not run
    int status;
  };
  // Peer-only skips the cases and engine-only skips the side-by-side part. The status is 1 only
  // where that part ran and reported failure: the last row has measured false too, but the part
  // never runs, so its status is 0.
  const std::vector<Case> cases = {
      {{3}, true, true, 3, 0},
      {{3, true, false}, true, false, 3, 0},
      {{3, false, true}, true, true, 0, 0},
      {{1}, false, true, 1, 1},
      {{1, false, true}, false, true, 0, 0},
  };
  for (const Case& c : cases) {
    bool cases_ran = false;
    int side_rounds = 0;
    const int status = run_parts(
        c.given, [&] { cases_ran = true; },
        [&](const Options& given) {
          // Taking the rounds from the argument also shows that the options reach the side-by-side
          // part unchanged.
          side_rounds = given.rounds;
          return c.measured;
        });
    EXPECT_EQ(cases_ran, c.cases_ran);
    EXPECT_EQ(side_rounds, c.side_rounds);
    EXPECT_EQ(status, c.status);
  }
  // A program without a side-by-side part runs its cases whatever it is given.
  bool cases_ran = false;
  // The empty function stands for a program that has no side-by-side part, so no measurement can
  // fail and the status is 0.
  EXPECT_EQ(run_parts({1, false, true}, [&] { cases_ran = true; }, {}), 0);
  EXPECT_TRUE(cases_ran);
}

}  // namespace
}  // namespace options_test
}  // namespace lumaro::bench
