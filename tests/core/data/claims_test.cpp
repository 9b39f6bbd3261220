/*
 * Checks claims that compare a proposed number with one field of a calculated result. The claim
 * goes in as an argument of an ordinary calculation, which runs the analysis it names, follows its
 * path into that result and reports whether the relation holds, with the result as evidence. The
 * tests cover exact comparison, the refusals and their order, how the recipes inside and outside
 * the claim relate, and the path lookup by itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/data/operations/calculate.hpp"
#include "core/data/operations/claims.hpp"
#include "tests/core/data/support.hpp"
#include "tests/core/data/tables.hpp"

namespace lumaro::data::claims_tests {
namespace {

using testing::column_rows;
using testing::error;
using testing::failure;
using testing::J;
using testing::N;

core::Result<json::Value> check(const std::vector<Row>& rows, const std::string& claim, const std::string& outer = "",
                                algebra::Budget* budget = nullptr) {
  auto own = algebra::Budget::default_();
  // Joins the members by hand: outer must be bare JSON members without braces or a closing comma,
  // which is added here only when outer isn't empty. Claim may be any JSON value, which lets the
  // refusal tests pass a string or null.
  const std::string arguments = "{" + outer + (outer.empty() ? "" : ",") + R"("claim":)" + claim + "}";
  return operations::calculate(testing::table_spec(), rows, "check_data_claim", J(arguments), budget ? *budget : own);
}

// A claim about the summary of x: `rest` holds "path", "value" and perhaps "relation".
std::string about_summary(const std::string& rest) {
  return R"({"operation":"data_summary","arguments":{"columnId":"x"},)" + rest + "}";
}

TEST(DataClaims, CheckedAndRefutedExactly) {
  // The mean is 10/4 = 5/2. The squared deviations add up to 5, so the sample variance used below
  // is 5/3.
  const std::vector<Row> rows = column_rows("x", {"1", "2", "3", "4"});
  auto out = check(rows, about_summary(R"("path":"/mean","value":"5/2")"));
  ASSERT_TRUE(out.has_value()) << out.error().debug();
  EXPECT_EQ((*out)["status"], "checked");
  EXPECT_EQ(N((*out)["actual"]), "5/2");
  EXPECT_EQ(N((*out)["proposed"]), "5/2");
  EXPECT_EQ((*out)["relation"], "eq");
  // The evidence is the complete inner result, with a profile of its own, and not just the field
  // that was compared.
  EXPECT_EQ(N((*out)["evidence"]["mean"]), "5/2");
  EXPECT_EQ((*out)["evidence"]["profile"]["id"], "finite-data-v1");
  EXPECT_EQ((*out)["profile"], J(R"({"id":"finite-data-v1","version":1})"));
  EXPECT_TRUE((*out)["recipe"]["filter"].is_null());

  struct Case {
    std::string rest;
    std::string status;
  };
  // Comparison is exact, so 2.5 equals 5/2 but 2.5000001 does not. A proposed value may be a
  // string or a numerator and denominator pair. The field may be a fraction, a plain count or the
  // digits of one part, as in /mean/numerator. A relation that isn't a string, such as 7, is read
  // as eq.
  const std::vector<Case> cases = {
      {R"("path":"/mean","value":"5/2","relation":"gt")", "refuted"},
      {R"("path":"/mean","value":"2.5","relation":"ge")", "checked"},
      {R"("path":"/mean","value":"2.5","relation":"le")", "checked"},
      {R"("path":"/mean","value":"5/2","relation":"lt")", "refuted"},
      {R"("path":"/mean","value":"3","relation":"lt")", "checked"},
      {R"("path":"/mean","value":"2.5000001","relation":"ne")", "checked"},
      {R"("path":"/mean","value":"5/2","relation":7)", "checked"},
      {R"("path":"/mean","value":{"numerator":"5","denominator":"2"})", "checked"},
      {R"("path":"/n","value":"4")", "checked"},
      {R"("path":"/counts/totalRows","value":{"numerator":"4","denominator":"1"})", "checked"},
      {R"("path":"/mean/numerator","value":"5")", "checked"},
      {R"("path":"/quantileEvidence/q1/positions/1","value":"1")", "checked"},
      {R"("path":"/quantileEvidence/q1/weights/0","value":"0.25")", "checked"},
      {R"("path":"/varianceSample","value":"5/3","relation":"eq")", "checked"},
  };
  for (const Case& c : cases) {
    auto got = check(rows, about_summary(c.rest));
    ASSERT_TRUE(got.has_value()) << c.rest << " " << got.error().debug();
    EXPECT_EQ((*got)["status"], c.status) << c.rest;
  }
  // A null relation counts as absent, and the result names the relation that was applied.
  auto defaulted = check(rows, about_summary(R"("path":"/mean","value":"5/2","relation":null)"));
  EXPECT_EQ((*defaulted)["relation"], "eq");
}

TEST(DataClaims, Refusals) {
  const std::vector<Row> rows = column_rows("x", {"1", "2", "3", "4"});
  // One slash and 512 letters make 513 bytes, one above the limit.
  const std::string long_path = "/" + std::string(512, 'a');
  std::string exact_path = "/" + std::string(510, 'a') + "/0";  // 513 bytes
  struct Case {
    std::string claim;
    MathError expected;
  };
  // The three refusals differ in what is wrong: the path leads nowhere, it leads to something that
  // isn't one exact number, or the proposed value isn't exact.
  const MathError field = error("invalid_claim", "Choose a field in the calculated result.");
  const MathError numeric = error("invalid_claim", "Choose one numeric value or count.");
  const MathError proposed = error("invalid_claim", "Supply an exact proposed value.");
  // JSON numbers are refused as proposed values, even the integer 3. Existing fields can still be
  // unsuitable: the whole result, a text, a list or an approximation. Array indexes must be in
  // range and have no leading zero, so 01 is not 1. Listing rows and checking a claim inside a
  // claim are not available here.
  const std::vector<Case> cases = {
      {about_summary(R"("path":"/mean","value":"5/2","relation":"GT")"),
       error("invalid_claim", "Choose a numeric relation.")},
      {about_summary(R"("path":"/mean","value":3)"), proposed},
      {about_summary(R"("path":"/mean","value":2.5)"), proposed},
      {about_summary(R"("path":"/mean")"), proposed},
      {about_summary(R"("path":"/mean","value":"two")"), proposed},
      {about_summary(R"("path":"/convention","value":"1")"), numeric},
      {about_summary(R"("path":"","value":"1")"), numeric},
      {about_summary(R"("path":"/standardDeviationN","value":"1")"), numeric},
      {about_summary(R"("path":"/boxPlot/outliers","value":"1")"), numeric},
      {about_summary(R"("path":"/standardDeviationN/approximate","value":"1")"), numeric},
      {about_summary(R"("path":"mean","value":"1")"), field},
      {about_summary(R"("path":"/nothing","value":"1")"), field},
      {about_summary(R"("path":"/quantileEvidence/q1/positions/2","value":"1")"), field},
      {about_summary(R"("path":"/quantileEvidence/q1/positions/01","value":"1")"), field},
      {about_summary(R"("path":"/n/0","value":"1")"), field},
      {about_summary(R"("value":"1")"), error("invalid_analysis", "Choose path.")},
      {about_summary(R"("path":7,"value":"1")"), error("invalid_analysis", "Choose path.")},
      {about_summary(R"("path":")" + long_path + R"(","value":"1")"),
       error("invalid_claim", "Choose a bounded result field.")},
      {R"({"operation":"data_rows","path":"/total","value":"4"})",
       error("unavailable_claim", "Choose a descriptive arithmetic claim.")},
      {R"({"operation":"check_data_claim","path":"/total","value":"4"})",
       error("unavailable_claim", "Choose a descriptive arithmetic claim.")},
      {R"({"operation":"data_model_comparison","path":"/x","value":"4"})",
       error("unavailable_operation", "Choose a supported data analysis.")},
      {R"({"path":"/n","value":"4"})", error("invalid_analysis", "Choose operation.")},
      {R"("data_summary")", error("invalid_analysis", "Choose operation.")},
      // Without arguments the analysis has no recipe and no column.
      {R"({"operation":"data_summary","path":"/n","value":"4"})", error("invalid_analysis", "Choose columnId.")},
      // The inner analysis fails before the path is read.
      {R"({"operation":"data_summary","arguments":{"columnId":"g"}})",
       error("numeric_column_required", "Choose a numeric column.")},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(check(rows, c.claim)), c.expected) << c.claim;
  // A null claim has no operation to read, so it gets the same refusal as a plain string.
  EXPECT_EQ(failure(check(rows, "null")), error("invalid_analysis", "Choose operation."));

  // 513 bytes are refused even where they would name a value; 512 are resolved.
  EXPECT_EQ(exact_path.size(), 513u);
  EXPECT_EQ(failure(check(rows, about_summary(R"("path":")" + exact_path + R"(","value":"1")"))),
            error("invalid_claim", "Choose a bounded result field."));
  // Dropping the leading slash leaves 512 bytes. That passes the length check, so the refusal now
  // comes from the lookup, as a non-empty path must begin with a slash.
  EXPECT_EQ(failure(check(rows, about_summary(R"("path":")" + exact_path.substr(1) + R"(","value":"1")"))), field);

  // The mean of no values is undefined.
  const std::vector<Row> blank = column_rows("x", {"", ""});
  EXPECT_EQ(failure(check(blank, R"({"operation":"data_summary","arguments":{"columnId":"x",
                                   "recipe":{"missing":"excludeWithCounts"}},"path":"/mean","value":"1"})")),
            error("undefined_claim", "The selected quantity is undefined."));
}

TEST(DataClaims, InnerAnalysisSeesEveryRowUnderItsOwnRecipe) {
  const std::vector<Row> rows = column_rows("x", {"1", "2", "3", "10"});
  // Keeps 1 and 2 of the four rows. The claim still finds 4 rows included, because the outer
  // filter is evaluated but not handed to the inner analysis.
  const std::string outer =
      R"("recipe":{"filter":{"kind":"compare","columnId":"x","op":"lt","typedValue":{"kind":"numeric","value":"3"}}})";
  auto budget = algebra::Budget::default_();
  auto out = check(rows, R"({"operation":"data_quality","path":"/counts/filterIncluded","value":"4"})", outer, &budget);
  ASSERT_TRUE(out.has_value()) << out.error().debug();
  EXPECT_EQ((*out)["status"], "checked");
  EXPECT_EQ((*out)["recipe"]["filter"]["op"], "lt");
  EXPECT_TRUE((*out)["evidence"]["recipe"]["filter"].is_null());
  // The outer table and filter, then the inner table, cells and signatures.
  EXPECT_EQ(budget.data_visits, 4u + 4u + 4u + 20u + 20u);

  // The claim's own recipe narrows the inner analysis.
  auto narrowed = check(rows, R"({"operation":"data_summary","arguments":{"columnId":"x","recipe":{"filter":
      {"kind":"compare","columnId":"x","op":"ge","typedValue":{"kind":"numeric","value":"2"}}}},
      "path":"/median","value":"3"})");
  // The filter x >= 2 leaves 2, 3 and 10, whose median is 3; over all four rows it would be 5/2.
  ASSERT_TRUE(narrowed.has_value()) << narrowed.error().debug();
  EXPECT_EQ((*narrowed)["status"], "checked");

  // An outer filter that meets an invalid operand still refuses the claim.
  const std::vector<Row> bad = column_rows("x", {"1", "!"});
  EXPECT_EQ(failure(check(bad, R"({"operation":"data_quality","path":"/duplicateValueRows","value":"0"})", outer)).code,
            "invalid_filter_value");

  // Claims about the other analyses.
  auto bins = check(rows, R"({"operation":"data_histogram","arguments":{"columnId":"x","edges":["0","5","10"]},
                              "path":"/bins/1/count","value":"1"})");
  ASSERT_TRUE(bins.has_value());
  // The value 10 equals the last edge and is counted in the second bin, so the final bin includes
  // its upper end. The other three values lie below 5.
  EXPECT_EQ((*bins)["status"], "checked");
  auto freq = check(rows, R"({"operation":"data_frequency","arguments":{"columnId":"x"},
                              "path":"/bins/0/frequency","value":"1/4"})");
  // Each of the four values occurs once, so any one of them has the frequency 1/4.
  EXPECT_EQ((*freq)["status"], "checked");
}

TEST(DataClaims, JsonPointer) {
  // The keys hold the two characters that a path must escape, and also an empty name, which is a
  // legal key.
  const json::Value doc = J(R"({"a/b":{"m~n":[10,20]},"":{"":1},"list":[{"x":1}]})");
  // An empty path gives the address of the document itself. The result points into the document
  // and is no copy, so it is valid only as long as the document is.
  EXPECT_EQ(operations::resolve_pointer(doc, ""), &doc);
  // In a path ~1 stands for a slash and ~0 for a tilde, so the steps are a/b, m~n and index 1.
  EXPECT_EQ(*operations::resolve_pointer(doc, "/a~1b/m~0n/1"), 20);
  // Each slash starts a new name, so two slashes are two empty names, one inside the other.
  EXPECT_EQ(*operations::resolve_pointer(doc, "//"), 1);
  EXPECT_EQ(*operations::resolve_pointer(doc, "/list/0/x"), 1);
  // All of these give null without throwing: no leading slash, an absent key, an unknown or
  // unfinished escape, the dash for the place after the last element, an index out of range or not
  // a number, and a step into a plain number.
  for (const char* missing : {"a", "/~1", "/a~2b", "/a~", "/list/-", "/list/1", "/list/x", "/list/0/x/y", "/zz"})
    EXPECT_EQ(operations::resolve_pointer(doc, missing), nullptr) << missing;
}

}  // namespace
}  // namespace lumaro::data::claims_tests
