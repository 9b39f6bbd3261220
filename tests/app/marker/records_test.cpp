// The JSON forms of the marker's records: which keys are always written (null
// or false when empty) and which are left out, as the page and stored page
// markings read them.
#include <gtest/gtest.h>

#include "app/marker/records.hpp"
#include "core/json/record.hpp"

namespace lumaro::service::marker {
namespace marker_records_test {
namespace {

// Keys come back in the order the object is walked, which is alphabetical. Expected lists must be
// written in that order too.
std::vector<std::string> keys_of(const json::Value& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// The whole list of keys is compared, so an optional key that slipped into a plain mark would fail
// here just as a missing one would.
TEST(MarkerRecords, AnOkMarkWritesItsAlwaysKeysAndNoOptionalOnes) {
  Mark mark;
  mark.verdict = Verdict::Ok;
  const json::Value written = json::to_value(mark);
  EXPECT_EQ(keys_of(written), (std::vector<std::string>{"against", "carried", "case", "chain", "code", "differsFrom",
                                                        "reading", "returns", "rule", "slip", "solves", "steps",
                                                        "thread", "verdict", "witness", "worth"}));
  EXPECT_EQ(written["verdict"], "ok");
  EXPECT_EQ(written["returns"], false);
  EXPECT_TRUE(written["slip"].is_null());
  // The 39 characters end right after the key "case", which pins the order and the compact spacing
  // without depending on that key's value.
  EXPECT_EQ(json::write(written).substr(0, 39), R"({"against":null,"carried":false,"case":)");
}

TEST(MarkerRecords, OptionalKeysAppearOnlyWhenSet) {
  Mark mark;
  mark.derivative = true;
  // Set to false on purpose, as is the triangle below: for these fields false is an answer and
  // must be written, while only an unset one is left out.
  mark.problem = false;
  mark.system = true;
  mark.triangle = false;
  mark.formula = json::Value{{"kind", "slope"}};
  mark.remainder = json::Value::object();
  mark.proof = json::Value::object();
  mark.put_in = std::vector<PutIn>{PutIn{"x", std::nullopt, json::Value{{"line", 1}}, false}};
  const json::Value written = json::to_value(mark);
  EXPECT_EQ(written["derivative"], true);
  EXPECT_EQ(written["problem"], false);
  EXPECT_EQ(written["system"], true);
  EXPECT_EQ(written["triangle"], false);
  EXPECT_EQ(written["formula"]["kind"], "slope");
  ASSERT_EQ(written["putIn"].size(), 1U);
  // A value the marker does not know is written as null, never left out.
  EXPECT_EQ(json::write(written["putIn"][0]), R"({"from":{"line":1},"sound":false,"symbol":"x","value":null})");

  // This flag behaves differently from the problem field: false removes the key altogether.
  mark.derivative = false;
  EXPECT_FALSE(json::to_value(mark).contains("derivative"));
}

TEST(MarkerRecords, ABlankMarkAndTheEmptyExercise) {
  const json::Value blank = json::to_value(Mark::blank("too_long"));
  EXPECT_EQ(blank["verdict"], "unjudged");
  EXPECT_EQ(blank["code"], "too_long");
  EXPECT_TRUE(blank["thread"].is_null());
  EXPECT_EQ(blank["carried"], false);
  // The marker number is spelled out as 22 instead of using the constant, so raising the marker's
  // version makes this line fail and has to be matched here.
  EXPECT_EQ(json::write(json::to_value(Marked{})), R"({"lines":[],"marker":22,"questions":0})");
}

TEST(MarkerRecords, SidesAndWitnessLeaveOutWhatIsEmpty) {
  // The residual is left minus right, 1 − 2 = −1. Nothing else is set, so only these three keys
  // may appear.
  Sides plain{json::Value(1), json::Value(2), json::Value(-1)};
  EXPECT_EQ(json::write(json::to_value(plain)), R"({"left":1,"residual":-1,"right":2})");

  Sides joined = plain;
  joined.undefined = true;
  // A false here is written, because it was set; in the plain sides above, where it was not, the
  // key is absent.
  joined.holds = false;
  joined.relations = {Related{json::Value(1), json::Value(2), "lt", true}};
  joined.joiner = "and";
  EXPECT_EQ(json::write(json::to_value(joined)),
            R"({"holds":false,"joiner":"and","left":1,"relations":[{"holds":true,"left":1,"operator":"lt","right":2}],)"
            R"("residual":-1,"right":2,"undefined":true})");

  Witness witness;
  witness.symbol = "x";
  witness.value = "3";
  witness.above = plain;
  witness.here = plain;
  EXPECT_EQ(keys_of(json::to_value(witness)), (std::vector<std::string>{"above", "here", "symbol", "value"}));
  // The list of tried values was empty until now, which is why its key was missing from the first
  // comparison. The single symbol and value stay beside it.
  witness.values = {Tried{"x", "1"}, Tried{"y", "2"}};
  witness.solves = "here";
  witness.outside = "";
  witness.near = true;
  EXPECT_EQ(keys_of(json::to_value(witness)),
            (std::vector<std::string>{"above", "here", "near", "outside", "solves", "symbol", "value", "values"}));
}

}  // namespace
}  // namespace marker_records_test
}  // namespace lumaro::service::marker
