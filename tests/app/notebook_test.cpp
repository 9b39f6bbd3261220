/*
 * Pins the JSON forms of the notebook records by comparing whole texts. Two writers are exercised:
 * json::to_text, which puts members in a fixed record order, and json::to_value followed by
 * json::write, which sorts them by key. The readers are checked by round trip and by texts they
 * must refuse. Several tests share the stroke from sample_stroke, so changing its numbers means
 * changing the expected literals as well.
 */
#include "app/model/notebook.hpp"

#include <gtest/gtest.h>

#include "core/json/record.hpp"

namespace lumaro::model {
namespace {

// The numbers cover the ways a double is written: whole (12), fractional (600.5), very small
// (0.000001 and 1e-7) and large but whole (86400000).
Stroke sample_stroke() {
  return Stroke{"s-1", Surface{800, 600.5}, "pen",
                {Sample{12, 0.5, 0, 0.000001}, Sample{13.25, 1e-7, 86400000, 1}}};
}

TEST(NotebookRecords, CompactTextsAreByteExact) {
  // Whole doubles keep a ".0" so that they stay floats in the text: 800 becomes 800.0 and 86400000
  // becomes 86400000.0, without an exponent. Small ones do take an exponent: 0.000001 becomes
  // 1e-6.
  EXPECT_EQ(json::to_text(sample_stroke()),
            R"({"id":"s-1","surface":{"width":800.0,"height":600.5},"pointerType":"pen","samples":[{"x":12.0,"y":0.5,"elapsedMs":0.0,"pressure":1e-6},{"x":13.25,"y":1e-7,"elapsedMs":86400000.0,"pressure":1.0}]})");
  // An empty optional is written as null and an empty list as [], so neither member is ever left
  // out of these texts.
  EXPECT_EQ(json::to_text(SourceRevision{"r-1", std::nullopt, {}}), R"({"id":"r-1","parentId":null,"activeStrokeIds":[]})");
  EXPECT_EQ(json::to_text(SourceRevision{"r-2", "r-1", {"a", "b"}}), R"({"id":"r-2","parentId":"r-1","activeStrokeIds":["a","b"]})");
  EXPECT_EQ(json::to_text(Candidate{"c", "r", "x^{2}", "valid", std::nullopt}),
            R"({"id":"c","sourceRevisionId":"r","latex":"x^{2}","status":"valid","error":null})");
  EXPECT_EQ(json::to_text(std::vector<Stroke>{}), "[]");
}

TEST(NotebookRecords, ValueFormsSortKeysAndWriteNulls) {
  // The third and fourth initialisers are the schema version (16) and the revision (3). They
  // differ so that swapping the two would show in the text. The title checks that quotes are
  // escaped while the accented letter is written unchanged.
  Notebook n{"n-1", "Álgebra \"1\"", 16, 3, std::nullopt, "2026-12-16T10:00:00.000Z", "pt"};
  EXPECT_EQ(json::write(json::to_value(n)),
            R"({"currentMathRevisionId":null,"id":"n-1","notation":"pt","revision":3,"schemaVersion":16,"title":"Álgebra \"1\"","updatedAt":"2026-12-16T10:00:00.000Z"})");
  EXPECT_EQ(json::write(json::to_value(std::vector<Notebook>{n})).front(), '[');
  EXPECT_EQ(json::write(json::to_value(sample_stroke().samples[0])), R"({"elapsedMs":0.0,"pressure":1e-6,"x":12.0,"y":0.5})");
}

TEST(NotebookRecords, StrokeReadersRoundTripAndRefuse) {
  const std::string good = json::to_text(sample_stroke());
  // Whitespace after the object is accepted; the last entry of the refused list shows that another
  // character there is not.
  auto back = json::from_text<Stroke>(good + " \n\r\t");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, sample_stroke());
  EXPECT_EQ(json::to_text(*back), good);

  // Integer coordinates read as floats and come back with ".0".
  auto ints = json::from_text<Stroke>(R"({"samples":[{"x":12,"y":0,"elapsedMs":5,"pressure":1}],"pointerType":"touch","surface":{"height":10,"width":20},"id":"s"})");
  // The members arrive in another order, with samples first and id last, and are written back in
  // record order.
  ASSERT_TRUE(ints.has_value());
  EXPECT_EQ(json::to_text(*ints),
            R"({"id":"s","surface":{"width":20.0,"height":10.0},"pointerType":"touch","samples":[{"x":12.0,"y":0.0,"elapsedMs":5.0,"pressure":1.0}]})");

  // Each entry has one fault: a repeated key, an unknown key at the top, in the surface or in a
  // sample, a missing member, text for a number, null for text, or a character after the end.
  const char* refused[] = {
      R"({"id":"s","id":"t","surface":{"width":1,"height":1},"pointerType":"pen","samples":[]})",
      R"({"id":"s","surface":{"width":1,"height":1},"pointerType":"pen","samples":[],"extra":1})",
      R"({"id":"s","surface":{"width":1,"height":1,"depth":1},"pointerType":"pen","samples":[]})",
      R"({"id":"s","surface":{"width":1,"height":1},"pointerType":"pen","samples":[{"x":1,"y":1,"elapsedMs":1,"pressure":1,"tilt":0}]})",
      R"({"id":"s","surface":{"width":1,"height":1},"pointerType":"pen"})",
      R"({"id":"s","surface":{"width":"1","height":1},"pointerType":"pen","samples":[]})",
      R"({"id":"s","surface":{"width":1,"height":1},"pointerType":null,"samples":[]})",
      R"({"id":"s","surface":{"width":1,"height":1},"pointerType":"pen","samples":[]}x)",
  };
  for (const char* text : refused) EXPECT_FALSE(json::from_text<Stroke>(text).has_value()) << text;

  // The value reader (command arguments) applies the same rules.
  EXPECT_TRUE(json::from_value<Stroke>(*json::parse(good)).has_value());
  // Entry 1 is well-formed JSON with an unknown "extra" member, so parsing succeeds and the
  // refusal comes from the record reader. The index depends on the order of the list above.
  EXPECT_FALSE(json::from_value<Stroke>(*json::parse(refused[1])).has_value());
}

TEST(NotebookRecords, RevisionAndCandidateSkipUnknownKeysAndReadNulls) {
  // Unlike strokes, revisions and candidates tolerate unknown members, even nested ones. The
  // missing parentId reads as none and is written back as null.
  auto r = json::from_text<SourceRevision>(R"({"activeStrokeIds":["a"],"id":"r","extra":{"deep":[1,2]}})");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(json::to_text(*r), R"({"id":"r","parentId":null,"activeStrokeIds":["a"]})");

  auto c = json::from_text<Candidate>(R"({"id":"c","sourceRevisionId":"r","latex":"x","status":"stale","more":true})");
  ASSERT_TRUE(c.has_value());
  EXPECT_FALSE(c->error.has_value());
  auto c2 = json::from_text<Candidate>(R"({"id":"c","sourceRevisionId":"r","latex":"x","status":"invalid","error":"Bad."})");
  ASSERT_TRUE(c2.has_value());
  EXPECT_EQ(c2->error, "Bad.");

  // The tolerance ends there: a member of the wrong type, or a missing required one such as
  // sourceRevisionId, still refuses the record.
  EXPECT_FALSE(json::from_text<SourceRevision>(R"({"id":"r","activeStrokeIds":"a"})").has_value());
  EXPECT_FALSE(json::from_text<Candidate>(R"({"id":"c","latex":"x","status":"valid"})").has_value());
}

TEST(NotebookRecords, CompactTextChangesWithAnySample) {
  Stroke moved = sample_stroke();
  // One coordinate moves from 13.25 to 13.5, which is enough to change the text, while two equal
  // strokes give the same text.
  moved.samples[1].x = 13.5;
  EXPECT_EQ(json::to_text(sample_stroke()), json::to_text(sample_stroke()));
  EXPECT_NE(json::to_text(sample_stroke()), json::to_text(moved));
}

}  // namespace
}  // namespace lumaro::model
