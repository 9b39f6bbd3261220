/*
 * Checks how counting specifications are read from JSON, written back in two forms and cloned. One
 * large sample, kRich, feeds the round-trip, key-order and clone tests, while small texts built
 * with space_text probe what the reader accepts. The reader checks structure such as field names,
 * JSON types and kind tags, and leaves many questions of meaning open. The writers differ in key
 * order: to_value leads to sorted keys, and to_text keeps declaration order with the kind first.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/counting/records.hpp"
#include "tests/core/counting/support.hpp"

namespace lumaro::counting::records_tests {
namespace {

using testing::J;
using testing::space_text;

// Every kind of pool, size, node and condition once.
const std::string kRich = space_text(
    R"([{"kind":"named","id":"p","name":"Pool","members":[{"id":"a","label":"A"},{"id":"b","label":"B"}]},)"
    R"({"kind":"indexed","id":"q","name":"Big","size":{"kind":"parameter","parameterId":"n"}}])",
    R"({"kind":"product","id":"root","parts":[)"
    R"({"id":"x","label":"X","choice":{"kind":"draw","id":"d","poolId":"p","length":{"kind":"literal","value":"2"},)"
    R"("order":"ordered","repetition":"allowed","slotLabels":["first","second"]}},)"
    R"({"id":"y","label":"Y","choice":{"kind":"taggedUnion","id":"u","alternatives":[)"
    R"({"id":"z","label":"Z","choice":{"kind":"multisetArrangement","id":"m","types":[)"
    R"({"id":"t","label":"T","multiplicity":{"kind":"literal","value":"2"}}]}}]}},)"
    R"({"id":"w","label":"W","choice":{"kind":"constrained","id":"c","base":{"kind":"draw","id":"e","poolId":"q",)"
    R"("length":{"kind":"parameter","parameterId":"n"},"order":"unordered","repetition":"forbidden"},)"
    R"("predicate":{"kind":"all","terms":[{"kind":"occurrences","member":{"index":"1","poolId":"q"},)"
    R"("comparison":"ge","bound":{"kind":"literal","value":"1"}},{"kind":"not","term":{"kind":"positionIs",)"
    R"("position":4294967295,"member":null}},{"kind":"any","terms":[]}]}}}]})",
    R"([{"id":"n","name":"n"}])");

// The sample is itself written in declaration order, so it serves as both the input and the
// expected output. Adding a field or changing the order in a record means changing the sample in
// step.
TEST(CountingRecords, BothWritersRoundTripEveryKind) {
  const auto read = read_specification(J(kRich));
  ASSERT_TRUE(read.has_value()) << read.error().message;
  // The compact text keeps declaration order, so it is the input text itself.
  EXPECT_EQ(to_text(*read), kRich);
  // The value route is compared as structures because its key order differs from the sample,
  // whereas the text route can be compared character by character.
  const auto from_value = read_specification(to_value(*read));
  ASSERT_TRUE(from_value.has_value());
  EXPECT_EQ(*from_value, *read);
  const auto from_text = read_specification(J(to_text(*read)));
  ASSERT_TRUE(from_text.has_value());
  EXPECT_EQ(to_text(*from_text), kRich);
}

// Each search looks for a fragment whose neighboring keys reveal the order. In the sorted form
// "id" comes before "kind", and "alternatives", "base" and "bound" come before both. In the
// compact form "kind" opens the object, followed by fields in declaration order.
TEST(CountingRecords, ValueFormSortsKeysAndCompactTextPutsKindFirst) {
  const Specification s = *read_specification(J(kRich));
  const std::string value_text = json::write(to_value(s));
  EXPECT_NE(value_text.find(R"({"id":"p","kind":"named","members":[{"id":"a","label":"A"})"), std::string::npos);
  EXPECT_NE(value_text.find(R"({"id":"q","kind":"indexed","name":"Big","size":{"kind":"parameter","parameterId":"n"}})"),
            std::string::npos);
  EXPECT_NE(value_text.find(R"("choice":{"id":"d","kind":"draw","length":{"kind":"literal","value":"2"},"order":"ordered","poolId":"p","repetition":"allowed","slotLabels":["first","second"]})"),
            std::string::npos);
  EXPECT_NE(value_text.find(R"({"bound":{"kind":"literal","value":"1"},"comparison":"ge","kind":"occurrences","member":)"),
            std::string::npos);
  // A null member is written out as null rather than dropped, unlike absent slotLabels.
  EXPECT_NE(value_text.find(R"({"kind":"positionIs","member":null,"position":4294967295})"), std::string::npos);
  EXPECT_NE(value_text.find(R"({"alternatives":[{"choice":)"), std::string::npos);
  EXPECT_NE(value_text.find(R"({"base":{"id":"e")"), std::string::npos);
  const std::string text = to_text(s);
  EXPECT_NE(text.find(R"({"kind":"named","id":"p","name":"Pool","members":)"), std::string::npos);
  EXPECT_NE(text.find(R"({"kind":"occurrences","member":{"index":"1","poolId":"q"},"comparison":"ge","bound":)"),
            std::string::npos);
}

// Separates shape from meaning. An unknown order such as "sideways", a comparison "gt", empty ids,
// a numeric member and a constraint over a product all read successfully, so code that uses a
// specification can't take a successful read as proof that these values make sense.
TEST(CountingRecords, ReadsOnlyTheJsonShape) {
  const std::string pool = R"([{"kind":"named","id":"p","name":"P","members":[]}])";
  const std::string draw = R"({"kind":"draw","id":"d","poolId":"p","length":{"kind":"literal","value":"2"},"order":"ordered","repetition":"allowed"})";
  // The flag says whether the text must read; what it reads into isn't examined in this table.
  struct Case {
    std::string text;
    bool reads;
  };
  // Objects must have exactly the known fields. Unknown, missing or null ones fail, except that
  // slotLabels may be null or absent. Kind tags are case-sensitive, but may stand anywhere in the
  // object. Arrays are accepted as a positional form with the tag first and the fields in
  // declaration order, and can be mixed with objects at any nested level shown here. A draw array
  // may leave out its trailing slotLabels, but extra elements make it fail.
  const Case cases[] = {
      {space_text(pool, draw), true},
      {R"({"kind":"other","name":"","parameters":[],"pools":[],"root":{"kind":"product","id":"","parts":[]}})", true},
      {R"({"kind":"x","name":"n","parameters":[],"root":{"kind":"product","id":"r","parts":[]}})", false},
      {R"({"kind":"x","name":"n","parameters":[],"pools":null,"root":{"kind":"product","id":"r","parts":[]}})", false},
      {R"({"kind":"x","name":"n","parameters":[],"pools":[],"root":{"kind":"product","id":"r","parts":[]},"extra":1})", false},
      {space_text(pool, draw, R"([{"id":"a","name":"a","label":"x"}])"), false},
      {space_text(R"([{"kind":"indexed","id":"p","name":"P","size":{"kind":"literal","value":"3"},"members":[]}])", draw), false},
      {space_text(R"([{"kind":"Named","id":"p","name":"P","members":[]}])", draw), false},
      {space_text(R"([{"id":"p","name":"P","members":[]}])", draw), false},
      {space_text(R"([{"id":"p","name":"P","members":[],"kind":"named"}])", draw), true},
      {space_text(R"([{"kind":"named","id":"p","name":"P","members":null}])", draw), false},
      {space_text(R"([{"kind":"indexed","id":"p","name":"P","size":null}])", draw), false},
      {space_text(R"([["indexed","p","P",{"kind":"literal","value":"3"}]])", draw), true},
      {space_text(R"([["indexed","p","P",["literal","3"]]])", draw), true},
      {space_text(R"([{"kind":"indexed","id":"p","name":"P","size":{"kind":"literal","value":10}}])", draw), false},
      {space_text(R"([{"kind":"indexed","id":"p","name":"P","size":{"kind":"Literal","value":"10"}}])", draw), false},
      {space_text(pool, R"({"kind":"draw","id":"d","poolId":"p","length":{"kind":"literal","value":"2"},"order":"sideways","repetition":"allowed","slotLabels":null})"), true},
      {space_text(pool, R"({"kind":"draw","id":"d","poolId":"p","length":{"kind":"literal","value":"2"},"order":"ordered","repetition":"allowed","label":"x"})"), false},
      {space_text(pool, R"({"kind":"Draw","id":"d","poolId":"p","length":{"kind":"literal","value":"2"},"order":"ordered","repetition":"allowed"})"), false},
      {space_text(pool, R"({"id":"d","poolId":"p","length":{"kind":"literal","value":"2"},"order":"ordered","repetition":"allowed"})"), false},
      {space_text(pool, R"({"kind":"product","id":"r","parts":[],"types":[]})"), false},
      {space_text(pool, R"(["draw","d","p",["literal","2"],"ordered","allowed"])"), true},
      {space_text(pool, R"(["draw","d","p",["literal","2"],"ordered","allowed",["a","b"]])"), true},
      {space_text(pool, R"(["draw","d","p",["literal","2"],"ordered","allowed",["a","b"],1,2])"), false},
      {space_text(pool, R"([])"), false},
      {space_text(pool, R"({"kind":"constrained","id":"c","base":{"kind":"product","id":"r","parts":[]},"predicate":{"kind":"any","terms":[]}})"), true},
      {space_text(pool, R"({"kind":"constrained","id":"c","base":)" + draw + R"(,"predicate":{"kind":"not","term":[]}})"), false},
      {space_text(pool, R"({"kind":"constrained","id":"c","base":)" + draw + R"(,"predicate":{"kind":"all","terms":{}}})"), false},
      {space_text(pool, R"({"kind":"constrained","id":"c","base":)" + draw + R"(,"predicate":{"kind":"all","terms":[{"kind":"not","term":{"kind":"Occurrences"}}]}})"), false},
      {space_text(pool, R"({"kind":"constrained","id":"c","base":)" + draw + R"(,"predicate":["positionIs",0,{"typeId":"t"}]})"), true},
      {space_text(pool, R"({"kind":"constrained","id":"c","base":)" + draw + R"(,"predicate":{"kind":"occurrences","member":1,"comparison":"gt","bound":["literal","1"]}})"), true},
      {space_text(pool, R"({"kind":"constrained","id":"c","base":)" + draw + R"(,"predicate":{"kind":"occurrences","member":1,"comparison":1,"bound":["literal","1"]}})"), false},
      {space_text(pool, R"({"kind":"constrained","id":"c","base":)" + draw + R"(,"predicate":{"kind":"occurrences","member":1,"comparison":"eq"}})"), false},
      {space_text(pool, R"({"kind":"constrained","id":"c","base":)" + draw + R"(,"predicate":{"kind":"positionis","position":0,"member":1}})"), false},
      {space_text(pool, R"({"kind":"constrained","id":"c","base":)" + draw + R"(,"predicate":{"kind":"positionIs","position":0,"member":1,"label":"x"}})"), false},
  };
  for (const Case& c : cases) {
    const auto read = read_specification(J(c.text));
    EXPECT_EQ(read.has_value(), c.reads) << c.text;
  }
  // The positional form needs all five elements; here the root is missing.
  EXPECT_FALSE(read_specification(J(R"(["countingInvestigation","n",[],[]])")).has_value());
  // Parameters, pools, members and sizes are all positional here, to show that the array form
  // means the same as the object form read next.
  const auto positional = read_specification(
      J(R"(["countingInvestigation","n",[["n","n"]],[["named","p","P",[["a","A"]]]],["draw","d","p",["parameter","n"],"ordered","allowed"]])"));
  ASSERT_TRUE(positional.has_value());
  const auto object = read_specification(J(space_text(
      R"([{"kind":"named","id":"p","name":"P","members":[{"id":"a","label":"A"}]}])",
      R"({"kind":"draw","id":"d","poolId":"p","length":{"kind":"parameter","parameterId":"n"},"order":"ordered","repetition":"allowed"})",
      R"([{"id":"n","name":"n"}])")));
  ASSERT_TRUE(object.has_value());
  // The name is the one intended difference: the array says "n" and space_text supplies "Space".
  // Aligning it on a copy lets the equality check cover everything else.
  Specification renamed = *positional;
  renamed.name = "Space";
  EXPECT_EQ(renamed, *object);
}

// The bounds are 0 and 2^32 - 1. The value 4294967296 must be refused rather than wrapped around
// to 0, and fractions are refused rather than rounded.
TEST(CountingRecords, PositionIsAnUnsigned32BitNumber) {
  const std::string pool = R"([{"kind":"named","id":"p","name":"P","members":[]}])";
  const std::string draw = R"({"kind":"draw","id":"d","poolId":"p","length":{"kind":"literal","value":"2"},"order":"ordered","repetition":"allowed"})";
  // The position is spliced in as raw JSON, so the last entry, with its escaped quotes, tests a
  // string, which must not be converted to a number.
  for (const auto& [position, reads] : std::initializer_list<std::pair<std::string, bool>>{
           {"0", true}, {"4294967295", true}, {"-1", false}, {"1.5", false}, {"4294967296", false}, {"\"0\"", false}}) {
    const std::string text = space_text(pool, R"({"kind":"constrained","id":"c","base":)" + draw +
                                                  R"(,"predicate":{"kind":"positionIs","position":)" + position +
                                                  R"(,"member":null}})");
    EXPECT_EQ(read_specification(J(text)).has_value(), reads) << position;
  }
}

// Null and a missing field both read as no labels, and both writers then leave the field out. An
// empty list is a distinct state that has to survive, so code must not treat an empty vector as
// absent.
TEST(CountingRecords, SlotLabelsStayAbsentEmptyOrListed) {
  const std::string pool = R"([{"kind":"named","id":"p","name":"P","members":[]}])";
  // The closing brace is left off on purpose, so that each case can append its own slotLabels
  // field and close the object.
  const std::string base = R"({"kind":"draw","id":"d","poolId":"p","length":{"kind":"literal","value":"0"},"order":"ordered","repetition":"allowed")";
  const Specification absent = *read_specification(J(space_text(pool, base + R"(,"slotLabels":null})")));
  EXPECT_FALSE(std::get<Choice::Draw>(absent.root).slotLabels.has_value());
  EXPECT_EQ(to_text(absent).find("slotLabels"), std::string::npos);
  EXPECT_EQ(json::to_value(absent.root).contains("slotLabels"), false);
  const Specification empty = *read_specification(J(space_text(pool, base + R"(,"slotLabels":[]})")));
  ASSERT_TRUE(std::get<Choice::Draw>(empty.root).slotLabels.has_value());
  EXPECT_NE(to_text(empty).find(R"("slotLabels":[])"), std::string::npos);
  // The positional form has no seventh element here, which must also read as absent labels.
  const auto node = read_choice(J(R"(["draw","d","p",["literal","2"],"ordered","allowed"])"));
  ASSERT_TRUE(node.has_value());
  EXPECT_FALSE(std::get<Choice::Draw>(*node).slotLabels.has_value());
}

// The edits reach every kind of nested storage in turn: a pool's members, a size inside a draw,
// the base held behind a pointer and a predicate's list of terms. If clone shared any of these,
// the text of the source would change.
TEST(CountingRecords, ACloneSharesNothing) {
  const Specification source = *read_specification(J(kRich));
  const std::string before = to_text(source);
  Specification copy = source.clone();
  // These references point into the copy, so the changes made through them land there. The indices
  // follow the sample: part 0 is the draw and part 2 the constrained node, and std::get throws if
  // the kinds there no longer match.
  auto& parts = std::get<Choice::Product>(copy.root).parts;
  std::get<Pool::Named>(copy.pools[0]).members[0].label = "changed";
  std::get<SizeRef::Literal>(std::get<Choice::Draw>(parts[0].choice).length).value = "9";
  auto& constrained = std::get<Choice::Constrained>(parts[2].choice);
  std::get<Choice::Draw>(*constrained.base).id = "other";
  std::get<Predicate::All>(constrained.predicate).terms.pop_back();
  // Cloning a single node must be just as independent: clearing the parts of this second clone
  // leaves the three parts of the first in place.
  Choice node = copy.root.clone();
  std::get<Choice::Product>(node).parts.clear();
  EXPECT_EQ(to_text(source), before);
  // Guards the test itself, since the source would also stay unchanged if the edits had no effect.
  EXPECT_NE(to_text(copy), before);
  EXPECT_EQ(std::get<Choice::Product>(copy.root).parts.size(), 3u);
}

}  // namespace
}  // namespace lumaro::counting::records_tests
