/*
 * Pins how a RealDomain is written to JSON and read back: the member order of two ways of writing,
 * the shapes the reader accepts, and the refusal for each shape it does not. Most tests are tables
 * whose rows go through json::from_text and are compared with a domain built by hand or with part
 * of an error. Reading checks shape only, so the list-limit test passes what was read to validate,
 * where the counts are judged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/functions/domain.hpp"
#include "core/json/record.hpp"
#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::testing {
namespace {

// Writing straight to text puts lower and upper before the closed flags, while going through
// to_value sorts the members by name. Both orders are pinned as exact strings, and both must read
// back to the same domain.
TEST(FunctionDomainJson, WholeLineInEveryForm) {
  const std::string text =
      R"({"intervals":[{"lower":null,"upper":null,"lowerClosed":false,"upperClosed":false}],"excludedPoints":[],"periodicExclusions":[]})";
  EXPECT_EQ(json::to_text(RealDomain::all()), text);
  EXPECT_EQ(json::write(json::to_value(RealDomain::all())),
            R"({"excludedPoints":[],"intervals":[{"lower":null,"lowerClosed":false,"upper":null,"upperClosed":false}],"periodicExclusions":[]})");
  // The third form gives the interval by position, as lower, upper, lowerClosed, upperClosed, and
  // leaves out both exclusion lists. It equals all() only if a list that is absent reads as an
  // empty one.
  for (const std::string& form : {text, json::write(json::to_value(RealDomain::all())),
                                  std::string(R"({"intervals":[[null,null,false,false]]})")}) {
    const auto got = json::from_text<RealDomain>(form);
    // ASSERT_TRUE leaves the test before *got is read from a failed result. The streamed error
    // text is evaluated only when the assertion fails, so a successful result is never asked for
    // its error.
    ASSERT_TRUE(got) << form << ": " << got.error().message;
    EXPECT_EQ(*got, RealDomain::all()) << form;
  }
}

TEST(FunctionDomainJson, ReaderAccepts) {
  // A closed end at infinity is refused by validate but accepted here, because the reader does not
  // judge whether an interval makes sense. Absent lower and upper members read as nullopt, the
  // same as null.
  RealDomain closed_lower;
  closed_lower.intervals.push_back(Interval{std::nullopt, std::nullopt, true, false});
  RealDomain with_points;
  with_points.excluded_points = {num("1"), pi()};
  struct Row {
    std::string text;
    RealDomain want;
  };
  // An outer array holds the three lists by position, and the last two may be left out, so [[]],
  // [[],[]] and [[],[],[]] all give the empty domain. Unknown members are skipped and names are
  // case-sensitive: "Intervals":"x" would be a type error if it were taken for intervals. An
  // expression may also be an array headed by its kind, as in ["pi"].
  const std::vector<Row> rows = {
      {R"({"intervals":[]})", RealDomain{}},
      {"[[]]", RealDomain{}},
      {"[[],[]]", RealDomain{}},
      {"[[],[],[]]", RealDomain{}},
      {"[[[null,null,false,false]]]", RealDomain::all()},
      {R"({"intervals":[{"lowerClosed":true,"upperClosed":false}]})", closed_lower},
      {R"({"note":{"a":[1]},"Intervals":"x","intervals":[],"x":[]})", RealDomain{}},
      {R"({"excludedPoints":[{"kind":"rational","value":{"numerator":"1","denominator":"1"}},["pi"]],"intervals":[]})",
       with_points},
  };
  for (const Row& row : rows) {
    const auto got = json::from_text<RealDomain>(row.text);
    ASSERT_TRUE(got) << row.text << ": " << got.error().message;
    EXPECT_EQ(*got, row.want) << row.text;
  }
}

TEST(FunctionDomainJson, ReaderRefusals) {
  struct Row {
    std::string text;
    std::string says;
  };
  // Absent and null differ for the lists: excludedPoints may be missing but not null. An
  // interval's lower may be null, while a null offset reaches the expression reader and is refused
  // there. LowerClosed counts as an unknown member, so the complaint is that lowerClosed is
  // missing. When offset and positivePeriod are both absent, offset is the one reported.
  const std::vector<Row> rows = {
      {"{}", "missing field \"intervals\""},
      {R"({"intervals":[],"excludedPoints":null})", "invalid type"},
      {R"({"intervals":null})", "invalid type"},
      {"[]", "invalid length 0, expected struct RealDomain with 3 elements"},
      {"[[],[],[],[]]", "invalid length 4"},
      {"null", "expected struct RealDomain"},
      {"true", "expected struct RealDomain"},
      {"3", "expected struct RealDomain"},
      {R"("R")", "expected struct RealDomain"},
      {R"({"intervals":[7]})", "expected struct Interval"},
      {R"({"intervals":[[null,null,false]]})", "invalid length 3, expected struct Interval with 4 elements"},
      {R"({"intervals":[[null,null,false,false,1]]})", "invalid length 5"},
      {R"({"intervals":[{"LowerClosed":true,"upperClosed":true}]})", "missing field \"lowerClosed\""},
      {R"({"intervals":[{"upperClosed":true}]})", "missing field \"lowerClosed\""},
      {R"({"intervals":[{"lowerClosed":true}]})", "missing field \"upperClosed\""},
      {R"({"intervals":[{"lowerClosed":1,"upperClosed":true}]})", "invalid type"},
      {R"({"intervals":[],"periodicExclusions":[{"offset":null,"positivePeriod":{"kind":"pi"}}]})",
       "internally tagged enum Expr"},
      {R"({"intervals":[],"periodicExclusions":[{"positivePeriod":{"kind":"pi"}}]})", "missing field \"offset\""},
      {R"({"intervals":[],"periodicExclusions":[{}]})", "missing field \"offset\""},
      {R"({"intervals":[],"periodicExclusions":[[{"kind":"pi"}]]})",
       "invalid length 1, expected struct PeriodicExclusion with 2 elements"},
  };
  for (const Row& row : rows) {
    const auto got = json::from_text<RealDomain>(row.text);
    ASSERT_FALSE(got) << row.text;
    // Only part of the message is compared, so a row can name the telling words, such as "invalid
    // length 4", without the rest of the sentence.
    EXPECT_NE(got.error().message.find(row.says), std::string::npos) << row.text << ": " << got.error().message;
  }
}

// A null leaves lower without a value, just as an absent member does. The reader must therefore
// remember that the name was seen, since checking whether a value is already set would let the
// second null through.
TEST(FunctionDomainJson, RepeatedMemberRefusedEvenWhenNull) {
  const auto got = json::from_text<RealDomain>(
      R"({"intervals":[{"lower":null,"lower":null,"lowerClosed":true,"upperClosed":true}]})");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().fault, json::Fault::DuplicateKey);
  EXPECT_EQ(got.error().key, "lower");
}

}  // namespace
}  // namespace lumaro::functions::testing

namespace lumaro::functions::testing {
namespace {

// Reading has no limit of its own; the lists are bounded by validation, which
// every reader of a learner's or a record's domain runs next.
TEST(FunctionDomainJson, ListLimitsBelongToValidation) {
  // Builds a whole-line domain with one more list holding n copies of element. The valid interval
  // in front makes sure that only the length of that list can decide the outcome.
  const auto listed = [](const std::string& member, const std::string& element, int n) {
    // The raw string ends with the opening quote of the member's name, and the one after member
    // starts with its closing quote.
    std::string text = R"({"intervals":[[null,null,false,false]],")" + member + R"(":[)";
    for (int i = 0; i < n; ++i) text += (i ? "," : "") + element;
    return text + "]}";
  };
  // This is the closed interval [0,1]. Copies of it overlap completely, which validate allows, so
  // 16 pass and 17 fail on the count alone.
  const std::string interval = R"([{"kind":"rational","value":{"numerator":"0","denominator":"1"}},)"
                               R"({"kind":"rational","value":{"numerator":"1","denominator":"1"}},true,true])";
  const std::string point = R"({"kind":"pi"})";
  // Offset and period are both pi. The period has to be positive, or the row with 16 entries would
  // be refused for another reason.
  const std::string periodic = R"([{"kind":"pi"},{"kind":"pi"}])";
  const auto intervals = [&](int n) {
    std::string text = R"({"intervals":[)";
    for (int i = 0; i < n; ++i) text += (i ? "," : "") + interval;
    return text + "]}";
  };
  struct Row {
    std::string name;
    std::string text;
    bool valid;
  };
  const std::vector<Row> rows = {
      {"16 intervals", intervals(16), true},   {"17 intervals", intervals(17), false},
      {"32 points", listed("excludedPoints", point, 32), true},
      {"33 points", listed("excludedPoints", point, 33), false},
      {"16 periodic exclusions", listed("periodicExclusions", periodic, 16), true},
      {"17 periodic exclusions", listed("periodicExclusions", periodic, 17), false},
  };
  for (const Row& row : rows) {
    const auto got = json::from_text<RealDomain>(row.text);
    // The rows over the limit must be read successfully too; their refusal has to come from
    // validate below.
    ASSERT_TRUE(got) << row.name << ": " << got.error().message;
    // Each row starts with its own budget, so work spent on earlier rows cannot turn a valid row
    // into a limit error.
    auto budget = algebra::Budget::default_();
    const auto checked = got->validate(budget);
    if (row.valid) {
      EXPECT_TRUE(checked) << row.name << ": " << checked.error().message;
    } else {
      ASSERT_FALSE(checked) << row.name;
      EXPECT_EQ(checked.error().code, "domain_limit") << row.name;
    }
  }
}

TEST(FunctionDomainJson, RepeatedMembersAtEveryLevel) {
  struct Row {
    std::string text;
    std::string key;
  };
  // The repeats sit in the domain, in an interval and in a periodic exclusion. Each repeated value
  // equals the first, so equal values do not excuse a repeat, and the key reported is the bare
  // member name without a path.
  const std::vector<Row> rows = {
      {R"({"intervals":[],"intervals":[]})", "intervals"},
      {R"({"intervals":[],"excludedPoints":[],"excludedPoints":[]})", "excludedPoints"},
      {R"({"intervals":[{"lowerClosed":true,"upperClosed":true,"upperClosed":true}]})", "upperClosed"},
      {R"({"intervals":[],"periodicExclusions":[{"offset":{"kind":"pi"},"offset":{"kind":"pi"},"positivePeriod":{"kind":"pi"}}]})",
       "offset"},
  };
  for (const Row& row : rows) {
    const auto got = json::from_text<RealDomain>(row.text);
    ASSERT_FALSE(got) << row.text;
    EXPECT_EQ(got.error().fault, json::Fault::DuplicateKey) << row.text;
    EXPECT_EQ(got.error().key, row.key) << row.text;
  }
}

}  // namespace
}  // namespace lumaro::functions::testing
