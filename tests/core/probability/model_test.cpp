/*
 * Checks the reading and writing of probability models: JSON goes through `read_specification`
 * into typed records and comes back as a JSON value with `to_value` or as compact text with
 * `to_text`. The first tests follow whole models through that round trip and compare the two
 * written forms. A table of small edits to one valid model then marks the border between shapes
 * that read and shapes that don't, and the last test calls the readers for single parts directly.
 * What is checked is shape and not meaning, so many of the models name ids or outcomes that don't
 * fit their space.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/probability/model.hpp"
#include "tests/core/probability/support.hpp"

namespace lumaro::probability::model_tests {
namespace {

using testing::atoms_model;
using testing::J;

// A model that uses every kind of event, variable, path step and scalar
// reference, in its value form.
json::Value full_model() {
  // A product whose second part is a tagged union, so that paths can hold both kinds of step,
  // `productPart` and `alternative`.
  json::Value m = testing::counting_model(
      "[" + testing::named_pool(3) + "]",
      R"({"kind":"product","id":"pr","parts":[{"id":"x","label":"X","choice":)" + testing::draw("dx", 2, true, true) +
          R"(},{"id":"y","label":"Y","choice":{"kind":"taggedUnion","id":"u","alternatives":[{"id":"a1","label":"A","choice":)" +
          testing::draw("da", 1, true, false) + R"(}]}}]})",
      R"([{"id":"n","name":"n"}])");
  // The outcome {"x":[]} leaves out part "y" and is no outcome of this space. It still reads,
  // because outcomes are carried as plain JSON and not compared with the space here.
  m["law"] = J(R"({"kind":"relativeWeights","entries":[{"outcome":{"x":[]},"inputId":"w"}]})");
  // The test below picks events by index: `events[6]` must stay a `not` around an `any`, and
  // `events[8]` a comparison with the literal " 1/2 ". Insert new events after these or adjust the
  // indices. The keys of e2 mix a number, a string, an object and an array to show that each is
  // kept as given.
  m["events"] = J(R"([
    {"id":"e0","name":"","expression":{"kind":"empty"}},
    {"id":"e1","name":"W","expression":{"kind":"whole"}},
    {"id":"e2","name":"O","expression":{"kind":"outcomes","keys":[1,"1",{"b":1,"a":2},[null]]}},
    {"id":"e3","name":"P","expression":{"kind":"primitive","path":[{"kind":"productPart","partId":"x"}],
      "predicate":{"kind":"positionIs","position":1,"member":{"poolId":"p","memberId":"p0"}}}},
    {"id":"e4","name":"T","expression":{"kind":"tagIs","path":[{"kind":"productPart","partId":"y"}],"alternativeId":"a1"}},
    {"id":"e5","name":"R","expression":{"kind":"ref","eventId":"e1"}},
    {"id":"e6","name":"N","expression":{"kind":"not","term":{"kind":"any","terms":[{"kind":"whole"},{"kind":"empty"}]}}},
    {"id":"e7","name":"A","expression":{"kind":"all","terms":[{"kind":"ref","eventId":"e1"},{"kind":"valueCompare",
      "variableId":"v0","comparison":"le","value":{"kind":"parameter","parameterId":"n"}}]}},
    {"id":"e8","name":"V","expression":{"kind":"valueCompare","variableId":"v2","comparison":"gt","value":{"kind":"literal","value":" 1/2 "}}}
  ])");
  // The null outcome in v0 and the member 7 in v4 are deliberate: both fields take an arbitrary
  // JSON value and must return it unchanged.
  m["variables"] = J(R"([
    {"id":"v0","name":"table","definition":{"kind":"valueTable","entries":[{"outcome":null,"inputId":"t"}]}},
    {"id":"v1","name":"ind","definition":{"kind":"indicator","eventId":"e1"}},
    {"id":"v2","name":"occ","definition":{"kind":"occurrences","path":[{"kind":"productPart","partId":"x"}],"member":{"poolId":"p","memberId":"p1"}}},
    {"id":"v3","name":"sum","definition":{"kind":"memberSum","path":[{"kind":"productPart","partId":"x"}],
      "values":[{"member":{"poolId":"p","memberId":"p0"},"inputId":"s0"}]}},
    {"id":"v4","name":"alt","definition":{"kind":"occurrences","path":[{"kind":"alternative","alternativeId":"a1"}],"member":7}}
  ])");
  return m;
}

TEST(ProbabilityModel, ReadsAndWritesEveryKindBackToTheSameValue) {
  const json::Value source = full_model();
  const model::Specification spec = testing::read(source);
  // The source has to be written without any member that the reader ignores, or this comparison
  // would fail. The written value is printed on a mismatch.
  EXPECT_TRUE(json::equal(model::to_value(spec), source)) << json::write(model::to_value(spec));
  // Reading what was written gives an equal record; the copy is deep.
  EXPECT_EQ(testing::read(model::to_value(spec)), spec);
  // The term of a `Not` is held through a pointer, so a shallow copy would share it. The change is
  // made through the copy's pointer, and the two checks after it show that the copy differs and
  // that the original still holds its `Any`.
  model::Specification copy = spec.clone();
  *std::get<model::EventExpr::Not>(copy.events[6].expression).term = model::EventExpr::Whole{};
  EXPECT_NE(copy, spec);
  EXPECT_TRUE(std::holds_alternative<model::EventExpr::Any>(*std::get<model::EventExpr::Not>(spec.events[6].expression).term));
  // The literal keeps its text, spaces included.
  EXPECT_EQ(std::get<model::ScalarRef::Literal>(std::get<model::EventExpr::ValueCompare>(spec.events[8].expression).value).value,
            " 1/2 ");
}

TEST(ProbabilityModel, ValueFormSortsKeysAndCompactTextKeepsDeclarationOrder) {
  // One atom, one event and one variable are enough here, since the interest lies in the order of
  // keys within each record.
  json::Value source = atoms_model(1);
  source["events"] = J(R"([{"id":"e","name":"E","expression":{"kind":"valueCompare","variableId":"v",
    "comparison":"eq","value":{"kind":"literal","value":"1"}}}])");
  source["variables"] = J(R"([{"id":"v","name":"V","definition":{"kind":"valueTable","entries":[
    {"outcome":{"kind":"atom","id":"a"},"inputId":"x"}]}}])");
  const model::Specification spec = testing::read(source);
  const std::string sorted = json::write(model::to_value(spec));
  const std::string declared = model::to_text(spec);
  // The records keep their declared order, with `kind` first, but the outcome inside the value
  // table comes out as id before kind although the source has them the other way round. It is
  // stored as a plain JSON value, whose object keys are sorted, and not as a record with an order
  // of its own.
  EXPECT_EQ(declared,
            R"({"kind":"probabilityInvestigation","name":"Experiment","experiment":"","parameters":[],)"
            R"("space":{"kind":"atoms","outcomes":[{"id":"a","label":"L0"}]},"law":{"kind":"uniform"},)"
            R"("events":[{"id":"e","name":"E","expression":{"kind":"valueCompare","variableId":"v","comparison":"eq",)"
            R"("value":{"kind":"literal","value":"1"}}}],"variables":[{"id":"v","name":"V","definition":)"
            R"({"kind":"valueTable","entries":[{"outcome":{"id":"a","kind":"atom"},"inputId":"x"}]}}]})");
  // Checking the beginning is enough to show the sorting: "events" now comes before "experiment"
  // and "kind", and "comparison" before "kind" inside the expression.
  EXPECT_TRUE(sorted.starts_with(R"({"events":[{"expression":{"comparison":"eq","kind":"valueCompare","value":)"
                                 R"({"kind":"literal","value":"1"},"variableId":"v"},"id":"e","name":"E"}],)"
                                 R"("experiment":"","kind":"probabilityInvestigation","law":{"kind":"uniform"},)"))
      << sorted;
  // Both texts hold the same members and the same values without extra spaces, so a different
  // order cannot change the length. A member missing from one of them would.
  EXPECT_EQ(sorted.size(), declared.size());
  // Minimal escapes in the compact text: controls, quote and backslash only.
  source["name"] = "a\"\\\x01\n/\xc3\xa9";
  EXPECT_TRUE(model::to_text(testing::read(source)).find(R"("name":"a\"\\\u0001\n/é")") != std::string::npos);
}

TEST(ProbabilityModel, FieldlessKindsIgnoreTheRestAndWriteTheirTagAlone) {
  json::Value source = atoms_model();
  // The uniform law has no fields, and surplus members next to its tag are tolerated. Kinds that
  // do have fields are strict: the table below rejects an extra member beside the entries of
  // "probabilities" and beside a `ref`.
  source["law"] = J(R"({"entries":[{"outcome":1,"inputId":"x"}],"kind":"uniform"})");
  // The surplus `keys` would be valid for an `outcomes` expression in the first event, but is a
  // string and not a list in the second, so it can't have been read as one. The second event also
  // places its tag last.
  source["events"] = J(R"([{"id":"e","name":"","expression":{"kind":"whole","keys":[1]}},
                           {"id":"f","name":"","expression":{"keys":"x","kind":"empty"}}])");
  const model::Specification spec = testing::read(source);
  // Writing must drop the surplus, so these models don't return to the value they were read from,
  // unlike those of the round-trip test.
  EXPECT_EQ(json::write(model::to_value(spec.law)), R"({"kind":"uniform"})");
  EXPECT_EQ(json::write(model::to_value(spec.events[0].expression)), R"({"kind":"whole"})");
  EXPECT_EQ(json::write(model::to_value(spec.events[1].expression)), R"({"kind":"empty"})");
}

// Each case replaces one member of a valid model (a JSON Pointer) and says
// whether the result still reads.
struct Shape {
  const char* what;
  // The parent of the place it names must exist in the base model; the last step may be new, as in
  // "/extra".
  const char* pointer;
  const char* value;  // JSON text; empty removes the member
  bool reads;
};

// Tags are matched with their case, and a missing member differs from a null one: `occurrences`
// reads with a null `member` but not without any. Rows that read in spite of odd content, such as
// the comparison "<=", the model kind "other", an `all` with no terms or a repeated key, show that
// the reader accepts any text or list of the right type there.
const Shape kShapes[] = {
    {"probabilities without entries", "/law", R"({"kind":"probabilities"})", false},
    {"extra member beside entries", "/law", R"({"kind":"probabilities","entries":[],"x":1})", false},
    {"law null", "/law", "null", false},
    {"space tag case", "/space/kind", R"("Atoms")", false},
    {"space without kind", "/space", R"({"outcomes":[]})", false},
    {"space tag not text", "/space/kind", "1", false},
    {"no variables", "/variables", "", false},
    {"empty variables", "/variables", "[]", true},
    {"unknown model member", "/extra", "1", false},
    {"name null", "/name", "null", false},
    {"kind any text", "/kind", R"("other")", true},
    {"row with null outcome", "/law", R"({"kind":"probabilities","entries":[{"outcome":null,"inputId":"x"}]})", true},
    {"row with extra member", "/law",
     R"({"kind":"probabilities","entries":[{"outcome":1,"inputId":"x","weight":2}]})", false},
    {"row input not text", "/law", R"({"kind":"probabilities","entries":[{"outcome":1,"inputId":1}]})", false},
    {"step with label", "/events/0/expression",
     R"({"kind":"tagIs","path":[{"kind":"productPart","partId":"x","label":"L"}],"alternativeId":"a"})", false},
    {"step kind case", "/events/0/expression",
     R"({"kind":"tagIs","path":[{"kind":"ProductPart","partId":"x"}],"alternativeId":"a"})", false},
    {"step field first", "/events/0/expression",
     R"({"kind":"tagIs","path":[{"partId":"x","kind":"productPart"}],"alternativeId":"a"})", true},
    {"path not array", "/events/0/expression", R"({"kind":"tagIs","path":{},"alternativeId":"a"})", false},
    {"literal as number", "/events/0/expression",
     R"({"kind":"valueCompare","variableId":"v","comparison":"eq","value":{"kind":"literal","value":1}})", false},
    {"parameter null", "/events/0/expression",
     R"({"kind":"valueCompare","variableId":"v","comparison":"eq","value":{"kind":"parameter","parameterId":null}})",
     false},
    {"comparison as sign", "/events/0/expression",
     R"({"kind":"valueCompare","variableId":"v","comparison":"<=","value":{"kind":"literal","value":"1"}})", true},
    {"ref with extra member", "/events/0/expression", R"({"kind":"ref","eventId":"e","keys":[]})", false},
    {"event with extra member", "/events/0/label", R"("x")", false},
    {"expression kind case", "/events/0/expression", R"({"kind":"Whole"})", false},
    {"expression without kind", "/events/0/expression", R"({"keys":[]})", false},
    {"not without term", "/events/0/expression", R"({"kind":"not"})", false},
    {"all without terms", "/events/0/expression", R"({"kind":"all","terms":[]})", true},
    {"keys of any values", "/events/0/expression", R"({"kind":"outcomes","keys":[1,"a",{},[],1]})", true},
    {"ten levels deep", "/events/0/expression",
     R"({"kind":"not","term":{"kind":"not","term":{"kind":"not","term":{"kind":"not","term":{"kind":"not","term":
        {"kind":"not","term":{"kind":"not","term":{"kind":"not","term":{"kind":"not","term":{"kind":"empty"}}}}}}}}}})",
     true},
    {"bad inner predicate", "/events/0/expression",
     R"({"kind":"primitive","path":[],"predicate":{"kind":"occurrences","member":1}})", false},
    {"value table with path", "/variables/0/definition", R"({"kind":"valueTable","entries":[],"path":[]})", false},
    {"variable fourth member", "/variables/0/unit", R"("m")", false},
    {"variable kind case", "/variables/0/definition", R"({"kind":"ValueTable","entries":[]})", false},
    {"occurrences without member", "/variables/0/definition", R"({"kind":"occurrences","path":[]})", false},
    {"occurrences member null", "/variables/0/definition", R"({"kind":"occurrences","path":[],"member":null})", true},
    {"occurrences member string", "/variables/0/definition", R"({"kind":"occurrences","path":[],"member":"p"})",
     true},
    {"member sum without values", "/variables/0/definition", R"({"kind":"memberSum","path":[],"values":[]})", true},
    {"member value extra", "/variables/0/definition",
     R"({"kind":"memberSum","path":[],"values":[{"member":1,"inputId":"x","n":1}]})", false},
};

// The base holds one event and one variable because many pointers go through "/events/0" and
// "/variables/0". It must itself read, or the rows that expect a failure would pass for the wrong
// reason.
TEST(ProbabilityModel, ReadsOnlyTheWrittenShapes) {
  json::Value base = atoms_model();
  base["events"] = J(R"([{"id":"e","name":"E","expression":{"kind":"whole"}}])");
  base["variables"] = J(R"([{"id":"v","name":"V","definition":{"kind":"indicator","eventId":"e"}}])");
  for (const Shape& shape : kShapes) {
    // A fresh copy for each row, so that one edit does not carry over into the next.
    json::Value model = base;
    const json::Value::json_pointer at(shape.pointer);
    // Erasing works on the containing object, hence the parent pointer and the last key. The other
    // branch uses `[]` and not `at`, as it has to create members such as "/events/0/label" that
    // the base lacks.
    if (*shape.value == '\0')
      model.at(at.parent_pointer()).erase(at.back());
    else
      model[at] = J(shape.value);
    // A mismatch is reported with the row's description and the loop goes on, so one run shows
    // every row that disagrees.
    EXPECT_EQ(model::read_specification(model).has_value(), shape.reads) << shape.what;
  }
}

TEST(ProbabilityModel, ReadsLawsExpressionsAndPathsOnTheirOwn) {
  EXPECT_TRUE(model::read_law(J(R"({"kind":"relativeWeights","entries":[]})")).has_value());
  // The name of a law on its own is not a law; it must be an object with a `kind`.
  EXPECT_FALSE(model::read_law(J(R"("uniform")")).has_value());
  EXPECT_FALSE(model::read_event_expr(J("1")).has_value());
  const auto path = model::read_path(J(R"([{"kind":"productPart","partId":"a"},{"kind":"alternative","alternativeId":"b"}])"));
  // Stops the test here on failure, because the lines below dereference `path`.
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->size(), 2u);
  // The keys of each step are sorted on writing, so `alternativeId` moves ahead of `kind` while
  // `partId` stays behind it. The steps themselves keep their order, which is what gives a path
  // its meaning.
  EXPECT_EQ(json::write(model::to_value(*path)),
            R"([{"kind":"productPart","partId":"a"},{"alternativeId":"b","kind":"alternative"}])");
  // A single step must still be wrapped in an array.
  EXPECT_FALSE(model::read_path(J(R"({"kind":"productPart","partId":"a"})")).has_value());
  // A list of entries can be written without a law around it. The outcome is given as kind before
  // id and comes back sorted, like the keys of the entry itself.
  const std::vector<model::Entry> rows{{J(R"({"kind":"atom","id":"a"})"), "x"}};
  EXPECT_EQ(json::write(model::to_value(rows)), R"([{"inputId":"x","outcome":{"id":"a","kind":"atom"}}])");
}

}  // namespace
}  // namespace lumaro::probability::model_tests
