/*
 * Checks the notation in which a domain is typed, from RealDomain::parse to either a domain or a
 * coded refusal. The large table passes each text through read, which turns both outcomes into one
 * string, so accepted and refused inputs share the same rows. Another test compares the parsed
 * structure itself, and the last one goes to the limits of the two exclusion lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/functions/domain.hpp"
#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::domain_notation_tests {
namespace {

using namespace lumaro::functions::testing;

// The parsed domain shown by its LaTeX, or the failure as "code: message".
std::string read(const std::string& text) {
  auto budget = algebra::Budget::default_();
  const auto got = RealDomain::parse(text, budget);
  return got ? got->latex() : std::string(got.error().code) + ": " + got.error().message;
}

// Writes n closed intervals with gaps between them: intervals(2, ";") gives "[0,1];[2,3]". No two
// touch, so the count is the only thing that can be refused.
std::string intervals(int n, const char* separator) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    if (i > 0) text += separator;
    text += "[" + std::to_string(2 * i) + "," + std::to_string(2 * i + 1) + "]";
  }
  return text;
}

TEST(FunctionDomainNotation, Reads) {
  const std::string words = "invalid_domain: Use R, empty, or intervals such as [-pi/2,pi/2].";
  const std::string brackets = "invalid_domain: Specify open or closed interval endpoints.";
  const std::string close = "invalid_domain: Close the domain exclusions with }.";
  const std::string side = "invalid_domain: Infinity must be on its corresponding side.";
  const std::string nonempty = "invalid_domain: An interval's endpoints must enclose a nonempty set.";
  const std::string period = "invalid_domain: A periodic exclusion needs a proven positive period.";
  struct Row {
    std::string text;
    std::string want;
  };
  // Names and spacing are strict: "r" and "Empty" are refused, and except needs exactly one space
  // before it and one after. Commas separate points, but a period(...) after a comma is read as an
  // expression and refused; it needs a semicolon. Parsing applies the interval rules too, so [1,1]
  // passes and [1,1) does not. It does not merge: [0,1] and [0,2] stay two intervals. The row with
  // 16 intervals takes its wanted text from the same list joined by the union sign, which ties the
  // two separators together.
  const std::vector<Row> rows = {
      {" \u211D ", R"(\mathbb{R})"},
      // Any white space around a part is dropped, a non-breaking space too.
      {"\u00A0\u211D\u3000", R"(\mathbb{R})"},
      {"\u00A0[0,\u00A01]\u2003\u222A\u00A0[2,3]", R"([0,1]\cup [2,3])"},
      {"R\\{\u00A0period(0,pi)\u202F}", R"((-\infty,\infty)\setminus\{0+n(\pi):n\in\mathbb{Z}\})"},
      {"R", R"(\mathbb{R})"},
      {"r", words},
      {"", words},
      {"Empty", brackets},
      {"{}", R"(\varnothing)"},
      {"\u2205", R"(\varnothing)"},
      {"empty", R"(\varnothing)"},
      {"R\\{}", R"(\mathbb{R})"},
      {"R\\{0", close},
      {"R\\{", close},
      {"R except 0", R"((-\infty,\infty)\setminus\{0\})"},
      {"R\\{0}", R"((-\infty,\infty)\setminus\{0\})"},
      {"R except 0, 1", R"((-\infty,\infty)\setminus\{0,1\})"},
      {"R except0", brackets},
      {"R  except 0", brackets},
      {"R\\{0, period(pi/2,pi)}", "invalid_expression"},
      {"R\\{0; period(pi/2,pi)}",
       R"((-\infty,\infty)\setminus\{0\}\setminus\{\frac{1}{2} \cdot \pi+n(\pi):n\in\mathbb{Z}\})"},
      {"R\\{period(pi)}", "invalid_domain: Use period(offset,positive-period)."},
      {"R\\{period(0,-1)}", period},
      {"R\\{period(0,0)}", period},
      {"[0,\u221E)", R"([0,\infty))"},
      {"[0,inf]", "invalid_domain: Infinite endpoints are open."},
      {"(inf,0)", side},
      {"(+inf,0)", side},
      {"(0,-inf)", side},
      {"(-inf,+inf)", R"(\mathbb{R})"},
      {"(-\u221E,0)\u222A(0,\u221E)", R"((-\infty,0)\cup (0,\infty))"},
      {"[1,1]", "[1,1]"},
      {"[1,1)", nonempty},
      {"(2,1)", nonempty},
      {"[0,1];", words},
      {"[0,1]\u222A[0,2]", R"([0,1]\cup [0,2])"},
      {"[-pi/2, pi/2]", R"([-\frac{1}{2} \cdot \pi,\frac{1}{2} \cdot \pi])"},
      {"[0 1]", "invalid_domain: Separate the interval endpoints with a comma."},
      {"[0,x]", "missing_input"},
      {"[0,1]\\{1/2; 1}", R"([0,1]\setminus\{\frac{1}{2},1\})"},
      {"[0,1]\\{x}", "missing_input"},
      {"[0,1\\{2}", words},
      {intervals(16, ";"), read(intervals(16, "\u222A"))},
      {intervals(17, ";"), "domain_limit: The domain exceeds its component or exclusion limit."},
  };
  for (const Row& row : rows) {
    const std::string got = read(row.text);
    // The wanted text is compared as a prefix, so a row that gives only a code, such as
    // missing_input, accepts whatever message follows it.
    EXPECT_TRUE(got.starts_with(row.want)) << row.text << " gave " << got;
  }
}

// The end 2/4 is reduced to 1/2, but nothing is rearranged: the interval from 1/2 stays before the
// one that lies to its left, and the point 1 is kept twice. Sorting and dropping repeats are left
// to normalized.
TEST(FunctionDomainNotation, ValuesAreExactAndOrderIsKept) {
  auto budget = algebra::Budget::default_();
  const auto got = RealDomain::parse("[2/4,3]; (-inf,0)\\{1; 1}", budget);
  ASSERT_TRUE(got) << got.error().message;
  RealDomain want;
  // between returns a whole domain with a single interval, closed at both ends unless told
  // otherwise, so front() takes that interval out.
  want.intervals.push_back(between(num("1", "2"), num("3")).intervals.front());
  want.intervals.push_back(between(std::nullopt, num("0"), false, false).intervals.front());
  want.excluded_points = {num("1"), num("1")};
  EXPECT_EQ(*got, want);
}

TEST(FunctionDomainNotation, LimitsOfTheExclusionLists) {
  const auto points = [](int n) {
    std::string text = "R\\{";
    for (int i = 0; i < n; ++i) text += (i ? "," : "") + std::to_string(i);
    return text + "}";
  };
  // The offsets run from 0 to n-1 with period 7, so offset 7 describes the same points as offset
  // 0. Seventeen entries make only seven different sets and are still refused, which shows that
  // entries are counted and not sets.
  const auto periods = [](int n) {
    std::string text = "R\\{";
    // The std::string is needed here: adding the separator to a bare literal would be a sum of two
    // pointers, which does not compile.
    for (int i = 0; i < n; ++i) text += (i ? ";" : "") + std::string("period(") + std::to_string(i) + ",7)";
    return text + "}";
  };
  const std::string limit = "domain_limit: The domain exceeds its component or exclusion limit.";
  // For the accepted sizes only the start of the LaTeX is compared, which shows that the domain
  // was read without spelling out 32 points.
  EXPECT_TRUE(read(points(32)).starts_with("(-\\infty,\\infty)")) << read(points(32));
  EXPECT_EQ(read(points(33)), limit);
  EXPECT_TRUE(read(periods(16)).starts_with("(-\\infty,\\infty)")) << read(periods(16));
  EXPECT_EQ(read(periods(17)), limit);
}

}  // namespace
}  // namespace lumaro::functions::domain_notation_tests
