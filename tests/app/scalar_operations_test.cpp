// The scalar operations catalogue run over school items: every operation on a
// dozen lines, with the exact answers written out, and the request checks.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/foundation/operations/step_checks.hpp"
#include "tests/app/scalar_operations_fixture.hpp"

namespace lumaro::foundation::operations::testing {
namespace {

// Turns a rational, stored as an object with two text members, into the short form used in the
// table: {"-5", "2"} becomes "-5/2" and {"8", "1"} becomes "8". Nothing is reduced here, so a
// fraction that arrives in unreduced form shows up as a mismatch in the expected text.
std::string plain(const json::Value& value) {
  const std::string numerator = value.at("numerator");
  const std::string denominator = value.at("denominator");
  return denominator == "1" ? numerator : numerator + "/" + denominator;
}

// One line of text per answer: the outcome, the diagnostic's code, and what
// the operation found (value, form, solution set, claim, residual).
std::string summary(std::string_view operation, const app::Result<json::Value>& answer) {
  // A failed Result means the request as a whole was turned down, which is different from an
  // answer whose outcome is "unavailable". The "error " prefix keeps the two apart in the table:
  // solving an expression gives "error invalid_request: Solve requires an equation.", while adding
  // to both sides of one gives "unavailable invalid_request".
  if (!answer) return "error " + answer.error().code + ": " + answer.error().message;
  const json::Value& result = *answer;
  std::string out = result.at("outcome").get<std::string>();
  // The code goes in before any operation's own text, which fixes the word order of the expected
  // strings: in "unavailable check_unavailable check_identity" the last word is the claim, not a
  // part of the code.
  if (result.contains("diagnostic")) out += " " + result["diagnostic"]["code"].get<std::string>();
  const json::Value& value = result.at("result");
  // The claim sits beside the result and not inside it, so this branch has to come before the null
  // test below. It also prints the claim for checks that were not carried out, which the
  // "unavailable ... check_identity" rows rely on.
  if (operation == "check_identity") {
    out += " " + result.at("claim").get<std::string>();
    // Both the witness and its value are optional. A refuted check can show a number where the two
    // statements differ: "x - 3 = 5" against "x = 2" differs at 8, which solves the first and not
    // the second. An answer without such a number ends with the claim.
    if (result.contains("witness") && result["witness"].contains("value")) out += " at " + plain(result["witness"]["value"]);
    return out;
  }
  // Answers such as "unavailable form_unavailable" end here. The lookups further down expect an
  // object, so a null result must not reach them.
  if (value.is_null()) return out;
  // This result is recognised by the operation's name, since its members are argument, left,
  // right, residual and targetSymbolId, with no "kind" to go by.
  if (operation == "check_value") return out + " residual " + plain(value.at("residual"));
  // A missing "kind" reads as empty text, matches neither test below and falls through to the
  // notation.
  const std::string kind = value.value("kind", "");
  if (kind == "scalar") return out + " " + plain(value.at("exact"));
  if (kind == "solutions") {
    out += " " + value.at("set").get<std::string>() + " {";
    for (const json::Value& entry : value.at("values")) {
      const json::Value& exact = entry.at("exact");
      // A rational root prints as a number. Any other root prints as its branch and the three
      // coefficients it belongs to, so x^2 - 2 = 0 gives "minus root of 1,0,-2" and "plus root of
      // 1,0,-2" with no rounding involved. Multiplicity is left out of this text; the serialized
      // answer in the next test covers it.
      out += (exact.at("kind") == "rational" ? plain(exact.at("value")) : exact.at("branch").get<std::string>() + " root of " + plain(exact.at("a")) + "," +
                                                                 plain(exact.at("b")) + "," + plain(exact.at("c")));
      // The separator follows each value, the last one included, so one root reads "{2;}" and an
      // empty set reads "{}".
      out += ";";
    }
    return out + "}";
  }
  // Forms, moved equations and explanations are compared by their notation. A result without that
  // member adds nothing, which is why a successful "compare" row is only "established"; its
  // contents are examined in ExplainAndCompare.
  if (value.contains("notation")) return out + " " + value.at("notation").get<std::string>();
  return out;
}

// One expected answer. The line is the name under which the item is stored and need not be the
// text that is parsed: "x^2 + 1 = 0 in C" is a name for the text "x^2 + 1 = 0" in the complex
// domain. The expected text is compared whole with what summary returns.
struct Row {
  const char* line;
  const char* operation;
  const char* expected;
};

// Every context evaluates at x = 2 (except the one without argument), the
// parameter c is 3, and the first line's item is the one "compare" names.
const Row kRows[] = {
    {"2x - 4 = 0", "evaluate", R"(established 0)"},
    {"2x - 4 = 0", "expand", R"(established 2x - 4)"},
    {"2x - 4 = 0", "factor", R"(established 2\left(x - \left(2\right)\right))"},
    {"2x - 4 = 0", "complete_square", R"(unavailable form_unavailable)"},
    {"2x - 4 = 0", "solve", R"(established finite {2;})"},
    {"2x - 4 = 0", "simplify_sides", R"(established 2x - 4 = 0)"},
    {"2x - 4 = 0", "add_both_sides", R"(established 2 \cdot x - 4 + 3 = 0 + 3)"},
    {"2x - 4 = 0", "multiply_both_sides", R"(established \left(2 \cdot x - 4\right) \cdot 2 = 0 \cdot 2)"},
    {"2x - 4 = 0", "check_identity", R"(established Equivalent solution sets in this context)"},
    {"2x - 4 = 0", "check_value", R"(established residual 0)"},
    {"2x - 4 = 0", "compare", R"(established)"},
    {"2x - 4 = 0", "explain", R"(established 2 \cdot x - 4 = 0)"},
    {"x - 3 = 5", "evaluate", R"(established -6)"},
    {"x - 3 = 5", "expand", R"(established x - 8)"},
    {"x - 3 = 5", "factor", R"(established \left(x - \left(8\right)\right))"},
    {"x - 3 = 5", "complete_square", R"(unavailable form_unavailable)"},
    {"x - 3 = 5", "solve", R"(established finite {8;})"},
    {"x - 3 = 5", "simplify_sides", R"(established x - 3 = 5)"},
    {"x - 3 = 5", "add_both_sides", R"(established x - 3 + 3 = 5 + 3)"},
    {"x - 3 = 5", "multiply_both_sides", R"(established \left(x - 3\right) \cdot 2 = 5 \cdot 2)"},
    {"x - 3 = 5", "check_identity", R"(refuted The proposed equivalence at 8)"},
    {"x - 3 = 5", "check_value", R"(refuted residual -6)"},
    {"x - 3 = 5", "compare", R"(error invalid_request: Comparison requires the same recorded context.)"},
    {"x - 3 = 5", "explain", R"(established x - 3 = 5)"},
    {"x^2 = 4", "evaluate", R"(established 0)"},
    {"x^2 = 4", "expand", R"(established x^{2} - 4)"},
    {"x^2 = 4", "factor", R"(established \left(x + 2\right)\left(x - \left(2\right)\right))"},
    {"x^2 = 4", "complete_square", R"(established x^{2} - 4)"},
    {"x^2 = 4", "solve", R"(established finite {-2;2;})"},
    {"x^2 = 4", "simplify_sides", R"(established x^{2} = 4)"},
    {"x^2 = 4", "add_both_sides", R"(established x^{2} + 3 = 4 + 3)"},
    {"x^2 = 4", "multiply_both_sides", R"(established x^{2} \cdot 2 = 4 \cdot 2)"},
    {"x^2 = 4", "check_identity", R"(refuted The proposed equivalence at -2)"},
    {"x^2 = 4", "check_value", R"(established residual 0)"},
    {"x^2 = 4", "compare", R"(error invalid_request: Comparison requires the same recorded context.)"},
    {"x^2 = 4", "explain", R"(established x^{2} = 4)"},
    {"x^2 - 2 = 0", "evaluate", R"(established 2)"},
    {"x^2 - 2 = 0", "expand", R"(established x^{2} - 2)"},
    {"x^2 - 2 = 0", "factor", R"(established \left(x - \left(-\frac{\sqrt{8}}{2}\right)\right)\left(x - \left(\frac{\sqrt{8}}{2}\right)\right))"},
    {"x^2 - 2 = 0", "complete_square", R"(established x^{2} - 2)"},
    {"x^2 - 2 = 0", "solve", R"(established finite {minus root of 1,0,-2;plus root of 1,0,-2;})"},
    {"x^2 - 2 = 0", "simplify_sides", R"(established x^{2} - 2 = 0)"},
    {"x^2 - 2 = 0", "add_both_sides", R"(established x^{2} - 2 + 3 = 0 + 3)"},
    {"x^2 - 2 = 0", "multiply_both_sides", R"(established \left(x^{2} - 2\right) \cdot 2 = 0 \cdot 2)"},
    {"x^2 - 2 = 0", "check_identity", R"(refuted The proposed equivalence at 2)"},
    {"x^2 - 2 = 0", "check_value", R"(refuted residual 2)"},
    {"x^2 - 2 = 0", "compare", R"(error invalid_request: Comparison requires the same recorded context.)"},
    {"x^2 - 2 = 0", "explain", R"(established x^{2} - 2 = 0)"},
    {"x^2 + 1 = 0", "evaluate", R"(established 5)"},
    {"x^2 + 1 = 0", "expand", R"(established x^{2} + 1)"},
    {"x^2 + 1 = 0", "factor", R"(unavailable form_unavailable)"},
    {"x^2 + 1 = 0", "complete_square", R"(established x^{2} + 1)"},
    {"x^2 + 1 = 0", "solve", R"(established empty {})"},
    {"x^2 + 1 = 0", "simplify_sides", R"(established x^{2} + 1 = 0)"},
    {"x^2 + 1 = 0", "add_both_sides", R"(established x^{2} + 1 + 3 = 0 + 3)"},
    {"x^2 + 1 = 0", "multiply_both_sides", R"(established \left(x^{2} + 1\right) \cdot 2 = 0 \cdot 2)"},
    {"x^2 + 1 = 0", "check_identity", R"(refuted The proposed equivalence at 2)"},
    {"x^2 + 1 = 0", "check_value", R"(refuted residual 5)"},
    {"x^2 + 1 = 0", "compare", R"(error invalid_request: Comparison requires the same recorded context.)"},
    {"x^2 + 1 = 0", "explain", R"(established x^{2} + 1 = 0)"},
    {"x^2 + 1 = 0 in C", "evaluate", R"(established 5)"},
    {"x^2 + 1 = 0 in C", "expand", R"(established x^{2} + 1)"},
    {"x^2 + 1 = 0 in C", "factor", R"(established \left(x - \left(-i\right)\right)\left(x - \left(i\right)\right))"},
    {"x^2 + 1 = 0 in C", "complete_square", R"(established x^{2} + 1)"},
    {"x^2 + 1 = 0 in C", "solve", R"(established finite {minus root of 1,0,1;plus root of 1,0,1;})"},
    {"x^2 + 1 = 0 in C", "simplify_sides", R"(established x^{2} + 1 = 0)"},
    {"x^2 + 1 = 0 in C", "add_both_sides", R"(established x^{2} + 1 + 3 = 0 + 3)"},
    {"x^2 + 1 = 0 in C", "multiply_both_sides", R"(established \left(x^{2} + 1\right) \cdot 2 = 0 \cdot 2)"},
    {"x^2 + 1 = 0 in C", "check_identity", R"(refuted The proposed equivalence at 2)"},
    {"x^2 + 1 = 0 in C", "check_value", R"(refuted residual 5)"},
    {"x^2 + 1 = 0 in C", "compare", R"(error invalid_request: Comparison requires the same recorded context.)"},
    {"x^2 + 1 = 0 in C", "explain", R"(established x^{2} + 1 = 0)"},
    {"x^2 + 6x + 5", "evaluate", R"(prerequisiteMissing needs_context)"},
    {"x^2 + 6x + 5", "expand", R"(established x^{2} + 6x + 5)"},
    {"x^2 + 6x + 5", "factor", R"(established \left(x + 5\right)\left(x + 1\right))"},
    {"x^2 + 6x + 5", "complete_square", R"(established \left(x + 3\right)^{2} - 4)"},
    {"x^2 + 6x + 5", "solve", R"(error invalid_request: Solve requires an equation.)"},
    {"x^2 + 6x + 5", "simplify_sides", R"(error invalid_request: Simplify sides requires an equation.)"},
    {"x^2 + 6x + 5", "add_both_sides", R"(unavailable invalid_request)"},
    {"x^2 + 6x + 5", "multiply_both_sides", R"(unavailable invalid_request)"},
    {"x^2 + 6x + 5", "check_identity", R"(unavailable check_unavailable check_identity)"},
    {"x^2 + 6x + 5", "check_value", R"(refuted residual 21)"},
    {"x^2 + 6x + 5", "compare", R"(error invalid_request: Comparison requires the same recorded context.)"},
    {"x^2 + 6x + 5", "explain", R"(established x^{2} + 6 \cdot x + 5)"},
    {"(x+1)^2", "evaluate", R"(established 9)"},
    {"(x+1)^2", "expand", R"(established x^{2} + 2x + 1)"},
    {"(x+1)^2", "factor", R"(established \left(x + 1\right)^{2})"},
    {"(x+1)^2", "complete_square", R"(established \left(x + 1\right)^{2})"},
    {"(x+1)^2", "solve", R"(error invalid_request: Solve requires an equation.)"},
    {"(x+1)^2", "simplify_sides", R"(error invalid_request: Simplify sides requires an equation.)"},
    {"(x+1)^2", "add_both_sides", R"(unavailable invalid_request)"},
    {"(x+1)^2", "multiply_both_sides", R"(unavailable invalid_request)"},
    {"(x+1)^2", "check_identity", R"(unavailable check_unavailable check_identity)"},
    {"(x+1)^2", "check_value", R"(refuted residual 9)"},
    {"(x+1)^2", "compare", R"(error invalid_request: Comparison requires the same recorded context.)"},
    {"(x+1)^2", "explain", R"(established \left(x + 1\right)^{2})"},
    {"1/x = 2", "evaluate", R"(unavailable variable_denominator)"},
    {"1/x = 2", "expand", R"(unavailable variable_denominator)"},
    {"1/x = 2", "factor", R"(unavailable variable_denominator)"},
    {"1/x = 2", "complete_square", R"(unavailable variable_denominator)"},
    {"1/x = 2", "solve", R"(unavailable variable_denominator)"},
    {"1/x = 2", "simplify_sides", R"(unavailable variable_denominator)"},
    {"1/x = 2", "add_both_sides", R"(unavailable variable_denominator)"},
    {"1/x = 2", "multiply_both_sides", R"(unavailable variable_denominator)"},
    {"1/x = 2", "check_identity", R"(refuted The proposed equivalence at 1/2)"},
    {"1/x = 2", "check_value", R"(unavailable variable_denominator)"},
    {"1/x = 2", "compare", R"(unavailable variable_denominator)"},
    {"1/x = 2", "explain", R"(established \frac{1}{x} = 2)"},
    {"x^2 + c*x = 0", "evaluate", R"(established 10)"},
    {"x^2 + c*x = 0", "expand", R"(established x^{2} + 3x)"},
    {"x^2 + c*x = 0", "factor", R"(established \left(x + 3\right)x)"},
    {"x^2 + c*x = 0", "complete_square", R"(established \left(x + \frac{3}{2}\right)^{2} - \frac{9}{4})"},
    {"x^2 + c*x = 0", "solve", R"(established finite {-3;0;})"},
    {"x^2 + c*x = 0", "simplify_sides", R"(established x^{2} + 3x = 0)"},
    {"x^2 + c*x = 0", "add_both_sides", R"(established x^{2} + c \cdot x + 3 = 0 + 3)"},
    {"x^2 + c*x = 0", "multiply_both_sides", R"(established \left(x^{2} + c \cdot x\right) \cdot 2 = 0 \cdot 2)"},
    {"x^2 + c*x = 0", "check_identity", R"(refuted The proposed equivalence at -3)"},
    {"x^2 + c*x = 0", "check_value", R"(refuted residual 10)"},
    {"x^2 + c*x = 0", "compare", R"(error invalid_request: Comparison requires the same recorded context.)"},
    {"x^2 + c*x = 0", "explain", R"(established x^{2} + c \cdot x = 0)"},
    {"x^2 - 5x + 6 = 0", "evaluate", R"(established 0)"},
    {"x^2 - 5x + 6 = 0", "expand", R"(established x^{2} - 5x + 6)"},
    {"x^2 - 5x + 6 = 0", "factor", R"(established \left(x - \left(2\right)\right)\left(x - \left(3\right)\right))"},
    {"x^2 - 5x + 6 = 0", "complete_square", R"(established \left(x - \frac{5}{2}\right)^{2} - \frac{1}{4})"},
    {"x^2 - 5x + 6 = 0", "solve", R"(established finite {2;3;})"},
    {"x^2 - 5x + 6 = 0", "simplify_sides", R"(established x^{2} - 5x + 6 = 0)"},
    {"x^2 - 5x + 6 = 0", "add_both_sides", R"(established x^{2} - 5 \cdot x + 6 + 3 = 0 + 3)"},
    {"x^2 - 5x + 6 = 0", "multiply_both_sides", R"(established \left(x^{2} - 5 \cdot x + 6\right) \cdot 2 = 0 \cdot 2)"},
    {"x^2 - 5x + 6 = 0", "check_identity", R"(refuted The proposed equivalence at 3)"},
    {"x^2 - 5x + 6 = 0", "check_value", R"(established residual 0)"},
    {"x^2 - 5x + 6 = 0", "compare", R"(error invalid_request: Comparison requires the same recorded context.)"},
    {"x^2 - 5x + 6 = 0", "explain", R"(established x^{2} - 5 \cdot x + 6 = 0)"},
    {"(x - 1)/2 = 3", "evaluate", R"(established -5/2)"},
    {"(x - 1)/2 = 3", "expand", R"(established \frac{1}{2}x - \frac{7}{2})"},
    {"(x - 1)/2 = 3", "factor", R"(established \frac{1}{2}\left(x - \left(7\right)\right))"},
    {"(x - 1)/2 = 3", "complete_square", R"(unavailable form_unavailable)"},
    {"(x - 1)/2 = 3", "solve", R"(established finite {7;})"},
    {"(x - 1)/2 = 3", "simplify_sides", R"(established \frac{1}{2}x - \frac{1}{2} = 3)"},
    {"(x - 1)/2 = 3", "add_both_sides", R"(established \frac{x - 1}{2} + 3 = 3 + 3)"},
    {"(x - 1)/2 = 3", "multiply_both_sides", R"(established \frac{x - 1}{2} \cdot 2 = 3 \cdot 2)"},
    {"(x - 1)/2 = 3", "check_identity", R"(refuted The proposed equivalence at 7)"},
    {"(x - 1)/2 = 3", "check_value", R"(refuted residual -5/2)"},
    {"(x - 1)/2 = 3", "compare", R"(error invalid_request: Comparison requires the same recorded context.)"},
    {"(x - 1)/2 = 3", "explain", R"(established \frac{x - 1}{2} = 3)"},
    {"3x + 1 > 4", "evaluate", R"(unavailable relation_unavailable)"},
    {"3x + 1 > 4", "expand", R"(unavailable relation_unavailable)"},
    {"3x + 1 > 4", "factor", R"(unavailable relation_unavailable)"},
    {"3x + 1 > 4", "complete_square", R"(unavailable relation_unavailable)"},
    {"3x + 1 > 4", "solve", R"(unavailable relation_unavailable)"},
    {"3x + 1 > 4", "simplify_sides", R"(unavailable relation_unavailable)"},
    {"3x + 1 > 4", "add_both_sides", R"(unavailable relation_unavailable)"},
    {"3x + 1 > 4", "multiply_both_sides", R"(unavailable relation_unavailable)"},
    {"3x + 1 > 4", "check_identity", R"(unavailable relation_unavailable check_identity)"},
    {"3x + 1 > 4", "check_value", R"(unavailable relation_unavailable)"},
    {"3x + 1 > 4", "compare", R"(unavailable relation_unavailable)"},
    {"3x + 1 > 4", "explain", R"(established 3 \cdot x + 1 > 4)"},
};

// Puts all the lines into one document, then runs each table row against it and compares the
// one-line summaries. The rows and the list of lines are joined by name, so a line added to one
// has to be added to the other as well.
TEST(ScalarOperations, EveryCatalogueOperationOnSchoolItems) {
  // Two entries differ from the rest by more than their text. The complex one has the same text as
  // its real neighbour, but factors into two terms with i where the real one is unavailable. The
  // one with c given as 3 shows where the value is put in: "expand" answers with 3x, while
  // "add_both_sides" keeps the letter c.
  const std::vector<std::pair<std::string, Line>> lines = {
      {"2x - 4 = 0", {.text = "2x - 4 = 0"}},
      {"x - 3 = 5", {.text = "x - 3 = 5"}},
      {"x^2 = 4", {.text = "x^2 = 4"}},
      {"x^2 - 2 = 0", {.text = "x^2 - 2 = 0"}},
      {"x^2 + 1 = 0", {.text = "x^2 + 1 = 0"}},
      {"x^2 + 1 = 0 in C", {.text = "x^2 + 1 = 0", .domain = Domain::Complex}},
      {"x^2 + 6x + 5", {.text = "x^2 + 6x + 5"}},
      {"(x+1)^2", {.text = "(x+1)^2"}},
      {"1/x = 2", {.text = "1/x = 2"}},
      {"x^2 + c*x = 0", {.text = "x^2 + c*x = 0", .given = {{"c", rational("3")}}}},
      {"x^2 - 5x + 6 = 0", {.text = "x^2 - 5x + 6 = 0"}},
      {"(x - 1)/2 = 3", {.text = "(x - 1)/2 = 3"}},
      {"3x + 1 > 4", {.text = "3x + 1 > 4"}},
  };
  // The items share a document so that "compare" can find the other item by its reference. They do
  // not share a context, hence the refusals in the "compare" rows of the other equations.
  Document document;
  std::map<std::string, json::Value> items;
  // The binding copies each entry, so setting the argument leaves the constant list as it was.
  for (auto [name, line] : lines) {
    // The line left without an argument shows the difference between two operations: "evaluate"
    // answers needs_context, while "check_value" brings its own number and still works, with 4 +
    // 12 + 5 = 21 as the residual at 2.
    if (name != "x^2 + 6x + 5") line.argument = rational("2");
    items[name] = document.add(line);
  }
  // Built after the items, because the "compare" entry holds a reference to one of them. The term
  // is text still to be parsed, whereas the factor and the candidate are ready rationals.
  // Operations missing from this map take no arguments.
  const std::map<std::string, json::Value> arguments = {
      {"add_both_sides", {{"term", "3"}}},
      {"multiply_both_sides", {{"value", rational("2")}}},
      {"check_identity", {{"conclusion", "x = 2"}}},
      {"check_value", {{"value", rational("2")}}},
      {"compare", {{"otherItem", items.at("2x - 4 = 0")}}},
  };
  std::map<std::string, int> operations_per_line;
  // For an equation, the value and the residual are the left side minus the right. "x - 3 = 5" at
  // 2 gives (2 - 3) - 5 = -6 in both "evaluate" and "check_value", and by the same rule "expand"
  // gives x - 8. A zero residual makes "check_value" established, any other one in the table makes
  // it refuted.
  for (const Row& row : kRows) {
    const auto given = arguments.find(row.operation);
    const json::Value args = given == arguments.end() ? json::Value::object() : given->second;
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports every row
    // that differs. The lookup with at() throws for a row whose line name has no item, instead of
    // quietly creating an empty one.
    EXPECT_EQ(summary(row.operation, document.run(items.at(row.line), row.operation, args)), row.expected)
        << row.line << " / " << row.operation;
    ++operations_per_line[row.line];
  }
  // Guards against rows dropped from the table, since a missing row would otherwise go unnoticed.
  // The subscript yields 0 for a line that has no rows at all, so that case fails too. A new
  // operation in the table needs a row for each line and a new number here.
  for (const auto& [name, line] : lines) EXPECT_EQ(operations_per_line[name], 12) << name;
}

// Pins the complete serialized answer of one operation, where the table looks only at selected
// members, and then the members particular to "factor" and "check_value".
TEST(ScalarOperations, AnswersCarryTheRunnersMembers) {
  Document document;
  const json::Value item = document.add({.text = "x^2 = 4"});
  const app::Result<json::Value> solved = document.run(item, "solve");
  ASSERT_TRUE(solved) << text(solved);
  // Comparing the written text means that an added, renamed or missing member fails the test, and
  // so does a change of type: versions are written as numbers, while numerators and denominators
  // are text. The item is the first in a fresh document, which gives i1, v1 and c1. The side
  // checks put each root back into the equation as given: both -2 and 2 make the two sides 4.
  EXPECT_EQ(json::write(*solved),
            R"({"checkerVersion":1,"claim":"Complete solution set","contextVersionId":"c1","inputs":[{"itemId":"i1","versionId":"v1"}],)"
            R"("method":"exactArithmetic","operation":{"id":"solve","version":1},)"
            R"("originalSideChecks":["x = -2: both original sides = 4","x = 2: both original sides = 4"],"outcome":"established",)"
            R"("prerequisites":[],"profile":{"id":"scalar-algebra-v1","version":1},"result":{"domain":"real","kind":"solutions","set":"finite",)"
            R"("targetSymbolId":"s1:x","values":[{"exact":{"kind":"rational","value":{"denominator":"1","numerator":"-2"}},"multiplicity":1},)"
            R"({"exact":{"kind":"rational","value":{"denominator":"1","numerator":"2"}},"multiplicity":1}]}})");

  // The expanded text is what is read; the factored text is what is shown.
  const app::Result<json::Value> factored = document.run(item, "factor");
  ASSERT_TRUE(factored) << text(factored);
  const json::Value& value = factored->at("result");
  EXPECT_EQ(value.at("form"), "factor");
  // Built apart from the operation, with the same scope "s1" as the item. The scope is part of the
  // symbol's id, "s1:x", so another scope would make the meanings differ even though the
  // polynomial is the same.
  const app::Result<json::Value> expanded = expression_result("s1", "x^{2} - 4", "x^{2} - 4");
  ASSERT_TRUE(expanded) << text(expanded);
  EXPECT_TRUE(json::equal(value.at("meaning"), expanded->at("meaning")));

  // "check_value" sets its members directly: the same claim refuted.
  const app::Result<json::Value> wrong = document.run(item, "check_value", {{"value", rational("3")}});
  ASSERT_TRUE(wrong) << text(wrong);
  // The claim's wording does not change with the outcome, so a reader of the answer must look at
  // the outcome to learn whether it holds.
  EXPECT_EQ(wrong->at("claim"), "The candidate satisfies the equation or is a zero of the expression");
  // At 3 the left side is 9 and the right side is 4, which leaves a residual of 9 - 4 = 5. Both
  // sides are reported separately, not just their difference.
  EXPECT_EQ(json::write(wrong->at("result")),
            R"({"argument":{"denominator":"1","numerator":"3"},"left":{"denominator":"1","numerator":"9"},)"
            R"("residual":{"denominator":"1","numerator":"5"},"right":{"denominator":"1","numerator":"4"},"targetSymbolId":"s1:x"})");
}

// Hands hand-made requests to the entry point, including ones with missing or mistyped members,
// and then looks at what happens when a step check or the item's context is absent.
TEST(ScalarOperations, RefusesRequestsItCannotRun) {
  Document document;
  const json::Value item = document.add({.text = "x^2 = 4"});
  const json::Value inequality = document.add({.text = "x + 1 < 4"});
  struct Case {
    const char* name;
    json::Value request;
    std::string expected;
  };
  auto with_operation = [&](json::Value operation) {
    return json::Value{{"item", item}, {"operation", std::move(operation)}};
  };
  // The version has to be the integer 1: neither 1.0 nor "1" is accepted, and the id is matched
  // with its case. The stale item and the foreign context are reported although those requests
  // name no operation, so the item and its context are checked before the operation. A missing
  // operation and an operation without an id give the same message.
  const Case cases[] = {
      {"version 2 of a step check", with_operation({{"id", "find_slip"}, {"version", 2}}),
       "invalid_request: Choose a registered mathematical operation and version."},
      {"version 1.0", with_operation({{"id", "solve"}, {"version", 1.0}}),
       "invalid_request: Choose a registered mathematical operation and version."},
      {"version as text", with_operation({{"id", "solve"}, {"version", "1"}}),
       "invalid_request: Choose a registered mathematical operation and version."},
      {"unknown id", with_operation({{"id", "Solve"}, {"version", 1}}),
       "invalid_request: Choose a registered mathematical operation and version."},
      {"no operation", json::Value{{"item", item}}, "invalid_request: Missing id."},
      {"no id", with_operation({{"version", 1}}), "invalid_request: Missing id."},
      {"older version", json::Value{{"item", {{"itemId", "i1"}, {"versionId", "v0"}}}},
       "stale_item: This item version is absent from the selected document."},
      {"another context", json::Value{{"contextVersionId", "c2"}, {"item", item}},
       "stale_context: Use this item's recorded context."},
      {"solve on an inequality",
       json::Value{{"item", inequality}, {"operation", {{"id", "solve"}, {"version", 1}}}},
       "ok"},
  };
  // "ok" means only that the request was accepted. Solving an inequality is such a case: the
  // request is well formed, and the table shows the same kind of item answering with the outcome
  // "unavailable".
  for (const Case& c : cases) {
    const app::Result<json::Value> answer = asked(document.snapshot, c.request, notation::Notation::of());
    EXPECT_EQ(answer ? std::string("ok") : answer.error().code + ": " + answer.error().message, c.expected) << c.name;
  }

  // A step check that is not wired answers as an operation that cannot be
  // carried out here.
  {
    // The replacement lasts as long as this object, so it needs a name and the enclosing braces.
    // The loop after the block depends on the usual step checks being back in place.
    const step_checks::Override none({});
    const app::Result<json::Value> slip = document.run(item, "find_slip", {{"conclusion", "x = 2"}});
    // The missing step check still yields a successful Result. The caller learns of it from the
    // outcome and the diagnostic, not from an error.
    ASSERT_TRUE(slip) << text(slip);
    EXPECT_EQ(slip->at("outcome"), "unavailable");
    EXPECT_EQ(slip->at("diagnostic").at("code"), "operation_unavailable");
    for (const char* id : {"name_step", "small_steps"}) {
      const app::Result<json::Value> step = document.run(item, id, {{"conclusion", "x = 2"}});
      ASSERT_TRUE(step) << text(step);
      EXPECT_EQ(step->at("diagnostic").at("code"), "operation_unavailable") << id;
    }
  }
  // Wired, each is carried out.
  for (const char* id : {"find_slip", "name_step", "small_steps"}) {
    const app::Result<json::Value> step = document.run(item, id, {{"conclusion", "x = 2"}});
    ASSERT_TRUE(step) << id << ": " << text(step);
    // Only the fact that the check ran is fixed here; whether it establishes or refutes the step
    // is left open.
    EXPECT_NE(step->at("outcome"), "unavailable") << id << ": " << text(step);
  }

  // An item without context fails before the operation is looked at.
  document.snapshot.contexts.clear();
  // The item itself is still in the snapshot, yet the request now fails as an error and not as an
  // "unavailable" outcome. This comes last in the test because the contexts stay cleared, and the
  // requests above need them.
  const app::Result<json::Value> lost = document.run(item, "solve");
  ASSERT_FALSE(lost);
  EXPECT_EQ(lost.error().message, "The mathematical context is unavailable.");
}

TEST(ScalarOperations, ExplainAndCompare) {
  Document document;
  // The scope is given explicitly so that the twin below can be interpreted in the same one and
  // its x becomes the same symbol.
  const json::Value first = document.add({.text = "x^2 - 1 = 0", .scope = "s"});
  // A second item in the same context, and one in a context of its own.
  Item twin = document.snapshot.items.front();
  // The twin starts as a copy of the first item and so keeps its context. It needs ids of its own
  // to be found by reference, and a meaning read from another way of writing the same equation.
  twin.id = "v-twin";
  twin.item_id = "i-twin";
  twin.meaning = scalar_meaning(*scalar::interpret("(x - 1)(x + 1) = 0", "s"));
  document.snapshot.items.push_back(twin);
  const json::Value other = document.add({.text = "x = 1"});

  // (x - 1)(x + 1) multiplies out to x^2 - 1, so the two items must come out with equal
  // coefficients although their texts differ.
  const app::Result<json::Value> compared =
      document.run(first, "compare", {{"otherItem", {{"itemId", "i-twin"}, {"versionId", "v-twin"}}}});
  ASSERT_TRUE(compared) << text(compared);
  EXPECT_EQ(compared->at("claim"), "Comparison in the same context");
  EXPECT_TRUE(json::equal(compared->at("result").at("first").at("result").at("coefficients"),
                          compared->at("result").at("second").at("result").at("coefficients")));
  // This item was added by the document in the ordinary way and has its own context, so the
  // comparison is refused as a request. A reference that matches no item, as in the next call, is
  // reported as stale_item instead.
  const app::Result<json::Value> apart = document.run(first, "compare", {{"otherItem", other}});
  ASSERT_FALSE(apart);
  EXPECT_EQ(apart.error().message, "Comparison requires the same recorded context.");
  const app::Result<json::Value> missing =
      document.run(first, "compare", {{"otherItem", {{"itemId", "i9"}, {"versionId", "v9"}}}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "stale_item");

  // "explain" makes no calculation: an item the engine refuses is explained.
  const json::Value cubic = document.add({.text = "x^3 = 8"});
  const app::Result<json::Value> explained = document.run(cubic, "explain");
  ASSERT_TRUE(explained) << text(explained);
  EXPECT_EQ(explained->at("outcome"), "established");
  EXPECT_EQ(explained->at("result").at("notation"), "x^{3} = 8");
  EXPECT_EQ(explained->at("result").at("item").at("itemId"), cubic.at("itemId"));
  // The counterpart to "explain": the same cubic gets a diagnostic as soon as an operation has to
  // calculate with it.
  const app::Result<json::Value> uncalculated = document.run(cubic, "expand");
  ASSERT_TRUE(uncalculated) << text(uncalculated);
  EXPECT_EQ(uncalculated->at("diagnostic").at("code"), "degree_unavailable");
  // Without a meaning "explain" fails with the item's own error.
  document.snapshot.items.edit().back().meaning.reset();
  // The item whose meaning was just removed is the cubic because it was the last one added. An
  // item added in between would lose its meaning in the cubic's place, and this request would then
  // succeed.
  const app::Result<json::Value> meaningless = document.run(cubic, "explain");
  ASSERT_FALSE(meaningless);
  EXPECT_EQ(meaningless.error().code, "interpretation_needed");
}

// Checks the moves that apply one operation to both sides: first the exact shape of the new
// equation, then the operands and lines that are refused.
TEST(ScalarOperations, BothSidesMoves) {
  Document document;
  const json::Value item = document.add({.text = "x = 1"});
  const app::Result<json::Value> added = document.run(item, "add_both_sides", {{"term", "2"}});
  ASSERT_TRUE(added) << text(added);
  EXPECT_EQ(added->at("claim"), "Equivalent equation after applying the same operation to both sides");
  // The old side first, the operand second, nothing simplified.
  EXPECT_EQ(json::write(added->at("result").at("payload")),
            R"({"kind":"relation","left":{"kind":"add","terms":[{"id":"s1:x","kind":"symbol"},)"
            R"({"kind":"rational","value":{"denominator":"1","numerator":"2"}}]},"operator":"eq",)"
            R"("right":{"kind":"add","terms":[{"kind":"rational","value":{"denominator":"1","numerator":"1"}},)"
            R"({"kind":"rational","value":{"denominator":"1","numerator":"2"}}]}})");
  EXPECT_EQ(added->at("result").at("notation"), "x + 2 = 1 + 2");

  struct Case {
    const char* name;
    const char* line;
    const char* operation;
    json::Value arguments;
    const char* code;
    const char* message;
  };
  // Multiplying x = 1 by 0 would give 0 = 0, which holds for every x, so zero is refused, and 0/5
  // counts as zero. The inequality and the bare expression also carry an unacceptable operand, yet
  // the message is about the missing equation: that test comes first. Adding x^2 to both sides
  // keeps the solutions, so a term may contain the target.
  const Case cases[] = {
      {"zero factor", "x = 1", "multiply_both_sides", {{"value", rational("0", "5")}}, "prerequisite_missing",
       "Multiplying both sides as an equivalence requires a nonzero value."},
      {"no denominator", "x = 1", "multiply_both_sides", {{"value", {{"numerator", "3"}}}}, "invalid_data",
       "The notebook command or stored record is invalid."},
      {"an equation as term", "x = 1", "add_both_sides", {{"term", "x = 1"}}, "invalid_request",
       "Choose an expression to add to both sides."},
      {"no term", "x = 1", "add_both_sides", json::Value::object(), "invalid_request", "Missing term."},
      {"an inequality, before the term", "x > 1", "add_both_sides", {{"term", "x = 1"}}, "invalid_request",
       "This operation requires an equation."},
      {"an expression", "x + 1", "multiply_both_sides", {{"value", rational("0")}}, "invalid_request",
       "This operation requires an equation."},
      {"a term with the target squared", "x = 1", "add_both_sides", {{"term", "x^2"}}, "ok", ""},
  };
  for (const Case& c : cases) {
    // A document of its own for each case makes the line under test the first item and its context
    // the first context, which the direct call to transform below relies on.
    Document own;
    const json::Value line = own.add({.text = c.line});
    // The inequality's own calculation fails; the move is asked of transform
    // directly, as the statement check does.
    const Item& premise = own.snapshot.items.front();
    scalar::Budget work;
    // Stays default-constructed: the refusals expected from the direct call are reached without a
    // calculated result.
    scalar::ScalarResult calculated;
    // The view compares characters. With two plain char pointers, == would compare addresses.
    if (std::string_view(c.line) == "x = 1") {
      const app::Result<json::Value> run = own.run(line, c.operation, c.arguments);
      ASSERT_TRUE(run) << text(run);
      // The accepted case ends here, since it has no diagnostic to look up in the checks that
      // follow.
      if (std::string_view(c.code) == "ok") {
        EXPECT_EQ(run->at("outcome"), "established") << c.name;
        continue;
      }
      EXPECT_EQ(run->at("outcome"), "unavailable") << c.name;
      // When the move is asked for as an operation, its error is carried in the diagnostic of an
      // "unavailable" answer, with code and message unchanged.
      EXPECT_EQ(run->at("diagnostic").at("code"), c.code) << c.name;
      EXPECT_EQ(run->at("diagnostic").at("message"), c.message) << c.name;
      continue;
    }
    // Called directly, the move returns its error as it is, without the surrounding answer. Run as
    // an operation, the inequality would stop earlier with relation_unavailable, as the table
    // shows, and the move's own message would never appear.
    const app::Result<json::Value> moved =
        transform(premise, own.snapshot.contexts.front(), calculated, c.operation, c.arguments, work);
    ASSERT_FALSE(moved) << c.name;
    EXPECT_EQ(moved.error().code, c.code) << c.name;
    EXPECT_EQ(moved.error().message, c.message) << c.name;
  }
}

// Checks the rewriting of notation first on a hand-built value and then through a complete
// request.
TEST(ScalarOperations, WrittenInTheNotebooksNotation) {
  // Covers the places a notation can occur: at the top, in nested objects and inside a list. It
  // also has a "notation" that is a number and a "text" member holding the same characters as a
  // notation.
  json::Value answer = {{"notation", "\\operatorname{sen}(x) = 0{,}5"},
                        {"result", {{"first", {{"notation", "0{,}5"}}}, {"second", {{"notation", 3}}}}},
                        {"text", "0{,}5"},
                        {"list", {{{"notation", "1{,}5"}}}}};
  // Rewrites the value in place: the function name "sen" becomes \sin and the decimal mark "{,}"
  // becomes a point, so 0{,}5 reads 0.5.
  written_in(answer, *notation::Notation::row("en"));
  EXPECT_EQ(answer.at("notation"), "\\sin(x) = 0.5");
  EXPECT_EQ(answer.at("result").at("first").at("notation"), "0.5");
  // Selection is by member name and type together: a "notation" that is not text is left alone,
  // and so is text under another name, as the next line shows.
  EXPECT_EQ(answer.at("result").at("second").at("notation"), 3);
  EXPECT_EQ(answer.at("text"), "0{,}5");
  EXPECT_EQ(answer.at("list").at(0).at("notation"), "1.5");

  // `operation` rewrites the whole answer in the snapshot's row.
  Document document;
  document.snapshot.notation = "en";
  const json::Value item = document.add({.text = "x = 1/2 + 1"});
  // This call takes the notation from the snapshot, so the field has to be set before the request
  // is made. The calls to asked above pass a notation as an argument instead.
  const app::Result<json::Value> simplified =
      operation(document.snapshot, Document::request(item, "simplify_sides"));
  ASSERT_TRUE(simplified) << text(simplified);
  const std::string shown = simplified->at("result").at("notation");
  EXPECT_EQ(shown.find("{,}"), std::string::npos) << shown;
}

}  // namespace
}  // namespace lumaro::foundation::operations::testing
