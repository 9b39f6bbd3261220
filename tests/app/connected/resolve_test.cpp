/*
 * Tests how a request naming a group version and an item or system is resolved into meanings,
 * parsed arguments and a record of the inputs used. Each test fills a Group with lines, bindings,
 * givens or systems, then sends JSON payloads through resolve. The first test checks the inputs
 * record in detail, and the second covers systems, typed arguments, refusals and number notation.
 */
#include "app/foundation/connected/operations/resolve.hpp"

#include <gtest/gtest.h>

#include "tests/app/connected/fixture.hpp"

namespace lumaro::foundation::connected::operations {
namespace {

using namespace connected::testing;

const json::Value kResolveScope = json::Value{{"scopeId", "g"}, {"versionId", "gv"}};

// Builds a payload for a single item. Leaving out the arguments sends an empty object, so the key
// is still present.
json::Value request(const ItemRef& item, const char* operation, json::Value arguments = json::Value::object()) {
  return json::Value{{"scope", kResolveScope},
                     {"item", json::to_value(item)},
                     {"operation", {{"id", operation}, {"version", 1}}},
                     {"arguments", std::move(arguments)}};
}

// Gives success and error the same string form, so the case table can compare both with one check
// and a failed assertion can print the reason.
std::string failure(const app::Result<Resolved>& resolved) {
  return resolved ? "resolved" : resolved.error().code + ": " + resolved.error().message;
}

TEST(ConnectedResolve, InputsRecord) {
  Group group;
  // With a = 2 and c given as 5, the line a / c should resolve to 2 / 5. The definition of b and
  // the given for d are there as decoys: the requested line uses neither, so they must not appear
  // in the record.
  const ItemRef a = group.line("i1", define("a", num(2)));
  group.line("i2", define("b", num(3)));
  const ItemRef use = group.line("i3", expression(divide(sym("a"), sym("c"))));
  const ItemRef assumption = group.line("i4", M::Relation{"ne", sym("c"), num(0)});
  group.bind("a", "i1");
  group.bind("b", "i2");
  group.give("c", rational(5));
  group.give("d", rational(6));
  group.context().assumptions = {assumption};

  algebra::Budget budget = algebra::Budget::default_();
  const app::Result<Resolved> resolved = resolve(group.snapshot, request(use, "simplify"), budget);
  ASSERT_TRUE(resolved) << failure(resolved);
  EXPECT_EQ(json::write(resolved->meanings[0].json_value()), json::write(expression(divide(num(2), num(5))).json_value()));
  ASSERT_EQ(resolved->assumptions.size(), 1u);
  const json::Value& inputs = resolved->inputs;
  EXPECT_EQ(inputs["scope"], kResolveScope);
  EXPECT_EQ(inputs["contextVersionId"], "c");
  EXPECT_EQ(inputs["requested"], json::Value::array({json::to_value(use)}));
  // The closure lists the requested line first, then the definition it needs, then the assumption.
  // The line defining b is left out although it is bound in the group.
  EXPECT_EQ(inputs["closure"], json::to_value(std::vector<ItemRef>{use, a, assumption}));
  EXPECT_EQ(json::write(inputs["symbolBindings"]), R"([{"providerItemId":"i1","symbolId":"g:a"}])");
  EXPECT_EQ(inputs["usedGivens"].size(), 1u);
  EXPECT_EQ(inputs["usedGivens"][0]["symbolId"], "g:c");
  EXPECT_EQ(inputs["assumptions"], json::to_value(std::vector<ItemRef>{assumption}));
  EXPECT_EQ(inputs["domain"], "real");
  ASSERT_EQ(inputs["conditions"].size(), 1u);
  // The condition holds 5 and not the symbol c, so the given value has been put in before the
  // condition is recorded.
  EXPECT_EQ(inputs["conditions"][0]["expression"], num(5).json_value());
  // resolve_inputs takes no budget, yet must give the same record as a full resolve.
  EXPECT_EQ(resolve_inputs(group.snapshot, request(use, "simplify")).value(), inputs);
}

TEST(ConnectedResolve, SystemsAndExpressionArguments) {
  Group group;
  const ItemRef f = group.line("i1", function("i1", "f", power(bound("i1", "x"), 2)));
  const ItemRef eq = group.line("i2", M::Relation{"eq", sym("x"), num(1)});
  System system;
  system.id = "sv";
  system.system_id = "s";
  system.scope = ScopeRef{"g", "gv"};
  system.equations = {eq};
  group.snapshot.connected.systems.push_back(system);
  // Same system id, but tied to an older group version. It is present in the snapshot and must
  // still be refused for a request on version gv.
  System elsewhere = system;
  elsewhere.id = "sw";
  elsewhere.scope = ScopeRef{"g", "older"};
  group.snapshot.connected.systems.push_back(elsewhere);

  algebra::Budget budget = algebra::Budget::default_();
  // The conclusion's x is the function's own argument, not the shared x.
  const app::Result<Resolved> conclusion = resolve(group.snapshot, request(f, "compare", {{"conclusion", "x^2"}}), budget);
  ASSERT_TRUE(conclusion) << failure(conclusion);
  EXPECT_EQ(conclusion->expression_arguments.at("conclusion"), power(bound("i1", "x"), 2));

  const json::Value by_system{{"system", {{"systemId", "s"}, {"versionId", "sv"}, {"extra", 1}}}};
  const app::Result<Resolved> solved = resolve(group.snapshot, by_system, budget);
  ASSERT_TRUE(solved) << failure(solved);
  // The requested system is recorded as it was sent, including the extra key.
  EXPECT_EQ(solved->inputs["requested"], by_system["system"]);
  EXPECT_EQ(solved->meanings.size(), 1u);

  struct Case {
    json::Value payload;
    const char* expected;
  };
  // Whether an argument is read as an expression depends on the operation. compare refuses a
  // relation as its conclusion, while solve accepts the same text as its term. A missing term does
  // not stop add_both_sides from resolving. A payload with neither item nor system, or with a
  // system that is not an object, is invalid data.
  const Case cases[] = {
      {request(eq, "compare", {{"conclusion", "x = 2"}}), "invalid_request: Supply an expression for the operation."},
      {request(eq, "check_identity", {{"conclusion", json::Value::object()}}), "resolved"},
      {request(eq, "solve", {{"term", "x = 2"}}), "resolved"},
      {request(eq, "add_both_sides"), "resolved"},
      {json::Value{{"scope", kResolveScope}}, "invalid_data: The notebook command or stored record is invalid."},
      {json::Value{{"scope", kResolveScope}, {"system", {{"systemId", "s"}, {"versionId", "sw"}}}},
       "invalid_request: Select a system from this group version."},
      {json::Value{{"scope", kResolveScope}, {"system", 5}}, "invalid_data: The notebook command or stored record is invalid."},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(resolve(group.snapshot, c.payload, budget)), c.expected) << c.payload;
  const app::Result<Resolved> term = resolve(group.snapshot, request(eq, "divide_both_sides", {{"term", "x + 1"}}), budget);
  ASSERT_TRUE(term);
  EXPECT_TRUE(term->expression_arguments.contains("term"));
  // solve leaves its term out of the expression arguments, which is why "x = 2" passes in the
  // table above; divide_both_sides parses its term and keeps it.
  EXPECT_TRUE(resolve(group.snapshot, request(eq, "solve", {{"term", "x"}}), budget)->expression_arguments.empty());

  // A term is typed in the notebook's notation: under a decimal comma "0,5"
  // is a half; under a decimal point it is no number.
  group.snapshot.notation = "en";
  const app::Result<Resolved> written = resolve(group.snapshot, request(eq, "add_both_sides", {{"term", "0.5"}}), budget);
  ASSERT_TRUE(written) << failure(written);
  EXPECT_FALSE(resolve(group.snapshot, request(eq, "add_both_sides", {{"term", "0,5"}}), budget));
  // The notation is taken from the snapshot at each call, so changing it here affects the next
  // resolve and not the result already held in written.
  group.snapshot.notation = "pt";
  const app::Result<Resolved> half = resolve(group.snapshot, request(eq, "add_both_sides", {{"term", "0,5"}}), budget);
  ASSERT_TRUE(half) << failure(half);
  // Both spellings must give the same expression, so the notation affects how the text is read and
  // not what is stored.
  EXPECT_EQ(half->expression_arguments.at("term"), written->expression_arguments.at("term"));
}

}  // namespace
}  // namespace lumaro::foundation::connected::operations
