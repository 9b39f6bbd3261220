/*
 * Checks the JSON forms of construction, measurement and reference records, mostly by reading a
 * text and writing it back. One string comparison thus covers reader and writer together, with the
 * word "refused" standing for a failed read. Two constant texts are already in the writer's exact
 * form, and most of the construction cases are made by changing one fragment of the smaller one. A
 * separate test covers the JSON value form and how references behave when a record is copied into
 * a new version.
 */
#include "app/foundation/records/geometry/records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/json/record.hpp"

namespace lumaro::foundation::geometry {
namespace {

// Reads the text as a T and writes the record out again. Any read error becomes "refused", so the
// cases show that a text is rejected but not why. No written record can be mistaken for that word,
// since a record's text starts with a brace.
template <class T>
std::string reread(std::string_view text) {
  auto read = json::from_text<T>(text);
  return read ? json::to_text(*read) : "refused";
}

// Must match the writer byte for byte, including key order and spacing, because it serves as both
// input and expected output. It fills the optional fields, leaves both interval bounds null, and
// holds one present and one null current value.
constexpr std::string_view kFull =
    R"({"id":"v2","constructionId":"k","notebookId":"n","parentVersionId":"v1","title":"Triangle",)"
    R"("scopeRef":{"scopeId":"g","versionId":"gv"},"members":[{"itemId":"a","versionId":"av"}],)"
    R"("parameters":[{"id":"k:parameter:t","name":"t","domain":{"intervals":[{"lower":null,"upper":null,)"
    R"("lowerClosed":false,"upperClosed":false}],"excludedPoints":[],"periodicExclusions":[]}}],)"
    R"("currentValues":{"k:parameter:t":{"kind":"rational","value":{"numerator":"1","denominator":"2"}},)"
    R"("k:parameter:u":null},"createdAt":"2026-01-01T00:00:00.000Z","branchOf":{"constructionId":"k0","versionId":"v0"}})";

// Only what a minimal construction needs; the options are written back as null.
constexpr std::string_view kBare =
    R"({"id":"v","constructionId":"k","notebookId":"n","parentVersionId":null,"title":"T",)"
    R"("scopeRef":{"scopeId":"g","versionId":"gv"},"members":[],"parameters":[],"currentValues":{},)"
    R"("createdAt":"","branchOf":null})";

// Makes a variant of kBare by replacing the first occurrence of a fragment. In kBare the first
// "constructionId" is the record's own key, so the case-different key tests the record and not a
// nested reference.
std::string bare_with(std::string_view replace, std::string_view by) {
  std::string text(kBare);
  const auto at = text.find(replace);
  // Stops the test if the fragment is absent. Otherwise a changed kBare would leave the text as it
  // was, and the case would no longer test the variation it names.
  if (at == std::string::npos) throw std::logic_error("no such text");
  text.replace(at, replace.size(), by);
  return text;
}

TEST(GeometryRecords, ConstructionReadAndWrite) {
  // Owning strings, because bare_with returns temporaries that a string_view would outlive.
  const std::pair<std::string, std::string> cases[] = {
      {std::string(kFull), std::string(kFull)},
      {std::string(kBare), std::string(kBare)},
      // Options left out, keys in another order, an unknown key with nested values.
      {R"({"branchOf":null,"createdAt":"","currentValues":{},"parameters":[],"members":[],"scopeRef":)"
       R"({"scopeId":"g","versionId":"gv"},"title":"T","notebookId":"n","constructionId":"k","id":"v","x":{"y":[1]}})",
       std::string(kBare)},
      // The current values come out in byte order of their keys.
      {bare_with(R"("currentValues":{})", R"("currentValues":{"b":null,"a":null,"B":null})"),
       bare_with(R"("currentValues":{})", R"("currentValues":{"B":null,"a":null,"b":null})")},
      // Refusals: a missing currentValues, a repeated title (even equal), a case-different key,
      // a null title, trailing text, an array in place of the object, wrong types.
      {bare_with(R"("currentValues":{},)", ""), "refused"},
      {bare_with(R"("title":"T",)", R"("title":"T","title":"T",)"), "refused"},
      {bare_with(R"("constructionId")", R"("ConstructionId")"), "refused"},
      {bare_with(R"("title":"T")", R"("title":null)"), "refused"},
      {std::string(kBare) + " {}", "refused"},
      {std::string(kBare) + "x", "refused"},
      {R"(["v","k","n",null,"T",{"scopeId":"g","versionId":"gv"},[],[],{},"",null])", "refused"},
      {bare_with(R"("currentValues":{})", R"("currentValues":[])"), "refused"},
      {bare_with(R"("currentValues":{})", R"("currentValues":{"a":3})"), "refused"},
      {bare_with(R"("currentValues":{})", R"("currentValues":{"a":{"value":1}})"), "refused"},
      {bare_with(R"("members":[])", R"("members":{})"), "refused"},
      {bare_with(R"("scopeRef":{"scopeId":"g","versionId":"gv"})", R"("scopeRef":null)"), "refused"},
      {bare_with(R"("branchOf":null)", R"("branchOf":"k0")"), "refused"},
      {bare_with(R"("parentVersionId":null)", R"("parentVersionId":3)"), "refused"},
      {bare_with(R"("branchOf":null)", R"("branchOf":{"constructionId":"k0"})"), "refused"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(reread<Construction>(text), expected) << text;
}

TEST(GeometryRecords, ConstructionValueFormAndCopies) {
  const Construction read = *Construction::from_text(kFull);
  // A null current value is kept as a key without a value, not dropped: "t" holds 1/2 and "u"
  // holds nothing, which makes two entries.
  EXPECT_EQ(read.current_values.size(), 2u);
  EXPECT_FALSE(read.current_values.at("k:parameter:u").has_value());
  // The value form reads back to an equal record; its keys are sorted.
  const json::Value value = read.to_value();
  // The value form starts with "branchOf" because its keys are sorted, whereas the text starts
  // with "id". The text therefore has an order of its own and cannot be a plain dump of the value
  // form.
  EXPECT_EQ(value.begin().key(), "branchOf");
  EXPECT_EQ(*Construction::from_value(value), read);
  EXPECT_EQ(read.to_text(), kFull);
  EXPECT_FALSE(Construction::from_value(json::Value::array()));
  EXPECT_FALSE(Construction::from_value(json::Value("text")));

  // References: versions of one construction share the construction id.
  Construction next = read;
  // Only the copy becomes "v3". The original must still answer "v2" below, so the two records
  // share no state.
  next.id = "v3";
  next.parent_version_id = read.id;
  EXPECT_EQ(read.reference(), (ConstructionRef{"k", "v2"}));
  EXPECT_EQ(next.reference().construction_id, read.reference().construction_id);
  // Equality covers the version too: (k, v3) and (k, v2) name the same construction but are
  // different references.
  EXPECT_NE(next.reference(), read.reference());
  // The same form as the keys of currentValues in kFull, which is how a value is matched to its
  // parameter.
  EXPECT_EQ(parameter_id("k", "t"), "k:parameter:t");
}

// Reading checks the shape of a measurement, not its meaning: any selector text is accepted, but a
// missing parameterId or half a reference is refused. A second object that was left out is written
// back as null.
TEST(GeometryRecords, MeasurementAndReference) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"constructionRef":{"constructionId":"k","versionId":"v"},"objectRef":{"itemId":"a","versionId":"av"},)"
       R"("selector":"distance","parameterId":"k:parameter:t","secondObjectRef":{"itemId":"b","versionId":"bv"}})",
       R"({"constructionRef":{"constructionId":"k","versionId":"v"},"objectRef":{"itemId":"a","versionId":"av"},)"
       R"("selector":"distance","parameterId":"k:parameter:t","secondObjectRef":{"itemId":"b","versionId":"bv"}})"},
      // An unknown selector, and distance without a second object, read unchanged.
      {R"({"constructionRef":{"constructionId":"k","versionId":"v"},"objectRef":{"itemId":"a","versionId":"av"},)"
       R"("selector":"area","parameterId":"p"})",
       R"({"constructionRef":{"constructionId":"k","versionId":"v"},"objectRef":{"itemId":"a","versionId":"av"},)"
       R"("selector":"area","parameterId":"p","secondObjectRef":null})"},
      {R"({"constructionRef":{"constructionId":"k","versionId":"v"},"objectRef":{"itemId":"a","versionId":"av"},)"
       R"("selector":"x"})",
       "refused"},
      {R"({"constructionRef":{"constructionId":"k"},"objectRef":{"itemId":"a","versionId":"av"},"selector":"x","parameterId":"p"})",
       "refused"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(reread<Measurement>(text), expected) << text;
  // An unknown key is accepted on reading and lost on writing, so a round trip does not preserve
  // extra data.
  EXPECT_EQ(reread<ConstructionRef>(R"({"constructionId":"k","versionId":"v","extra":1})"),
            R"({"constructionId":"k","versionId":"v"})");
  EXPECT_EQ(reread<ConstructionRef>(R"({"constructionId":"k"})"), "refused");
}

}  // namespace
}  // namespace lumaro::foundation::geometry
