// The one-pass reading and texts of a stroke sent in its record form: they
// must be byte for byte what the general reader and writers give, or the
// stored ink and the command hashes would differ from the general way's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "app/model/notebook.hpp"
#include "app/store/frame/strokes.hpp"
#include "app/store/ids.hpp"
#include "core/json/record.hpp"
#include "tests/app/store_commands_fixture.hpp"

namespace lumaro::store {
namespace {

using testing_support::envelope;
using testing_support::parse;

// Strokes in their record form whose numbers and texts take every path of the
// writers: sixteenths, shortest round trips, the exponent forms, negative
// zero, escapes and non-ASCII text, no samples at all.
constexpr std::string_view kRecordForms[] = {
    R"({"id":"s","surface":{"width":800.0,"height":600.0},"pointerType":"pen",
        "samples":[{"x":1.5,"y":2.25,"elapsedMs":0.0,"pressure":0.5}]})",
    R"({"samples":[{"pressure":0.1,"elapsedMs":16.666666666666668,"y":0.30000000000000004,"x":123.456787109375},
                   {"x":1e-7,"y":-0.0,"elapsedMs":1e21,"pressure":5e-324},
                   {"x":1.7976931348623157e308,"y":2.5e-5,"elapsedMs":86400000.0,"pressure":1.0}],
        "pointerType":"touch","surface":{"height":0.001,"width":9999.999}, "id":"u-1"})",
    R"({"id":"q\"b\\s\n\u0001é","surface":{"width":1.0,"height":1.0},"pointerType":"Stylus \"x\"","samples":[]})",
    R"({"id":"","surface":{"width":-3.5,"height":1e16},"pointerType":"","samples":[
        {"x":12345678901234567.0,"y":0.000001,"elapsedMs":0.0625,"pressure":1e-5}]})",
};

TEST(StrokeTexts, RecordFormsAreReadAndWrittenAsTheGeneralWayDoes) {
  for (std::string_view text : kRecordForms) {
    const json::Value value = parse(text);
    const std::optional<StrokeTexts> texts = stroke_texts(value);
    ASSERT_TRUE(texts.has_value()) << text;
    EXPECT_EQ(texts->canonical, json::write(value)) << text;
    const json::Result<model::Stroke> record = json::from_value<model::Stroke>(value);
    ASSERT_TRUE(record.has_value()) << text;
    EXPECT_EQ(texts->record, json::to_text(*record)) << text;
    EXPECT_TRUE(texts->stroke == *record) << text;
    EXPECT_EQ(std::signbit(texts->stroke.samples.empty() ? 0.0 : texts->stroke.samples[0].y),
              std::signbit(record->samples.empty() ? 0.0 : record->samples[0].y))
        << text;
  }
}

// Anything but the exact record form goes the general way.
TEST(StrokeTexts, OtherValuesHaveNone) {
  constexpr std::string_view kOthers[] = {
      R"(null)",
      R"([])",
      R"({"id":"s","surface":{"width":800,"height":600.0},"pointerType":"pen","samples":[]})",
      R"({"id":"s","surface":{"width":800.0,"height":600.0},"pointerType":"pen",
          "samples":[{"x":1,"y":2.0,"elapsedMs":0.0,"pressure":0.5}]})",
      R"({"id":"s","surface":{"width":800.0,"height":600.0},"pointerType":"pen",
          "samples":[{"x":1.0,"y":2.0,"elapsedMs":0.0,"pressure":0.5,"tilt":0.0}]})",
      R"({"id":"s","surface":{"width":800.0,"height":600.0},"pointerType":"pen",
          "samples":[{"x":1.0,"y":2.0,"elapsedMs":0.0}]})",
      R"({"id":"s","surface":{"width":800.0,"height":600.0},"pointerType":"pen","samples":[null]})",
      R"({"id":"s","surface":{"width":800.0,"height":600.0},"pointerType":"pen","samples":{}})",
      R"({"id":"s","surface":{"width":800.0,"height":600.0,"depth":1.0},"pointerType":"pen","samples":[]})",
      R"({"id":"s","surface":{"width":800.0},"pointerType":"pen","samples":[]})",
      R"({"id":7,"surface":{"width":800.0,"height":600.0},"pointerType":"pen","samples":[]})",
      R"({"id":"s","surface":{"width":800.0,"height":600.0},"pointerType":null,"samples":[]})",
      R"({"id":"s","surface":{"width":800.0,"height":600.0},"pointerType":"pen","samples":[],"extra":1})",
      R"({"id":"s","surface":{"width":800.0,"height":600.0},"samples":[]})",
  };
  for (std::string_view text : kOthers) EXPECT_FALSE(stroke_texts(parse(text)).has_value()) << text;
}

// The hash with the stroke's text written beforehand is the hash of the
// arguments as they are, which is what a replay computes.
TEST(StrokeTexts, AHashWithTheKnownTextIsTheHash) {
  for (std::string_view text : kRecordForms) {
    json::Value payload = json::Value::object();
    payload["activeStrokeIds"] = json::Value::array({"s", "t"});
    payload["addStroke"] = parse(text);
    const json::Value args = envelope("c-1", "n-1", 4, payload);
    const json::Value& stroke = args["payload"]["addStroke"];
    const std::optional<StrokeTexts> texts = stroke_texts(stroke);
    ASSERT_TRUE(texts.has_value());
    const auto known = hash("apply_ink_edit", args, stroke, texts->canonical);
    const auto plain = hash("apply_ink_edit", args);
    ASSERT_TRUE(known.has_value() && plain.has_value());
    EXPECT_EQ(*known, *plain) << text;
  }
}

class StrokeTextsInTheStore : public testing_support::StoreFixture {};

// Through the command frame: the stroke is kept as the record writes it, the
// answer lists it as sent, and the command replays rather than conflicting
// with itself (the replay hashes the arguments the general way).
TEST_F(StrokeTextsInTheStore, AnInkEditKeepsTheRecordTextAndReplays) {
  const std::string notebook = create();
  std::uint64_t at = 1;
  int n = 0;
  for (std::string_view text : kRecordForms) {
    json::Value stroke = parse(text);
    const std::string id = "k-" + std::to_string(n);
    stroke["id"] = id;
    stroke["surface"] = {{"width", 10000.0}, {"height", 10000.0}};
    stroke["pointerType"] = "pen";
    for (json::Value& sample : stroke["samples"]) {
      for (const char* key : {"x", "y", "pressure"}) sample[key] = std::min(std::abs(sample[key].get<double>()), 1.0);
      sample["elapsedMs"] = 1.0 * n;
    }
    if (stroke["samples"].empty()) stroke["samples"].push_back({{"x", 0.0}, {"y", 0.0}, {"elapsedMs", 0.0}, {"pressure", 0.0}});
    json::Value payload = json::Value::object();
    payload["addStroke"] = stroke;
    payload["activeStrokeIds"] = json::Value::array({id});
    const json::Value args = envelope("ink-" + std::to_string(n++), notebook, at, payload);

    auto answer = store().apply_full("apply_ink_edit", args);
    ASSERT_TRUE(answer.has_value()) << text << ": " << answer.error().message;
    at = (*answer)["notebook"]["revision"].get<std::uint64_t>();
    EXPECT_EQ(this->text("SELECT data FROM strokes WHERE id=?1", id),
              json::to_text(*json::from_value<model::Stroke>(stroke)));
    EXPECT_EQ(json::write((*answer)["changes"]["source"]["addedStrokes"][0]), json::write(stroke));
    auto again = store().apply_full("apply_ink_edit", args);
    ASSERT_TRUE(again.has_value()) << text << ": " << again.error().message;
    EXPECT_EQ(json::write(*again), json::write(*answer));
  }
}

}  // namespace
}  // namespace lumaro::store
