/*
 * Builds probability models as JSON, spoils each in one chosen way, and checks that validation
 * refuses it with the exact code and message expected, or accepts it just inside a bound. A table
 * row pairs a base model with an edit, and run() takes it through reading and then validate().
 * Several rows carry two or more faults at once, so the expected message also fixes the order in
 * which validation looks at things. The last tests call the model's query helpers and the check of
 * a single event request directly. The builders before the tables keep no state, and each row
 * starts from a freshly built model.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/probability/model.hpp"
#include "tests/core/probability/support.hpp"

namespace lumaro::probability::validate_tests {
namespace {

using testing::atom;
using testing::atoms_model;
using testing::J;

// Stands for several limits at once: the kind, a blank or overlong name, the experiment's length,
// the counts of parameters, events and variables, and the size of the compact text. A failing row
// therefore has to break just the limit it is about, since the message cannot tell them apart.
constexpr std::string_view kLimits = "Name this finite experiment and keep its definition within the model limits.";
constexpr std::string_view kIdentities = "Use distinct bounded identities and labels.";
constexpr std::string_view kAtoms = "An atom space supports at most 256 outcomes.";
// Identity and name must both match: a counting parameter n named "n" is refused when the model
// declares n under the name "m". Extra model parameters are accepted.
constexpr std::string_view kCountingParameters =
    "Counting parameters must share the declared Probability identities and names.";
// Covers the number of distinct inputs as well as the length of each one, which is 1 to 128 bytes.
constexpr std::string_view kInputs = "Use at most 4,096 bounded input identities.";
constexpr std::string_view kRows = "Use one row per distinct outcome, at most 256.";
// Covers both depth and node count. The eight levels are those below the topmost node: eight nots
// over a leaf, nine nested nodes, pass, and nine nots over a leaf do not.
constexpr std::string_view kNodes = "Keep definitions within eight levels and 128 expression nodes.";
constexpr std::string_view kKeys = "Use distinct canonical outcomes, at most 256.";
constexpr std::string_view kTag = "Select an alternative of this tagged space.";
constexpr std::string_view kCycle = "Events and variables form a cyclic definition.";
constexpr std::string_view kTerms = "Combine two to eight events.";
constexpr std::string_view kComparison = "Choose an exact comparison.";
// Expected when a variable's path goes through an alternative of a tagged union: outcomes that
// took another alternative would have no value there.
constexpr std::string_view kTotal = "A numeric variable needs a total definition on every alternative.";
constexpr std::string_view kMemberValues = "Give each distinct member exactly one value.";
constexpr std::string_view kSelector = "This selector requires a Counting space.";
// Expected when a path step does not fit the node it meets, such as a product step at a tagged
// union. An atom space gives kSelector instead.
constexpr std::string_view kForeign = "This outcome path does not belong to the captured construction.";
constexpr std::string_view kPrimitive = "Select a primitive draw or arrangement.";

using Edit = std::function<void(json::Value&)>;

// Calls make with 0 to n - 1 in order, so a row can derive distinct identities from the index, or
// ignore the index to get n equal items.
json::Value list(int n, const std::function<json::Value(int)>& make) {
  json::Value out = json::Value::array();
  for (int i = 0; i < n; ++i) out.push_back(make(i));
  return out;
}
// The identities p0, p1 and so on differ while the names are all "P". Sixteen of them pass, so
// names may repeat where identities may not.
json::Value parameters(int n) {
  return list(n, [](int i) { return json::Value{{"id", "p" + std::to_string(i)}, {"name", "P"}}; });
}
json::Value event(std::string id, json::Value expression) {
  return json::Value{{"id", std::move(id)}, {"name", "E"}, {"expression", std::move(expression)}};
}
json::Value variable(std::string id, json::Value definition) {
  return json::Value{{"id", std::move(id)}, {"name", "V"}, {"definition", std::move(definition)}};
}
json::Value whole() { return J(R"({"kind":"whole"})"); }
// Adds n nodes and n levels above inner: nots(7, whole()) is 8 nodes in 8 levels. The node and
// depth rows rely on this arithmetic.
json::Value nots(int n, json::Value inner) {
  for (int i = 0; i < n; ++i) inner = json::Value{{"kind", "not"}, {"term", inner}};
  return inner;
}
// The variable is given by identity and is not looked up here, so a row can name one that does not
// exist.
json::Value compare(std::string variable, std::string comparison, json::Value value) {
  return json::Value{{"kind", "valueCompare"}, {"variableId", std::move(variable)},
                     {"comparison", std::move(comparison)}, {"value", std::move(value)}};
}
json::Value literal(std::string text) { return json::Value{{"kind", "literal"}, {"value", std::move(text)}}; }
// Gives every row the same input identity. That is valid, so the outcomes alone decide whether the
// rows are accepted, unless the row passes a bad input on purpose.
json::Value rows(const std::vector<json::Value>& outcomes, std::string input = "x") {
  json::Value out = json::Value::array();
  for (const json::Value& o : outcomes) out.push_back({{"outcome", o}, {"inputId", input}});
  return out;
}
json::Value table_law(json::Value entries) { return json::Value{{"kind", "probabilities"}, {"entries", entries}}; }

// A counting space: product of part "x" (an ordered draw of 2 from p) and part
// "y" (a tagged union whose alternative "a" is a constrained draw, "b" a
// product).
json::Value counting() {
  // The pool has the members p0, p1 and p2. A reference such as q0 is thus foreign to the
  // construction.
  const std::string pool = testing::named_pool(3);
  const std::string root =
      R"({"kind":"product","id":"pr","parts":[{"id":"x","label":"","choice":)" + testing::draw("dx", 2, true, true) +
      R"(},{"id":"y","label":"","choice":{"kind":"taggedUnion","id":"u","alternatives":[{"id":"a","label":"",)"
      R"("choice":{"kind":"constrained","id":"c","base":)" + testing::draw("dc", 1, true, true) +
      R"(,"predicate":{"kind":"occurrences","member":{"poolId":"p","memberId":"p0"},"comparison":"ge","bound":)"
      R"({"kind":"literal","value":"0"}}}},{"id":"b","label":"","choice":{"kind":"product","id":"inner","parts":[]}}]}}]})";
  // counting_model writes this parameter list into the counting specification and into the model,
  // so the two agree until a row edits one side.
  return testing::counting_model("[" + pool + "]", root, R"([{"id":"n","name":"n"}])");
}
// One step of a path from the root: step("x") reaches the draw, step("y") the tagged union, and
// step("y") followed by alternative("a") the constrained draw.
json::Value step(std::string part) { return json::Value{{"kind", "productPart"}, {"partId", std::move(part)}}; }
json::Value alternative(std::string id) { return json::Value{{"kind", "alternative"}, {"alternativeId", std::move(id)}}; }
// Does not check the member, so a row can pass "q0" to get a predicate that is well formed but
// names a member the pool lacks.
json::Value occurs(std::string member) {
  return json::Value{{"kind", "occurrences"}, {"member", testing::member_ref("p", member)}, {"comparison", "ge"},
                     {"bound", {{"kind", "literal"}, {"value", "1"}}}};
}

// One row of a table. The base is a function rather than a value, so that an edit made for one row
// cannot reach the next.
struct Case {
  const char* what;
  std::function<json::Value()> base;
  Edit edit;
  std::string_view code;  // empty: passes
  // Compared as a whole string, so a change of wording in the validator must be repeated in the
  // constants above.
  std::string_view message;
};

// Reading has to succeed for every row, including those expected to fail: the tables cover models
// that are well formed but refused by validate(). A failed ASSERT returns from this function and
// leaves the remaining rows unrun, while a failed EXPECT lets the loop go on.
void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    json::Value value = c.base();
    c.edit(value);
    auto spec = model::read_specification(value);
    ASSERT_TRUE(spec.has_value()) << c.what << ": " << spec.error().message;
    const auto result = spec->validate();
    if (c.code.empty()) {
      // The streamed text is evaluated only when the expectation fails, so error() is not reached
      // on a result that holds a value.
      EXPECT_TRUE(result.has_value()) << c.what << ": " << result.error().message;
    } else {
      // Must be an ASSERT: the two lines after it read error(), which has to exist by then.
      ASSERT_FALSE(result.has_value()) << c.what;
      EXPECT_EQ(result.error().code, c.code) << c.what;
      EXPECT_EQ(result.error().message, c.message) << c.what;
    }
  }
}

// Three atoms a, b and c under a uniform law, with no parameters, events or variables. It is valid
// as it stands, as the first row of the first table confirms.
const auto kAtomsBase = [] { return atoms_model(); };
// The code of the refusals made by the probability model itself. Faults found in the counting
// specification come through under "invalid_counting".
constexpr std::string_view P = "invalid_probability";

TEST(ProbabilityValidation, ModelLimitsAndIdentities) {
  run({
      {"valid", kAtomsBase, [](json::Value&) {}, {}, {}},
      {"kind capitalised", kAtomsBase, [](json::Value& m) { m["kind"] = "ProbabilityInvestigation"; }, P, kLimits},
      {"blank name", kAtomsBase, [](json::Value& m) { m["name"] = " \t\xe3\x80\x80"; }, P, kLimits},
      {"empty name", kAtomsBase, [](json::Value& m) { m["name"] = ""; }, P, kLimits},
      {"name of 129 bytes", kAtomsBase, [](json::Value& m) { m["name"] = std::string(129, 'n'); }, P, kLimits},
      {"name of 128 bytes", kAtomsBase, [](json::Value& m) { m["name"] = std::string(128, 'n'); }, {}, {}},
      {"experiment over 4096", kAtomsBase, [](json::Value& m) { m["experiment"] = std::string(4097, 'e'); }, P,
       kLimits},
      {"empty experiment", kAtomsBase, [](json::Value& m) { m["experiment"] = ""; }, {}, {}},
      {"17 parameters", kAtomsBase, [](json::Value& m) { m["parameters"] = parameters(17); }, P, kLimits},
      {"16 parameters, 16 events, 8 variables", kAtomsBase,
       [](json::Value& m) {
         // Puts the three counts at their maximum together, so none of the bounds is lowered by
         // the others being full.
         m["parameters"] = parameters(16);
         m["events"] = list(16, [](int i) { return event("e" + std::to_string(i), whole()); });
         // Every indicator points at e0, which exists, so the row tests the counts and not the
         // lookup of events.
         m["variables"] = list(8, [](int i) {
           return variable("v" + std::to_string(i), J(R"({"kind":"indicator","eventId":"e0"})"));
         });
       },
       {}, {}},
      {"17 events", kAtomsBase,
       [](json::Value& m) { m["events"] = list(17, [](int i) { return event("e" + std::to_string(i), whole()); }); },
       P, kLimits},
      {"9 variables", kAtomsBase,
       [](json::Value& m) {
         // Nine variables need just one event to refer to. With that reference valid, the count is
         // the one fault.
         m["events"] = json::Value::array({event("e", whole())});
         m["variables"] = list(9, [](int i) {
           return variable("v" + std::to_string(i), J(R"({"kind":"indicator","eventId":"e"})"));
         });
       },
       P, kLimits},
      {"limits before identities", kAtomsBase,
       [](json::Value& m) {
         // Two faults at once: an empty model name, which is a limit, and an empty parameter
         // identity. The expected message shows that the limits are checked first.
         m["name"] = "";
         m["parameters"] = J(R"([{"id":"","name":""}])");
       },
       P, kLimits},
      {"parameter and variable share an id", kAtomsBase,
       [](json::Value& m) {
         // Parameters and variables share one set of identities. Atoms stand apart from events:
         // the row further down where an event is called "a", like an atom, passes.
         m["parameters"] = J(R"([{"id":"v","name":""}])");
         m["events"] = json::Value::array({event("e", whole())});
         m["variables"] = json::Value::array({variable("v", J(R"({"kind":"indicator","eventId":"e"})"))});
       },
       P, kIdentities},
      {"empty identity", kAtomsBase, [](json::Value& m) { m["parameters"] = J(R"([{"id":"","name":"x"}])"); }, P,
       kIdentities},
      {"identity of 129 bytes", kAtomsBase,
       [](json::Value& m) { m["events"] = json::Value::array({event(std::string(129, 'e'), whole())}); }, P,
       kIdentities},
      {"label of 129 bytes", kAtomsBase, [](json::Value& m) { m["space"]["outcomes"][0]["label"] = std::string(129, 'l'); },
       P, kIdentities},
      {"empty names and labels", kAtomsBase,
       [](json::Value& m) {
         // Parameter names and atom labels may be empty, unlike identities and the model's own
         // name.
         m["parameters"] = J(R"([{"id":"p","name":""}])");
         m["space"]["outcomes"][0]["label"] = "";
       },
       {}, {}},
      {"atom shares an event's id", kAtomsBase,
       [](json::Value& m) { m["events"] = json::Value::array({event("a", whole())}); }, {}, {}},
      {"two atoms share an id", kAtomsBase, [](json::Value& m) { m["space"]["outcomes"][1]["id"] = "a"; }, P,
       kIdentities},
      {"257 atoms, two alike", [] { return atoms_model(1); },
       [](json::Value& m) {
         // Indices 0 and 1 both become "o0", so the list is too long and also holds a duplicate.
         // Getting kAtoms shows that the count is checked before the identities.
         m["space"]["outcomes"] = list(257, [](int i) {
           return json::Value{{"id", "o" + std::to_string(i == 1 ? 0 : i)}, {"label", ""}};
         });
       },
       P, kAtoms},
      {"256 atoms", [] { return atoms_model(1); },
       [](json::Value& m) {
         // The identities o0 to o255 are distinct while every label is empty, so 256 equal labels
         // do not make a model invalid.
         m["space"]["outcomes"] =
             list(256, [](int i) { return json::Value{{"id", "o" + std::to_string(i)}, {"label", ""}}; });
       },
       {}, {}},
  });
}

TEST(ProbabilityValidation, SizeOfTheCompactTextAtAndPastItsBound) {
  // A value table whose one row's outcome is a long text brings the compact
  // text to exactly 131,072 bytes.
  json::Value m = atoms_model(1);
  // The outcome starts empty, so the size measured now is the fixed part of the text, and each
  // plain letter put there later adds exactly one byte.
  m["variables"] = J(R"([{"id":"v","name":"","definition":{"kind":"valueTable","entries":[{"outcome":"","inputId":"x"}]}}])");
  // Reads the model before writing it, so the size is that of the model's own compact text and not
  // of the JSON built here.
  const auto measured = [](const json::Value& value) { return model::to_text(testing::read(value)).size(); };
  const std::size_t base = measured(m);
  m["variables"][0]["definition"]["entries"][0]["outcome"] = std::string(131'072 - base, 'o');
  // Guards the boundary: if the text were not exactly this long, the two checks after it would
  // pass or fail for the wrong reason.
  ASSERT_EQ(measured(m), 131'072u);
  EXPECT_TRUE(testing::read(m).validate().has_value());
  // The experiment was empty, so one letter makes 131,073 bytes, the smallest size past the bound.
  m["experiment"] = "x";
  testing::expect_failure(testing::read(m).validate(), P, kLimits);
  // Escapes count as written: a quotation mark takes two bytes.
  m["experiment"] = "";
  // One letter fewer than before, plus a quotation mark written as two bytes: 131,071 + 2 =
  // 131,073. Counted unescaped, the text would be 131,072 bytes and would pass.
  m["variables"][0]["definition"]["entries"][0]["outcome"] = std::string(131'071 - base, 'o') + "\"";
  ASSERT_EQ(measured(m), 131'073u);
  testing::expect_failure(testing::read(m).validate(), P, kLimits);
}

TEST(ProbabilityValidation, SpaceInputsAndLawRows) {
  const auto counted = [] { return counting(); };
  run({
      {"valid counting space", counted, [](json::Value&) {}, {}, {}},
      {"counting validation first", counted,
       [](json::Value& m) { m["space"]["specification"]["kind"] = "other"; }, "invalid_counting",
       "Name the counting space and use at most sixteen pools and parameters."},
      {"counting parameter under another name", counted,
       [](json::Value& m) { m["parameters"] = J(R"([{"id":"n","name":"m"}])"); }, P, kCountingParameters},
      {"counting parameter undeclared", counted, [](json::Value& m) { m["parameters"] = json::Value::array(); }, P,
       kCountingParameters},
      {"extra model parameter", counted,
       [](json::Value& m) { m["parameters"].push_back({{"id", "extra"}, {"name", "E"}}); }, {}, {}},
      {"empty row input", kAtomsBase, [](json::Value& m) { m["law"] = table_law(rows({atom("a")}, "")); }, P,
       kInputs},
      {"row input of 129 bytes", kAtomsBase,
       [](json::Value& m) { m["law"] = table_law(rows({atom("a")}, std::string(129, 'i'))); }, P, kInputs},
      {"value-table input of 129 bytes", kAtomsBase,
       [](json::Value& m) {
         // The outcome is a real atom, so the overlong input is the only fault. Inputs of
         // variables obey the same rule as those of the law.
         m["variables"] = json::Value::array(
             {variable("v", {{"kind", "valueTable"}, {"entries", rows({atom("a")}, std::string(129, 'i'))}})});
       },
       P, kInputs},
      {"member-value input empty", counted,
       [](json::Value& m) {
         // Path and member are both valid here, which leaves the empty input identity as the
         // fault.
         m["variables"] = json::Value::array({variable(
             "v", {{"kind", "memberSum"},
                   {"path", json::Value::array({step("x")})},
                   {"values", json::Value::array({{{"member", testing::member_ref("p", "p0")}, {"inputId", ""}}})}})});
       },
       P, kInputs},
      {"4097 input identities", kAtomsBase,
       [](json::Value& m) {
         // Short identities, so that the model stays within its size limit.
         static const std::string digits = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
         // The 62 characters give 62 one-letter and 62 × 62 = 3,844 two-letter identities, 3,906
         // in all. The last loop adds 191 more by wrapping earlier ones in "z"; those have three
         // or four letters and so cannot collide with the shorter ones. The total is 4,097, one
         // past the bound.
         std::vector<std::string> ids;
         for (const char a : digits) ids.emplace_back(1, a);
         for (const char a : digits)
           for (const char b : digits) ids.push_back(std::string{a, b});
         for (std::size_t i = 0; ids.size() < 4097; ++i) ids.push_back("z" + ids[i] + "z");
         json::Value entries = json::Value::array();
         // Every row has the outcome 0, so the table also has repeated and too many rows. The
         // expected message shows that inputs are checked before rows.
         for (const std::string& id : ids) entries.push_back({{"outcome", 0}, {"inputId", id}});
         m["variables"] = json::Value::array({variable("v", {{"kind", "valueTable"}, {"entries", entries}})});
       },
       P, kInputs},
      {"two rows share an input", kAtomsBase,
       [](json::Value& m) { m["law"] = table_law(rows({atom("a"), atom("b")}, "same")); }, {}, {}},
      {"rows alike up to key order", kAtomsBase,
       [](json::Value& m) {
         // The inputs x and y differ on purpose: rows are duplicates by outcome alone, and the
         // order of keys within an outcome makes no difference.
         m["law"] = table_law(json::Value::array({{{"outcome", atom("a")}, {"inputId", "x"}},
                                                  {{"outcome", J(R"({"kind":"atom","id":"a"})")}, {"inputId", "y"}}}));
       },
       P, kRows},
      {"1 and 1.0 differ", kAtomsBase, [](json::Value& m) { m["law"] = table_law(rows({J("1"), J("1.0")})); }, {}, {}},
      {"257 law rows", kAtomsBase,
       [](json::Value& m) {
         // Starts with 257 null outcomes and then numbers them 0 to 256, so that the row count is
         // at fault and not a repeated outcome.
         m["law"] = table_law(rows(std::vector<json::Value>(257, json::Value())));
         for (int i = 0; i < 257; ++i) m["law"]["entries"][i]["outcome"] = i;
       },
       P, kRows},
      {"256 weight rows", kAtomsBase,
       [](json::Value& m) {
         // The bound is the same for weights as for probabilities. The outcomes 0 to 255 are not
         // atoms of this space, yet the model passes: validate() does not match law rows against
         // the space.
         m["law"] = json::Value{{"kind", "relativeWeights"}, {"entries", rows(std::vector<json::Value>(256))}};
         for (int i = 0; i < 256; ++i) m["law"]["entries"][i]["outcome"] = i;
       },
       {}, {}},
  });
}

TEST(ProbabilityValidation, EventExpressions) {
  const auto counted = [] { return counting(); };
  // The returned edit keeps its own copy of the events, because it is called later, inside run(),
  // when the argument is gone. It replaces the model's events and does not add to them.
  const auto with_events = [](std::vector<json::Value> events) {
    return [events](json::Value& m) {
      m["events"] = json::Value::array();
      for (const json::Value& e : events) m["events"].push_back(e);
    };
  };
  // The edits that capture this by reference are run before the test returns, so it outlives them.
  const json::Value indicator_of = J(R"({"kind":"indicator","eventId":"e"})");
  run({
      {"self reference", kAtomsBase, with_events({event("e", J(R"({"kind":"ref","eventId":"e"})"))}), P, kCycle},
      {"unknown reference", kAtomsBase, with_events({event("e", J(R"({"kind":"ref","eventId":"z"})"))}), P,
       "Unknown event identity."},
      {"two events refer to a third", kAtomsBase,
       with_events({event("t", whole()), event("e", J(R"({"kind":"all","terms":[{"kind":"ref","eventId":"t"},{"kind":"ref","eventId":"t"}]})")),
                    event("f", J(R"({"kind":"ref","eventId":"t"})"))}),
       {}, {}},
      {"cycle through a variable", kAtomsBase,
       [&](json::Value& m) {
         // Event e compares v, and v is the indicator of e, so following e leads to v and back to
         // e. Cycles are searched across events and variables together.
         m["events"] = json::Value::array({event("e", compare("v", "eq", literal("1")))});
         m["variables"] = json::Value::array({variable("v", indicator_of)});
       },
       P, kCycle},
      {"nine levels", kAtomsBase, with_events({event("e", nots(8, J(R"({"kind":"empty"})")))}), {}, {}},
      {"ten levels", kAtomsBase, with_events({event("e", nots(9, J(R"({"kind":"empty"})")))}), P, kNodes},
      {"128 nodes", kAtomsBase,
       [](json::Value& m) {
         // Sixteen events of seven nots and one whole make 16 × 8 = 128 nodes, exactly the bound.
         m["events"] = list(16, [](int i) { return event("e" + std::to_string(i), nots(7, whole())); });
       },
       {}, {}},
      {"129th node in a variable", kAtomsBase,
       [&](json::Value& m) {
         m["events"] = list(16, [](int i) { return event("e" + std::to_string(i), nots(7, whole())); });
         // The events already use all 128 nodes, and a value table counts as one node even with no
         // entries, which makes 129.
         m["variables"] = json::Value::array({variable("v", J(R"({"kind":"valueTable","entries":[]})"))});
       },
       P, kNodes},
      {"referenced nodes count again", kAtomsBase,
       [](json::Value& m) {
         // Fifteen events give 120 nodes, and the reference adds itself and the eight nodes of e0:
         // 120 + 9 = 129. Were a reference counted as a single node, the total would be 121 and
         // the model would pass.
         m["events"] = list(15, [](int i) { return event("e" + std::to_string(i), nots(7, whole())); });
         m["events"].push_back(event("r", J(R"({"kind":"ref","eventId":"e0"})")));  // 1 + 8 nodes
       },
       P, kNodes},
      {"one term", kAtomsBase, with_events({event("e", J(R"({"kind":"all","terms":[{"kind":"whole"}]})"))}), P,
       kTerms},
      {"nine terms", kAtomsBase,
       with_events({event("e", {{"kind", "any"}, {"terms", list(9, [](int) { return whole(); })}})}), P, kTerms},
      {"eight terms", kAtomsBase,
       with_events({event("e", {{"kind", "any"}, {"terms", list(8, [](int) { return whole(); })}})}), {}, {}},
      {"no keys", kAtomsBase, with_events({event("e", J(R"({"kind":"outcomes","keys":[]})"))}), {}, {}},
      {"repeated keys", kAtomsBase,
       with_events({event("e", J(R"({"kind":"outcomes","keys":[{"a":1,"b":2},{"b":2,"a":1}]})"))}), P, kKeys},
      {"257 keys", kAtomsBase,
       with_events({event("e", {{"kind", "outcomes"}, {"keys", list(257, [](int i) { return json::Value(i); })}})}),
       P, kKeys},
      {"comparison EQ", kAtomsBase,
       [&](json::Value& m) {
         // Comparison names are case-sensitive. The rows after this one fix the order within a
         // comparison: the operator is checked first, then the value, then the variable. So "=="
         // is reported although the literal "x" and the variable "nothing" are wrong too.
         m["events"] = json::Value::array({event("e", compare("v", "EQ", literal("1")))});
         m["variables"] = json::Value::array({variable("v", J(R"({"kind":"valueTable","entries":[]})"))});
       },
       P, kComparison},
      {"comparison before the value", kAtomsBase,
       with_events({event("e", compare("nothing", "==", literal("x")))}), P, kComparison},
      {"value before the variable", kAtomsBase, with_events({event("e", compare("nothing", "le", literal("1//2")))}),
       P, "Use one rational denominator."},
      {"unreadable literal", kAtomsBase, with_events({event("e", compare("nothing", "le", literal("1e3")))}), P,
       "Use an exact numeric literal."},
      {"unknown parameter", kAtomsBase,
       with_events({event("e", compare("nothing", "ne", {{"kind", "parameter"}, {"parameterId", "q"}}))}), P,
       "Unknown parameter identity."},
      {"unknown variable", kAtomsBase, with_events({event("e", compare("nothing", "lt", literal("0.25")))}), P,
       "Unknown variable identity."},
      {"literal 1/2 and parameter", kAtomsBase,
       [&](json::Value& m) {
         // Both q and v are declared, so this is the accepting counterpart of the unknown
         // parameter and unknown variable rows. A value table without entries is a valid
         // definition.
         m["parameters"] = J(R"([{"id":"q","name":"Q"}])");
         m["events"] = json::Value::array(
             {event("e", compare("v", "ge", literal("1/2"))),
              event("f", compare("v", "gt", {{"kind", "parameter"}, {"parameterId", "q"}}))});
         m["variables"] = json::Value::array({variable("v", J(R"({"kind":"valueTable","entries":[]})"))});
       },
       {}, {}},
      {"tagIs in atoms", kAtomsBase,
       with_events({event("e", J(R"({"kind":"tagIs","path":[],"alternativeId":"a"})"))}), P, kSelector},
      {"primitive in atoms", kAtomsBase,
       with_events({event("e", {{"kind", "primitive"}, {"path", json::Value::array()}, {"predicate", occurs("p0")}})}),
       P, "Select a Counting space."},
      {"tagIs valid", counted,
       with_events({event("e", {{"kind", "tagIs"}, {"path", json::Value::array({step("y")})}, {"alternativeId", "b"}})}),
       {}, {}},
      {"tagIs unknown alternative", counted,
       with_events({event("e", {{"kind", "tagIs"}, {"path", json::Value::array({step("y")})}, {"alternativeId", "z"}})}),
       P, kTag},
      {"tagIs at a product", counted,
       with_events({event("e", {{"kind", "tagIs"}, {"path", json::Value::array()}, {"alternativeId", "x"}})}), P,
       kTag},
      {"a constrained tagged union fails counting validation first", [] {
         // The change is made in the base because this row's edit is already taken up by adding
         // the event.
         json::Value m = counting();
         json::Value& y = m["space"]["specification"]["root"]["parts"][1]["choice"];
         // Wraps the tagged union y in a constraint, which counting refuses. The event's path is
         // never judged, since the counting specification is validated before the events.
         y = json::Value{{"kind", "constrained"}, {"id", "cu"}, {"base", y}, {"predicate", occurs("p0")}};
         return m;
       },
       with_events({event("e", {{"kind", "tagIs"}, {"path", json::Value::array({step("y")})}, {"alternativeId", "a"}})}),
       "invalid_counting", "Conditions apply to a draw or multiset arrangement."},
      {"productPart at a tagged union", counted,
       with_events({event("e", {{"kind", "tagIs"}, {"path", json::Value::array({step("y"), step("a")})},
                                {"alternativeId", "a"}})}),
       P, kForeign},
      {"alternative at a product", counted,
       with_events({event("e", {{"kind", "tagIs"}, {"path", json::Value::array({alternative("x")})},
                                {"alternativeId", "a"}})}),
       P, kForeign},
      {"primitive through a constrained draw", counted,
       with_events({event("e", {{"kind", "primitive"},
                                {"path", json::Value::array({step("y"), alternative("a")})},
                                {"predicate", occurs("p2")}})}),
       {}, {}},
      {"primitive at a product", counted,
       with_events({event("e", {{"kind", "primitive"}, {"path", json::Value::array()}, {"predicate", occurs("p0")}})}),
       P, kPrimitive},
      {"primitive with a foreign member", counted,
       with_events({event("e", {{"kind", "primitive"}, {"path", json::Value::array({step("x")})},
                                {"predicate", occurs("q0")}})}),
       "invalid_counting", "Choose a member belonging to this construction."},
  });
}

TEST(ProbabilityValidation, VariableDefinitions) {
  const auto counted = [] { return counting(); };
  // Works like with_events, with a single variable v. The rows show that the path is judged before
  // the member: with the member 7, a path through an alternative gives kTotal, while the path to x
  // gives the counting error about the member. An alternative step gives kTotal even at the root
  // product, where an event's path gives kForeign.
  const auto with_variable = [](json::Value definition) {
    return [definition](json::Value& m) { m["variables"] = json::Value::array({variable("v", definition)}); };
  };
  // Valid when used once. The row that lists it twice fails because a member may have just one
  // value, even if both entries agree.
  const json::Value member_value = {{"member", testing::member_ref("p", "p0")}, {"inputId", "s"}};
  run({
      {"unknown indicator event", kAtomsBase, with_variable(J(R"({"kind":"indicator","eventId":"e"})")), P,
       "Unknown indicator event."},
      {"value table with repeated rows", kAtomsBase,
       with_variable({{"kind", "valueTable"}, {"entries", rows({atom("a"), atom("a")})}}), P, kRows},
      {"occurrences valid", counted,
       with_variable({{"kind", "occurrences"}, {"path", json::Value::array({step("x")})},
                      {"member", testing::member_ref("p", "p1")}}),
       {}, {}},
      {"occurrences through an alternative, member unread", counted,
       with_variable({{"kind", "occurrences"}, {"path", json::Value::array({step("y"), alternative("a")})},
                      {"member", 7}}),
       P, kTotal},
      {"occurrences with a foreign member", counted,
       with_variable({{"kind", "occurrences"}, {"path", json::Value::array({step("x")})}, {"member", 7}}),
       "invalid_counting", "Choose a member belonging to this construction."},
      {"occurrences in atoms", kAtomsBase,
       with_variable({{"kind", "occurrences"}, {"path", json::Value::array()}, {"member", 7}}), P,
       "Select a Counting space."},
      {"member sum without values", counted,
       with_variable({{"kind", "memberSum"}, {"path", json::Value::array({step("x")})}, {"values", json::Value::array()}}),
       {}, {}},
      {"member sum with repeated members", counted,
       with_variable({{"kind", "memberSum"}, {"path", json::Value::array({step("x")})},
                      {"values", json::Value::array({member_value, member_value})}}),
       P, kMemberValues},
      {"member sum through an alternative", counted,
       with_variable({{"kind", "memberSum"}, {"path", json::Value::array({alternative("a")})},
                      {"values", json::Value::array()}}),
       P, kTotal},
      {"member sum at a product", counted,
       with_variable({{"kind", "memberSum"}, {"path", json::Value::array()}, {"values", json::Value::array({member_value})}}),
       P, kPrimitive},
  });
}

TEST(ProbabilityValidation, HelpersOfTheModel) {
  json::Value m = atoms_model();
  // The parameters p and b and the law inputs b and c overlap in b, so the expected set b, c, p
  // shows that input_ids() joins both sources and holds b once.
  m["parameters"] = J(R"([{"id":"p","name":"P"},{"id":"b","name":"B"}])");
  m["law"] = table_law(json::Value::array({{{"outcome", atom("a")}, {"inputId", "b"}},
                                           {{"outcome", atom("b")}, {"inputId", "c"}}}));
  const model::Specification spec = testing::read(m);
  EXPECT_EQ(spec.input_ids(), (std::set<std::string>{"b", "c", "p"}));
  EXPECT_FALSE(spec.has_duplicate_labels());
  // The third atom now has the first one's label. This is only reported by has_duplicate_labels();
  // the boundary row with 256 empty labels shows that validate() accepts it.
  m["space"]["outcomes"][2]["label"] = "L0";
  EXPECT_TRUE(testing::read(m).has_duplicate_labels());

  // Braces and the backslash are dropped from the name, since they would end the \text group or
  // begin a command: a{b}\c becomes abc.
  m["name"] = "a{b}\\c";
  EXPECT_EQ(testing::read(m).notation(), "\\text{abc}");
  m["name"] = "Dado {justo}";
  EXPECT_EQ(testing::read(m).notation(), "\\text{Dado justo}");
  // A name made up of dropped characters alone still gives a well-formed, empty group.
  m["name"] = "{}\\";
  EXPECT_EQ(testing::read(m).notation(), "\\text{}");
  // The percent sign is kept but escaped, because a bare one starts a comment in LaTeX and would
  // swallow the closing brace.
  m["name"] = "50% off";
  EXPECT_EQ(testing::read(m).notation(), "\\text{50\\% off}");

  // The empty path gives the root; a path into a constrained node stops at it.
  const model::Specification counted = testing::read(counting());
  auto root = counted.choice({});
  ASSERT_TRUE(root.has_value());
  EXPECT_TRUE(std::holds_alternative<counting::Choice::Product>(**root));
  // From the product to part y, a tagged union, and on to its alternative a. The result is the
  // constrained node itself, not the draw it wraps.
  auto inner = counted.choice({model::PathStep::ProductPart{"y"}, model::PathStep::Alternative{"a"}});
  ASSERT_TRUE(inner.has_value());
  EXPECT_TRUE(std::holds_alternative<counting::Choice::Constrained>(**inner));
  testing::expect_failure(spec.choice({}), P, kSelector);
}

TEST(ProbabilityValidation, EventRequestsCountTheirOwnNodes) {
  json::Value m = atoms_model();
  // Fills the model to its 128 nodes, so a request that shared the model's count would fail at its
  // first node.
  m["events"] = list(16, [](int i) { return event("e" + std::to_string(i), nots(7, whole())); });
  const model::Specification spec = testing::read(m);
  ASSERT_TRUE(spec.validate().has_value());
  // 1 + 8 nodes for the request alone: the model's 128 do not count.
  auto ref = model::read_event_expr(J(R"({"kind":"ref","eventId":"e3"})"));
  ASSERT_TRUE(ref.has_value());
  EXPECT_TRUE(spec.validate_event_request(*ref).has_value());
  // Sixteen references of nine nodes each under nine more nodes pass 128.
  json::Value wide = {{"kind", "any"}, {"terms", json::Value::array()}};
  // Eight terms of two references each keep every list within two to eight terms. With the outer
  // node the count is 1 + 8 + 16 × 9 = 153, although the request as written has just 25 nodes.
  for (int t = 0; t < 8; ++t)
    wide["terms"].push_back({{"kind", "all"}, {"terms", list(2, [](int) { return J(R"({"kind":"ref","eventId":"e0"})"); })}});
  auto many = model::read_event_expr(wide);
  ASSERT_TRUE(many.has_value());
  testing::expect_failure(spec.validate_event_request(*many), P, kNodes);
  // A request names no event of its own, so an unknown one is reported as such.
  testing::expect_failure(spec.validate_event_request(*model::read_event_expr(J(R"({"kind":"ref","eventId":"zz"})"))), P,
                          "Unknown event identity.");
}

}  // namespace
}  // namespace lumaro::probability::validate_tests
