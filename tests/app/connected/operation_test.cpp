/*
 * Runs connected operations from request to envelope and compares the answers in a short text
 * form. A request names a group version, an item or a system, an operation and its arguments; run
 * passes it on with a fresh budget, and summary reduces what comes back to one line. Problems with
 * the request itself fail the call, while problems met during the work come back inside an
 * envelope with an outcome and a diagnostic. The table covers the operations with a good and a
 * refused request, and the later tests cover the checks, the envelope, the size limit and
 * rechecking saved results.
 */
#include "app/foundation/connected/operations/operation.hpp"

#include <functional>
#include <stdexcept>
#include <iostream>

#include <gtest/gtest.h>

#include "app/foundation/connected/operations/body.hpp"
#include "core/interpret/statement.hpp"
#include "tests/app/connected/fixture.hpp"

namespace lumaro::foundation::connected::operations {
namespace {

using namespace connected::testing;

const json::Value kScope = json::Value{{"scopeId", "g"}, {"versionId", "gv"}};

// A group where a := 2 and the other lines use a, x, y and b freely.
struct Lines {
  Group group;
  // The references the rows ask about. The line that defines a has none here, because it enters
  // the answers through its binding rather than as a requested item.
  ItemRef square, line, inequality, quotient, linear, sum, difference, nonlinear;

  static M read(const std::string& item, const std::string& text) {
    core::Result<M> meaning = algebra::parse(text, "g", item + ":bound", false);
    // An ASSERT works just in functions that return void, so a line that does not parse throws
    // instead, and the test fails with the parser's message.
    if (!meaning) throw std::runtime_error(meaning.error().message);
    return *meaning;
  }
  ItemRef line_of(const std::string& item, const std::string& text) { return group.line(item, read(item, text)); }

  Lines() {
    line_of("a", "a := 2");
    // Needed for the definition to reach the other lines: the operations take a as 2 through this
    // binding.
    group.bind("a", "a");
    group.context().symbols = {{"g:a", "a", "scalar"}, {"g:b", "b", "scalar"}, {"g:x", "x", "scalar"},
                               {"g:y", "y", "scalar"}};
    // With a = 2 this is (x + 2)^2. It gives 9 at x = 1, expands to x^2 + 4x + 4, and factors back
    // to the square.
    square = line_of("sq", "(x + a)^2");
    // Becomes x^2 - 4 = 0, so solving for x gives -2 and 2.
    line = line_of("eq", "x^2 - a^2 = 0");
    // Becomes x - 2 > 0, which holds on the open interval from 2 to infinity. Being of degree one,
    // it also serves as the refused input for completing the square.
    inequality = line_of("gt", "x - a > 0");
    // Has no value at x = 2, where the denominator is zero. It is also the line that is not a
    // polynomial, which factor refuses.
    quotient = line_of("q", "1/(x - a)");
    // Becomes b*x + 2 = 0 with b left open, so the answer splits into cases: x = -2/b when b is
    // not zero, and a separate case for b = 0, where 2 = 0 would have to hold.
    linear = line_of("lin", "b*x + a = 0");
    sum = line_of("s1", "x + y = 3");
    // Becomes x - y = 2. Together with x + y = 3 this gives 2x = 5, so x = 5/2 and y = 1/2.
    difference = line_of("s2", "x - y = a");
    // The product of two unknowns is not affine, so a system containing this line is refused.
    nonlinear = line_of("s3", "x*y = 1");
  }

  void system(const std::string& id, std::vector<ItemRef> equations) {
    System system;
    // on_system derives the version in the same way, id plus v, so the two must change together.
    system.id = id + "v";
    system.system_id = id;
    system.scope = ScopeRef{"g", "gv"};
    system.equations = std::move(equations);
    // The order of the unknowns fits the order of the answer: 5/2 for x comes before 1/2 for y.
    system.unknowns = {"g:x", "g:y"};
    group.snapshot.connected.systems.push_back(std::move(system));
  }
  void assume(const std::string& item, const std::string& text) {
    // The assumption also becomes an ordinary member line of the group; the context just refers to
    // it. It therefore changes the member list as well.
    group.context().assumptions.push_back(line_of(item, text));
  }
};

// Builds a well-formed request by default. Tests of bad requests start from this and spoil one
// member.
json::Value request(const ItemRef& item, const std::string& operation, json::Value arguments = json::Value::object()) {
  return json::Value{{"scope", kScope},
                     {"item", json::to_value(item)},
                     {"operation", {{"id", operation}, {"version", 1}}},
                     {"arguments", std::move(arguments)}};
}

// Sets system and leaves item out, so the operation has nothing but the system to work on.
json::Value on_system(const std::string& system, const std::string& operation, json::Value arguments = json::Value::object()) {
  return json::Value{{"scope", kScope},
                     {"system", {{"systemId", system}, {"versionId", system + "v"}}},
                     {"operation", {{"id", operation}, {"version", 1}}},
                     {"arguments", std::move(arguments)}};
}

json::Value run(const Snapshot& snapshot, const json::Value& payload) {
  // A new budget for each run, so the work spent on one request does not count against the next.
  algebra::Budget budget = algebra::Budget::default_();
  app::Result<json::Value> envelope = operation(snapshot, payload, budget);
  // Wraps a failed call in an object with the single member failure, which summary looks for
  // first. That keeps a refused call apart from an envelope whose outcome is unavailable.
  if (!envelope) return json::Value{{"failure", envelope.error().code + ": " + envelope.error().message}};
  return *envelope;
}

// A short exact picture of what an envelope answered: the outcome, then the
// diagnostic or the answer the result holds (whether it is equal, the
// solutions, each case with its conditions, or the notation).
std::string summary(const json::Value& envelope) {
  if (envelope.contains("failure")) return envelope["failure"].get<std::string>();
  const std::string outcome = envelope["outcome"].get<std::string>();
  // Read before the result, because an envelope with a diagnostic can carry a null result.
  if (!envelope["diagnostic"].is_null())
    return outcome + " " + envelope["diagnostic"]["code"].get<std::string>() + ": " +
           envelope["diagnostic"]["message"].get<std::string>();
  const json::Value& result = envelope["result"];
  // Strings are shown without their quotes and other values as JSON text, so notations read
  // plainly in the expected strings.
  auto text = [](const json::Value& value) { return value.is_string() ? value.get<std::string>() : json::write(value); };
  if (result.contains("equal")) return outcome + " equal=" + json::write(result["equal"]);
  std::string out = outcome;
  if (result.value("kind", "") == "solutions") {
    for (const json::Value& value : result["values"]) out += " " + text(value["notation"]);
    return out;
  }
  // The solution of a system is shown as fractions: 5/2 and 1/2 print as "5/2 1/2".
  if (result.value("kind", "") == "systemSolutions") {
    for (const json::Value& value : result["origin"])
      out += " " + text(value["numerator"]) + "/" + text(value["denominator"]);
    return out;
  }
  // Each case prints as its conditions, each closed by a semicolon, followed by its result. A
  // result without a notation shows its kind instead, as in "[b = 0; 2 \ne 0; solutions]".
  if (result.contains("cases")) {
    for (const json::Value& one : result["cases"]) {
      out += " [";
      for (const json::Value& condition : one["conditions"]) out += text(condition["notation"]) + "; ";
      out += text(one["result"].value("notation", one["result"].value("kind", ""))) + "]";
    }
    return out;
  }
  return outcome + " " + text(result["notation"]);
}

struct Row {
  const char* name;
  // A function rather than a finished payload, because a row may first change the group: add a
  // system or an assumption, or switch the domain to complex.
  std::function<json::Value(Lines&)> payload;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in its output
// instead of the raw bytes of the struct.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class ConnectedBodies : public ::testing::TestWithParam<Row> {};

TEST_P(ConnectedBodies, Answers) {
  Lines lines;
  // Built before the run, since calling it may change the group whose snapshot is passed on the
  // next line.
  const json::Value payload = GetParam().payload(lines);
  const json::Value envelope = run(lines.group.snapshot, payload);
  // Prints the whole envelope when the check fails, because the summary leaves most of it out.
  EXPECT_EQ(summary(envelope), GetParam().expected) << json::write(envelope);
}

// The target is the bare name x, while symbols and unknowns are recorded as g:x. The rows that
// solve and factor rely on the bare name being accepted.
const json::Value kX{{"targetSymbolId", "x"}};

// clang-format off
const Row kRows[] = {
  {"resolve", [](Lines& l) { return request(l.line, "resolve"); }, R"(established x^{2} - 4 = 0)"},
  {"resolve_complex_order", [](Lines& l) { l.group.context().domain = Domain::Complex; return request(l.inequality, "resolve"); },
   "unavailable invalid_request: Order relations require real numbers."},
  {"evaluate", [](Lines& l) { return request(l.square, "evaluate", {{"targetSymbolId", "x"}, {"value", rational(1)}}); }, "established 9"},
  {"evaluate_undefined", [](Lines& l) { return request(l.quotient, "evaluate", {{"targetSymbolId", "x"}, {"value", rational(2)}}); },
   "unavailable undefined_expression: An original denominator or nonpositive power is undefined."},
  {"evaluate_no_target", [](Lines& l) { return request(l.square, "evaluate", {{"value", rational(1)}}); },
   "needsContext needs_context: Choose the target symbol for this operation."},
  {"expand", [](Lines& l) { return request(l.square, "expand"); }, R"(established x^{2} + 4 \cdot x + 4)"},
  {"expand_false_assumption", [](Lines& l) { l.assume("z", "a = 3"); return request(l.square, "expand"); },
   "unavailable inconsistent_context: These values make an explicit assumption false."},
  {"simplify", [](Lines& l) { return request(l.quotient, "simplify"); }, R"(established \frac{1}{x - 2})"},
  {"simplify_order_assumption", [](Lines& l) { l.assume("z", "x > 0"); return request(l.quotient, "simplify"); },
   "unavailable constraint_unavailable: This operation needs an evaluated assumption or a polynomial nonzero condition."},
  {"check_identity", [](Lines& l) { return request(l.square, "check_identity", {{"conclusion", "x^2 + 4x + 4"}}); }, "established equal=true"},
  {"check_identity_refuted", [](Lines& l) { return request(l.square, "check_identity", {{"conclusion", "x^2 + 4"}}); }, "refuted equal=false"},
  {"check_identity_relation", [](Lines& l) { return request(l.line, "check_identity", {{"conclusion", "x^2"}}); },
   "unavailable invalid_request: Compare equation solution sets by saving a solve result."},
  {"solve", [](Lines& l) { return request(l.line, "solve", kX); }, "established -2 2"},
  {"solve_expression", [](Lines& l) { return request(l.square, "solve", kX); },
   "unavailable invalid_request: Select an equation or inequality."},
  {"solve_symbolic_linear", [](Lines& l) { return request(l.linear, "solve_symbolic_linear", kX); }, R"(established [b \ne 0; x = \frac{-2}{b}] [b = 0; 2 \ne 0; solutions])"},
  {"solve_symbolic_linear_order", [](Lines& l) { return request(l.inequality, "solve_symbolic_linear", kX); },
   "unavailable invalid_request: Select a polynomial equation."},
  {"solve_system", [](Lines& l) { l.system("s", {l.sum, l.difference}); return on_system("s", "solve_system"); }, "established 5/2 1/2"},
  {"solve_system_nonlinear", [](Lines& l) { l.system("s", {l.sum, l.nonlinear}); return on_system("s", "solve_system"); }, "unavailable linear_system_required: Every selected equation must be affine in the unknowns."},
  {"solve_inequality", [](Lines& l) { return request(l.inequality, "solve_inequality", kX); }, R"(established (2, \infty))"},
  {"solve_inequality_complex", [](Lines& l) { l.group.context().domain = Domain::Complex; return request(l.line, "solve_inequality", kX); },
   "unavailable invalid_request: Order relations require real numbers."},
  {"factor", [](Lines& l) { return request(l.square, "factor", kX); }, R"(established \left(x + 2\right)^{2})"},
  {"factor_fraction", [](Lines& l) { return request(l.quotient, "factor", kX); },
   "unavailable invalid_request: This form requires a polynomial."},
  {"complete_square", [](Lines& l) { return request(l.square, "complete_square", kX); }, R"(established \left(x + 2\right)^{2})"},
  {"complete_square_linear", [](Lines& l) { return request(l.inequality, "complete_square", kX); }, "unavailable invalid_request: Completing the square requires a quadratic."},
  {"add_both_sides", [](Lines& l) { return request(l.line, "add_both_sides", {{"term", "4"}}); }, R"(established [x^{2} - 2^{2} + 4 = 0 + 4])"},
  {"add_both_sides_no_term", [](Lines& l) { return request(l.line, "add_both_sides"); },
   "unavailable invalid_request: Supply an expression for the transformation."},
  {"multiply_both_sides", [](Lines& l) { return request(l.inequality, "multiply_both_sides", {{"term", "2"}}); }, R"(established [2 > 0; \left(x - 2\right) \cdot 2 > 0 \cdot 2])"},
  {"multiply_both_sides_relation", [](Lines& l) { return request(l.inequality, "multiply_both_sides", {{"term", "x = 2"}}); },
   "unavailable invalid_request: Supply an expression for the operation."},
  {"divide_both_sides", [](Lines& l) { return request(l.line, "divide_both_sides", {{"term", "a"}}); }, R"(established [2 \ne 0; \frac{x^{2} - 2^{2}}{2} = \frac{0}{2}])"},
  {"divide_both_sides_no_term", [](Lines& l) { return request(l.line, "divide_both_sides", {{"term", 3}}); },
   "unavailable invalid_request: Supply an expression for the transformation."},
  {"compare", [](Lines& l) { return request(l.quotient, "compare", {{"conclusion", "1/(x-2)"}}); }, "established equal=true"},
  {"compare_unknown_recheck", [](Lines& l) { return request(l.line, "compare", {{"conclusion", json::Value::object()}, {"recheckOperation", "factor"}}); },
   "unavailable invalid_request: Choose an evaluated result to recheck."},
  {"explain", [](Lines& l) { return request(l.square, "explain"); }, R"(established x^{2} + 4 \cdot x + 4)"},
  {"explain_assumption_not_relation", [](Lines& l) { l.assume("z", "x + 1"); return request(l.square, "explain"); },
   "unavailable invalid_request: Assumptions must be relations."},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, ConnectedBodies, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });


TEST(ConnectedRunner, RequestChecksFailTheCall) {
  Lines lines;
  lines.system("s", {lines.sum, lines.difference});
  const Snapshot& snapshot = lines.group.snapshot;
  // Starts from a valid resolve request and replaces the operation alone, so a refusal can come
  // from nothing else.
  auto with_operation = [&](json::Value operation) {
    json::Value payload = request(lines.line, "resolve");
    payload["operation"] = std::move(operation);
    return run(snapshot, payload);
  };
  const std::string unavailable = "operation_unavailable: Choose an operation from the connected algebra profile.";
  // The version must be the integer 1. The number 1.0, the string "1", the number 2 and an absent
  // version all get the same refusal as an unknown operation.
  EXPECT_EQ(summary(with_operation({{"id", "resolve"}, {"version", 1.0}})), unavailable);
  EXPECT_EQ(summary(with_operation({{"id", "resolve"}, {"version", "1"}})), unavailable);
  EXPECT_EQ(summary(with_operation({{"id", "resolve"}, {"version", 2}})), unavailable);
  EXPECT_EQ(summary(with_operation({{"id", "resolve"}})), unavailable);
  EXPECT_EQ(summary(with_operation({{"id", "integrate"}, {"version", 1}})), unavailable);
  // An absent id is reported as a missing member, not as an operation that is unavailable.
  EXPECT_EQ(summary(with_operation({{"version", 1}})), "invalid_request: Missing id.");

  json::Value other = on_system("s", "solve_system");
  // The system id is right and only the version is not, so a matching id alone does not select a
  // system.
  other["system"]["versionId"] = "elsewhere";
  EXPECT_EQ(summary(run(snapshot, other)), "invalid_request: Select a system from this group version.");
  json::Value unreadable = on_system("s", "solve_system");
  unreadable["system"] = "s";
  EXPECT_EQ(summary(run(snapshot, unreadable)), "invalid_data: The notebook command or stored record is invalid.");
  json::Value outsider = request(ItemRef{"zz", "zzv"}, "resolve");
  EXPECT_EQ(summary(run(snapshot, outsider)), "invalid_request: Choose a member of this exact group version.");
  json::Value no_item = request(lines.line, "resolve");
  // With neither an item nor a system there is nothing to read, which counts as invalid data
  // rather than as a wrong choice.
  no_item.erase("item");
  EXPECT_EQ(summary(run(snapshot, no_item)), "invalid_data: The notebook command or stored record is invalid.");
  json::Value no_group = request(lines.line, "resolve");
  no_group["scope"]["versionId"] = "gone";
  EXPECT_EQ(summary(run(snapshot, no_group)), "invalid_request: This algebra group version is unavailable.");
}

TEST(ConnectedRunner, SystemOrItemAndTheEnvelope) {
  Lines lines;
  lines.system("s", {lines.sum, lines.difference});
  const Snapshot& snapshot = lines.group.snapshot;
  // With both, the system is used; with a null system, the item.
  json::Value both = on_system("s", "solve");
  both["item"] = json::to_value(lines.line);
  both["arguments"] = kX;
  // Solving for one target needs a single item. The refusal shows that the system was taken even
  // though a solvable item stood beside it.
  EXPECT_EQ(summary(run(snapshot, both)), "unavailable invalid_request: Choose one item for this operation.");
  both["system"] = nullptr;
  const json::Value envelope = run(snapshot, both);
  EXPECT_EQ(envelope["outcome"], "established");
  EXPECT_EQ(envelope["arguments"], kX);
  EXPECT_EQ(envelope["checker"], (json::Value{{"id", "connected-exact"}, {"version", 1}}));
  EXPECT_EQ(envelope["profile"], (json::Value{{"id", "connected-algebra-v1"}, {"version", 1}}));
  EXPECT_EQ(envelope["scope"], kScope);
  EXPECT_EQ(envelope["contextVersionId"], "c");
  EXPECT_TRUE(envelope["diagnostic"].is_null());
  EXPECT_EQ(envelope["operation"], both["operation"]);
  // The status member appears when the resolution failed, so its absence marks complete inputs.
  EXPECT_FALSE(envelope["inputs"].contains("resolutionStatus"));
  // The requested line comes first and then the provider it reads, although a was added to the
  // group earlier. The other member lines are left out because this line does not depend on them.
  EXPECT_EQ(envelope["inputs"]["closure"], json::to_value(std::vector<ItemRef>{lines.line, {"a", "av"}}));
  // The first 13 characters show that the envelope is written compactly and starts with the
  // arguments member.
  EXPECT_EQ(json::write(envelope).substr(0, 13), R"({"arguments":)");

  json::Value no_arguments = request(lines.line, "resolve");
  no_arguments.erase("arguments");
  // Absent arguments are echoed as null, not replaced by an empty object.
  EXPECT_TRUE(run(snapshot, no_arguments)["arguments"].is_null());
}

TEST(ConnectedRunner, AFailedResolutionKeepsTheProvisionalInputs) {
  Lines lines;
  // Depends on q, and the next line defines q from p again. The second line has the item id r but
  // defines q, so the binding below leads from q to r.
  const ItemRef p = lines.line_of("p", "p := q + 1");
  lines.line_of("r", "q := 2 p");
  lines.group.bind("p", "p");
  lines.group.bind("q", "r");
  // Neither p nor q reads y. It still has to appear among the used givens, since after a failed
  // resolution the inputs list the context's given values without sorting out which were needed.
  lines.group.give("y", rational(4));
  const json::Value envelope = run(lines.group.snapshot, request(p, "resolve"));
  EXPECT_EQ(summary(envelope), "unavailable definition_cycle: The selected definitions contain a cycle.");
  EXPECT_TRUE(envelope["result"].is_null());
  const json::Value& inputs = envelope["inputs"];
  EXPECT_EQ(inputs["resolutionStatus"], "incomplete");
  EXPECT_EQ(inputs["conditions"], json::Value::array());
  // The closure falls back to the full member list, because the cycle prevented finding what p
  // really rests on. The bindings are likewise those of the whole group.
  EXPECT_EQ(inputs["closure"], json::to_value(lines.group.scope().members));
  EXPECT_EQ(inputs["symbolBindings"], json::to_value(lines.group.scope().bindings));
  EXPECT_EQ(inputs["usedGivens"], json::Value(lines.group.context().given_values));
  // The request itself is known despite the failure, so this stays the one line that was asked
  // for.
  EXPECT_EQ(inputs["requested"], json::Value::array({json::to_value(p)}));
  EXPECT_EQ(inputs["domain"], "real");
}

TEST(ConnectedRunner, OutcomesAndTheSizeBound) {
  EXPECT_EQ(error_outcome("needs_context"), "needsContext");
  EXPECT_EQ(error_outcome("syntax_limit"), "limitExceeded");
  EXPECT_EQ(error_outcome("rational_limit"), "limitExceeded");
  EXPECT_EQ(error_outcome("computation_limit"), "limitExceeded");
  EXPECT_EQ(error_outcome("canceled"), "canceled");
  // Codes are compared with letter case: just the lower-case spelling counts as canceled, and this
  // one falls to unavailable like an ordinary error.
  EXPECT_EQ(error_outcome("Canceled"), "unavailable");
  EXPECT_EQ(error_outcome("invalid_request"), "unavailable");

  Lines lines;
  // The arguments travel in the envelope, so they count towards its size.
  const json::Value small = run(lines.group.snapshot, request(lines.line, "resolve", {{"padding", ""}}));
  // Measures the envelope with empty padding. Every p then adds exactly one byte, as the letter
  // needs no escaping in JSON.
  const std::size_t base = json::write(small).size();
  // Also protects the subtraction below: both sizes are unsigned, so a larger base would wrap
  // round to a huge padding length.
  ASSERT_LT(base, kMaxEnvelopeBytes);
  const std::string fits(kMaxEnvelopeBytes - base, 'p');
  const json::Value exact = run(lines.group.snapshot, request(lines.line, "resolve", {{"padding", fits}}));
  ASSERT_FALSE(exact.contains("failure")) << exact["failure"];
  // An envelope of exactly the maximum size is still accepted, so the bound is inclusive. One more
  // letter in the padding tips it over.
  EXPECT_EQ(json::write(exact).size(), kMaxEnvelopeBytes);
  const json::Value over = run(lines.group.snapshot, request(lines.line, "resolve", {{"padding", fits + "p"}}));
  // Exceeding the size fails the whole call; there is no envelope with the outcome limitExceeded.
  EXPECT_EQ(summary(over), "result_limit: The result exceeds 256 KiB.");

  algebra::Budget canceled = algebra::Budget::default_();
  // Raised before the call starts, so the operation finds the cancellation already in place.
  canceled.cancel->store(true);
  const app::Result<json::Value> stopped = operation(lines.group.snapshot, request(lines.line, "resolve"), canceled);
  // Cancellation is an answer and not a failed call: an envelope still comes back and carries the
  // outcome.
  ASSERT_TRUE(stopped);
  EXPECT_EQ((*stopped)["outcome"], "canceled");
}

TEST(ConnectedRunner, RecheckOfASavedResult) {
  Lines lines;
  const json::Value solved = run(lines.group.snapshot, request(lines.line, "solve", kX));
  ASSERT_EQ(solved["outcome"], "established");
  json::Value saved = solved["result"];
  // The saved result travels as the conclusion, recheckOperation names the operation to run again,
  // and the target is passed along for that second run. The fresh result is then compared with the
  // saved one.
  const json::Value same = run(lines.group.snapshot, request(lines.line, "compare",
                                                             {{"conclusion", saved}, {"recheckOperation", "solve"},
                                                              {"targetSymbolId", "x"}}));
  EXPECT_EQ(summary(same), "established equal=true");
  EXPECT_EQ(same["result"]["kind"], "resultCheck");
  EXPECT_EQ(same["result"]["expected"], saved);
  // Presentation members do not count; the answer does.
  saved["notation"] = "shown differently";
  // check_identity accepts a saved result for an equation here, although a plain expression as
  // conclusion is refused for the same line in the table. With a recheck, results are compared and
  // not the two sides.
  EXPECT_EQ(summary(run(lines.group.snapshot, request(lines.line, "check_identity",
                                                       {{"conclusion", saved}, {"recheckOperation", "solve"},
                                                        {"targetSymbolId", "x"}}))),
            "established equal=true");
  // Changes the answer itself. The second run still succeeds and disagrees, so the outcome is
  // refuted rather than unavailable.
  saved["solutions"] = "something else";
  EXPECT_EQ(summary(run(lines.group.snapshot, request(lines.line, "check_identity",
                                                       {{"conclusion", saved}, {"recheckOperation", "solve"},
                                                        {"targetSymbolId", "x"}}))),
            "refuted equal=false");
  // Without a target the rerun fails, so the saved result cannot be rechecked.
  EXPECT_EQ(summary(run(lines.group.snapshot,
                        request(lines.line, "compare", {{"conclusion", saved}, {"recheckOperation", "solve"}}))),
            "unavailable check_unavailable: The selected result cannot be recomputed with these inputs.");
  // The default rerun is "resolve".
  const json::Value resolved = run(lines.group.snapshot, request(lines.square, "resolve"));
  // No recheckOperation is passed, and the conclusion is an object holding a result instead of the
  // text of an expression.
  EXPECT_EQ(summary(run(lines.group.snapshot, request(lines.square, "compare", {{"conclusion", resolved["result"]}}))),
            "established equal=true");
}

}  // namespace
}  // namespace lumaro::foundation::connected::operations
