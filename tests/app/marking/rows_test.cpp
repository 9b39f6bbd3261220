// Reading the rows of a written page: typed, handwritten and drawn rows, the
// bounds of a page, and the ink each handwritten or drawn row must keep within.
#include <gtest/gtest.h>

#include <string>

#include "app/marking/rows.hpp"

namespace lumaro::service::marking {
namespace rows_test {
namespace {

// Text that is no JSON fails the test here and yields null, so the caller goes on with a value
// instead of reading an empty result.
json::Value parsed(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(json::Value());
}

// The arguments of a page whose "lines" are `lines`.
json::Value page(json::Value lines) {
  // The rows sit two levels down, under payload and then lines. A lines list at the top level does
  // not count, as the "no payload" case shows.
  json::Value args = json::Value::object();
  args["payload"] = json::Value::object();
  args["payload"]["lines"] = std::move(lines);
  return args;
}

// The reading is taken as a JSON value, not as a string, so that a case can also pass a number.
// The ink is valid on purpose: when a row built here is refused, the reading is the cause.
json::Value hand_item(json::Value read) {
  json::Value item = parsed(R"({"ink": {"strokes": ["1 2"], "width": 10, "height": 10}})");
  item["read"] = std::move(read);
  return item;
}

// Counts pieces, not bytes: 240 times "é" gives 240 characters in 480 bytes, which is how the
// tests tell a bound on characters from one on bytes.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Folds both outcomes into one text, so that a table can hold accepted and refused cases side by
// side. Each refusal must also carry the code "invalid_request"; only the message tells the kinds
// apart.
std::string refusal(const app::Result<std::vector<RowIn>>& rows) {
  if (rows) return "(accepted)";
  EXPECT_EQ(rows.error().code, "invalid_request");
  return rows.error().message;
}

TEST(RowsIn, PageHoldsOneToAHundredRows) {
  json::Value hundred = json::Value::array();
  for (int i = 0; i < 100; ++i) hundred.push_back("x=1");
  // Copied while the list holds exactly 100 rows; the extra row goes into the copy alone, so one
  // list sits on the bound and the other just past it.
  json::Value too_many = hundred;
  too_many.push_back("x=1");

  // A missing payload, a wrong type, an empty list and one row too many all get the same message,
  // so the caller cannot tell them apart by it.
  const struct {
    const char* what;
    json::Value args;
    std::string expected;
  } cases[] = {
      {"no arguments object", json::Value(), std::string(kRowsMissing)},
      {"no payload", parsed(R"({"lines": ["x=1"]})"), std::string(kRowsMissing)},
      {"no lines", parsed(R"({"payload": {}})"), std::string(kRowsMissing)},
      {"lines not a list", page("x=1"), std::string(kRowsMissing)},
      {"lines an object", page(parsed(R"({"0": "x=1"})")), std::string(kRowsMissing)},
      {"empty", page(json::Value::array()), std::string(kRowsMissing)},
      {"101 rows", page(too_many), std::string(kRowsMissing)},
      {"100 rows", page(hundred), "(accepted)"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(rows_in(c.args)), c.expected) << c.what;
  // Acceptance alone would not show that all hundred rows were kept.
  EXPECT_EQ(rows_in(page(hundred))->size(), 100u);
}

TEST(RowsIn, TypedRowsAreTrimmedAndCountedInCharacters) {
  // "é" is two bytes: the bound is on characters, after trimming.
  const std::string full = repeated("é", 240);
  // The longest accepted text comes in with 244 characters and keeps 240 once trimmed; the refused
  // one has 241. The NUL is appended as a char, because a string made from a literal would end
  // before it. The literal after \x1b is split, because the 4 would otherwise be read as a further
  // hex digit. The bytes c2 9b are the control character U+009B, so controls beyond ASCII are
  // dropped too.
  const struct {
    const char* what;
    std::string text;
    std::optional<std::string> kept;  // none: refused
  } cases[] = {
      {"plain", "x = 2", "x = 2"},
      {"trimmed", " \t x = 2\n ", "x = 2"},
      {"Unicode white space trimmed", "\u00a0\u3000x=2\u2003", "x=2"},
      {"inner spaces kept", "a  b", "a  b"},
      // A control character is no sign of the line: a dead key's U+0000
      // goes, and so do the others; a tab reads as a space.
      {"a NUL a keyboard let through", std::string("x=4") + '\0', "x=4"},
      {"control characters inside", "x\x07=\x1b" "4\x7f\xc2\x9b", "x=4"},
      {"a tab inside", "2x\t+ 3", "2x + 3"},
      {"control characters only", std::string("\x01\x02") + '\0', std::nullopt},
      {"empty", "", std::nullopt},
      {"white space only", " \t\u00a0\u2028 ", std::nullopt},
      {"240 characters", "  " + full + "  ", full},
      {"241 characters", full + "a", std::nullopt},
  };
  for (const auto& c : cases) {
    json::Value lines = json::Value::array({c.text});
    const auto rows = rows_in(page(lines));
    if (!c.kept) {
      EXPECT_EQ(refusal(rows), kRowsMissing) << c.what;
      // A refused page has no rows to look into, so the checks below are only for accepted ones.
      continue;
    }
    ASSERT_TRUE(rows) << c.what << ": " << rows.error().message;
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(std::get<row::Typed>(rows->front()).text, *c.kept) << c.what;
  }
}

TEST(RowsIn, HandRowsNeedTheirReadingAndTheirInk) {
  // 1,024 characters of two bytes each, so a bound counted in bytes would already refuse this.
  // Handwritten readings may be far longer than the 240 characters of a typed row.
  const std::string full = repeated("ã", 1024);
  // The message depends on which part fails: a missing or blank reading, or an item that is no row
  // at all, counts as a missing row, while a good reading with bad or absent ink is reported as
  // malformed ink. A null drawing is treated as no drawing, so the item is still judged as
  // handwriting.
  const struct {
    const char* what;
    json::Value item;
    std::string expected;
  } cases[] = {
      {"1,024 characters", hand_item(" " + full + " "), "(accepted)"},
      {"1,025 characters", hand_item(full + "b"), std::string(kRowsMissing)},
      {"reading of white space", hand_item("  "), std::string(kRowsMissing)},
      {"reading not a text", hand_item(12), std::string(kRowsMissing)},
      {"no reading", parsed(R"({"ink": {"strokes": ["1 2"], "width": 10, "height": 10}})"), std::string(kRowsMissing)},
      {"a number for a row", json::Value(7), std::string(kRowsMissing)},
      {"a list for a row", parsed(R"(["x=1"])"), std::string(kRowsMissing)},
      {"null for a row", json::Value(), std::string(kRowsMissing)},
      {"no ink", parsed(R"({"read": "x=1"})"), std::string(kInkMalformed)},
      {"ink with a minus sign", parsed(R"({"read": "x", "ink": {"strokes": ["-1 2"], "width": 10, "height": 10}})"),
       std::string(kInkMalformed)},
      {"ink without a height", parsed(R"({"read": "x", "ink": {"strokes": ["1 2"], "width": 10}})"),
       std::string(kInkMalformed)},
      {"a null drawing is a hand row",
       parsed(R"({"drawing": null, "read": "x=1", "ink": {"strokes": ["1 2"], "width": 10, "height": 10}})"),
       "(accepted)"},
  };
  // Each item is the only row of its page, so the outcome can come from nothing else.
  for (const auto& c : cases) EXPECT_EQ(refusal(rows_in(page(json::Value::array({c.item})))), c.expected) << c.what;

  const auto rows = rows_in(page(json::Value::array({hand_item(" " + full + " ")})));
  ASSERT_TRUE(rows);
  EXPECT_EQ(std::get<row::Hand>(rows->front()).text, full);
  // A reading keeps no control character either.
  const auto read = rows_in(page(json::Value::array({hand_item(std::string("x=4") + '\0')})));
  ASSERT_TRUE(read);
  EXPECT_EQ(std::get<row::Hand>(read->front()).text, "x=4");
  // Both characters are controls, so nothing is left of the reading and the row is refused like a
  // blank one.
  EXPECT_EQ(refusal(rows_in(page(json::Value::array({hand_item("\x01\x7f")})))), kRowsMissing);
}

TEST(RowsIn, HandRowsKeepTheirConfidenceOnlyWhenItIsAProbability) {
  // A confidence that cannot be used is dropped, and the row itself is still accepted. Both ends
  // of 0 to 1 are kept, 1.0000001 is already out, and neither the text "0.9" nor true is converted
  // to a number.
  const struct {
    const char* confidence;  // JSON text, or null for none
    std::optional<double> kept;
  } cases[] = {
      {"0.85", 0.85}, {"1", 1.0},      {"0", 0.0},   {"-0.0", 0.0},          {"1.0", 1.0},
      {"1.5", {}},    {"-0.2", {}},    {"\"0.9\"", {}}, {"true", {}},        {"null", {}},
      {"1.0000001", {}}, {nullptr, {}},
  };
  for (const auto& c : cases) {
    json::Value item = hand_item("x=1");
    // A null pointer leaves the key out altogether, which is a different input from the JSON text
    // null, though both end without a confidence.
    if (c.confidence) item["confidence"] = parsed(c.confidence);
    const auto rows = rows_in(page(json::Value::array({item})));
    const char* shown = c.confidence ? c.confidence : "(missing)";
    ASSERT_TRUE(rows) << shown;
    const auto& hand = std::get<row::Hand>(rows->front());
    EXPECT_EQ(hand.confidence, c.kept) << shown;
    // Kept as a float, so that a whole confidence is written as one, and minus
    // zero as zero.
    if (hand.confidence) {
      // Minus zero compares equal to zero, so the comparison above would let it through; only the
      // sign bit tells them apart.
      EXPECT_FALSE(std::signbit(*hand.confidence)) << shown;
    }
  }
  json::Value whole = hand_item("x=1");
  // An integer goes in and a double is kept, so 1 is written as "1.0". A kept line differs here:
  // it holds whatever JSON number it was given.
  whole["confidence"] = 1;
  const auto rows = rows_in(page(json::Value::array({whole})));
  EXPECT_EQ(json::write(json::Value(*std::get<row::Hand>(rows->front()).confidence)), "1.0");
}

TEST(RowsIn, OnlyTrueMarksAHandRowCorrected) {
  // Nothing is converted: the number 1 and the text "true" leave the row uncorrected, and so does
  // a missing key. None of them refuses the row.
  const struct {
    const char* corrected;
    bool kept;
  } cases[] = {{"true", true}, {"false", false}, {"1", false}, {"\"true\"", false}, {"null", false}, {nullptr, false}};
  for (const auto& c : cases) {
    json::Value item = hand_item("x=1");
    if (c.corrected) item["corrected"] = parsed(c.corrected);
    const auto rows = rows_in(page(json::Value::array({item})));
    ASSERT_TRUE(rows);
    EXPECT_EQ(std::get<row::Hand>(rows->front()).corrected, c.kept) << (c.corrected ? c.corrected : "(missing)");
  }
}

TEST(RowsIn, DrawingsNeedAValidGridAndInk) {
  // The minus sign is there on purpose: a drawing may have negative coordinates, while the same
  // stroke in a hand row is refused.
  const std::string ink = R"("ink": {"strokes": ["-12 5"], "width": 300, "height": 200})";
  // Each bad grid breaks one rule. A range of 0 to 61 fits its step of 1, so only its width can
  // refuse it. The range -6 to 6 fits a step of 3, so there the step itself is at fault. With a
  // step of 5, the end -4 is no multiple of it. Bad ink inside a drawing is reported as a
  // malformed drawing, not as malformed ink.
  const struct {
    const char* what;
    std::string drawing;  // the JSON of the "drawing" member
    std::string expected;
  } cases[] = {
      {"valid, minus signs allowed", R"({"referencial": {"x": [-5, 5], "y": [-5, 5], "step": 1}, )" + ink + "}",
       "(accepted)"},
      {"60 wide", R"({"referencial": {"x": [0, 60], "y": [-10, 10], "step": 2}, )" + ink + "}", "(accepted)"},
      {"61 wide", R"({"referencial": {"x": [0, 61], "y": [-5, 5], "step": 1}, )" + ink + "}",
       std::string(kDrawingMalformed)},
      {"step 3", R"({"referencial": {"x": [-6, 6], "y": [-6, 6], "step": 3}, )" + ink + "}",
       std::string(kDrawingMalformed)},
      {"ends off the step", R"({"referencial": {"x": [-4, 5], "y": [-5, 5], "step": 5}, )" + ink + "}",
       std::string(kDrawingMalformed)},
      {"falling range", R"({"referencial": {"x": [5, -5], "y": [-5, 5], "step": 1}, )" + ink + "}",
       std::string(kDrawingMalformed)},
      {"grid without a step", R"({"referencial": {"x": [-5, 5], "y": [-5, 5]}, )" + ink + "}",
       std::string(kDrawingMalformed)},
      {"no grid", "{" + ink + "}", std::string(kDrawingMalformed)},
      {"no ink", R"({"referencial": {"x": [-5, 5], "y": [-5, 5], "step": 1}})", std::string(kDrawingMalformed)},
      {"bad ink", R"({"referencial": {"x": [-5, 5], "y": [-5, 5], "step": 1}, "ink": {"strokes": ["- 5"],
       "width": 300, "height": 200}})",
       std::string(kDrawingMalformed)},
      {"a drawing that is a number", "3", std::string(kDrawingMalformed)},
  };
  for (const auto& c : cases) {
    json::Value item = json::Value::object();
    item["drawing"] = parsed(c.drawing);
    // A reading and ink beside the drawing do not make it a hand row.
    item["read"] = "x=1";
    item["ink"] = parsed(R"({"strokes": ["1 2"], "width": 10, "height": 10})");
    // The hand ink beside the drawing is valid, so a row that fell back to handwriting would be
    // accepted and the refused cases would fail.
    EXPECT_EQ(refusal(rows_in(page(json::Value::array({item})))), c.expected) << c.what;
  }

  const auto rows = rows_in(page(parsed(
      R"([{"drawing": {"referencial": {"x": [-5, 5], "y": [-5, 5], "step": 1}, "ink": {"strokes": ["-12 5"],
          "width": 300, "height": 200, "pen": "x"}, "extra": 1}}])")));
  ASSERT_TRUE(rows);
  const auto& drawn = std::get<row::Drawing>(rows->front());
  // The grid is kept as numbers. The unknown keys "extra" and "pen" do not refuse the row, and the
  // check below shows that "pen" is gone from the kept ink while the minus sign stays.
  EXPECT_EQ(drawn.referencial, (drawing::Referencial{{-5, 5}, {-5, 5}, 1}));
  EXPECT_TRUE(json::equal(drawn.ink, parsed(R"({"strokes": ["-12 5"], "width": 300, "height": 200})")));
}

TEST(RowsIn, RowsComeInOrderAndTheFirstBadRowRefusesThePage) {
  const auto rows = rows_in(page(parsed(R"([
      " y = 2x ",
      {"read": " x=1 ", "ink": {"strokes": ["1 2"], "width": 10, "height": 10}, "confidence": 0.5, "corrected": true},
      {"drawing": {"referencial": {"x": [-5, 5], "y": [-5, 5], "step": 1},
                   "ink": {"strokes": ["1 2"], "width": 10, "height": 10}}}])")));
  ASSERT_TRUE(rows);
  // One row of each kind comes back at its own index, which lets the checks below ask for a fixed
  // type at each place.
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ(std::get<row::Typed>((*rows)[0]), row::Typed{"y = 2x"});
  const auto& hand = std::get<row::Hand>((*rows)[1]);
  EXPECT_EQ(hand.text, "x=1");
  EXPECT_EQ(hand.confidence, 0.5);
  EXPECT_TRUE(hand.corrected);
  EXPECT_TRUE(std::holds_alternative<row::Drawing>((*rows)[2]));

  // The first row that fails names the refusal, whatever follows it.
  EXPECT_EQ(refusal(rows_in(page(parsed(R"([
      "x=1",
      {"read": "x", "ink": {"strokes": ["1  2"], "width": 10, "height": 10}},
      {"drawing": {"referencial": {"x": [0, 3], "y": [0, 3], "step": 3}, "ink": {}}},
      ""])")))),
            kInkMalformed);
  // The same two bad rows in turned order give the other message, so it is the position that
  // decides and not the kind of fault.
  EXPECT_EQ(refusal(rows_in(page(parsed(R"([
      {"drawing": {"referencial": {"x": [0, 3], "y": [0, 3], "step": 3}, "ink": {}}},
      {"read": "x", "ink": {"strokes": ["1  2"], "width": 10, "height": 10}}])")))),
            kDrawingMalformed);
}

// ---- ink ------------------------------------------------------------------

// The ink of one stroke text on a 10 by 10 pad.
json::Value stroke_ink(std::string stroke) {
  // Coordinates are not held to the size of the pad: "12 34" passes in the table below although
  // the pad is only 10 by 10.
  json::Value ink = parsed(R"({"width": 10, "height": 10})");
  ink["strokes"] = json::Value::array({std::move(stroke)});
  return ink;
}

TEST(RowsInk, StrokesAreCoordinatesInPairs) {
  // Coordinates are plain whole numbers, even in count, with exactly one space between them and
  // none at the ends. The bound is six characters with the minus sign included: 123456 passes and
  // 1234567 does not, -12345 passes in a drawing and -123456 does not. Digits of other scripts are
  // refused, though the reading of text counts them as digits.
  const struct {
    const char* stroke;
    bool hand;     // passes without minus signs
    bool drawing;  // passes with them
  } cases[] = {
      {"12 34", true, true},
      {"12 34 56", false, false},
      {"12 34 56 78", true, true},
      {"12  34", false, false},
      {" 12 34", false, false},
      {"12 34 ", false, false},
      {"", false, false},
      {" ", false, false},
      {"123456 1", true, true},
      {"1234567 1", false, false},
      {"-12 5", false, true},
      {"5 -12", false, true},
      {"- 5", false, false},
      {"5 -", false, false},
      {"-12345 1", false, true},
      {"-123456 1", false, false},
      {"--1 2", false, false},
      {"1- 2", false, false},
      {"+1 2", false, false},
      {"1.5 2", false, false},
      {"1e2 2", false, false},
      {"1\t2", false, false},
      {"\u0661 2", false, false},  // an Arabic-Indic digit
  };
  // Each stroke is tried both ways, because the flag must change nothing but the minus sign: what
  // passes for a hand row passes for a drawing too.
  for (const auto& c : cases) {
    EXPECT_EQ(ink_of(stroke_ink(c.stroke), false).has_value(), c.hand) << '"' << c.stroke << '"';
    EXPECT_EQ(ink_of(stroke_ink(c.stroke), true).has_value(), c.drawing) << '"' << c.stroke << '"';
  }
}

TEST(RowsInk, StrokeCountAndTextAreBounded) {
  const auto strokes = [](std::size_t count, std::string stroke) {
    json::Value ink = parsed(R"({"width": 10, "height": 10})");
    // The list is set before the loop, so a count of 0 gives an empty list and not a missing key,
    // which is a case of its own further down.
    ink["strokes"] = json::Value::array();
    for (std::size_t i = 0; i < count; ++i) ink["strokes"].push_back(stroke);
    return ink;
  };
  // One stroke of 12,000 coordinates takes 24,000 bytes when one of them has two digits.
  const std::string at_bound = "12" + repeated(" 1", 11999);
  ASSERT_EQ(at_bound.size(), 24000u);
  // Still 12,000 coordinates, an even count, so only the length can refuse it: 2 + 2 × 11,998 + 3
  // = 24,001 bytes, one more than the text above.
  const std::string past_bound = "12" + repeated(" 1", 11998) + " 12";
  ASSERT_EQ(past_bound.size(), 24001u);

  // Ink needs at least one stroke and may have 400; the short strokes here stay far below the
  // bound on text, so the count alone decides.
  EXPECT_FALSE(ink_of(strokes(0, "1 2"), false));
  EXPECT_TRUE(ink_of(strokes(1, "1 2"), false));
  EXPECT_TRUE(ink_of(strokes(400, "1 2"), false));
  EXPECT_FALSE(ink_of(strokes(401, "1 2"), false));
  EXPECT_TRUE(ink_of(strokes(1, at_bound), false));
  EXPECT_FALSE(ink_of(strokes(1, past_bound), false));
  // The total runs over every stroke: 400 strokes of 60 bytes fill it, one more byte breaks it.
  const std::string sixty = "12" + repeated(" 1", 29);
  ASSERT_EQ(sixty.size(), 60u);
  EXPECT_TRUE(ink_of(strokes(400, sixty), false));
  json::Value over = strokes(400, sixty);
  // The last stroke grows from 60 to 61 bytes, 2 + 2 × 28 + 3, and keeps its 30 coordinates. The
  // total is then 24,001 bytes, so a check made stroke by stroke would miss it.
  over["strokes"][399] = "12" + repeated(" 1", 28) + " 12";
  EXPECT_FALSE(ink_of(over, false));

  // Wrong shapes give no ink: a text for the list, a number among the strokes, no strokes at all,
  // null, and a list where the object should be.
  EXPECT_FALSE(ink_of(parsed(R"({"strokes": "1 2", "width": 10, "height": 10})"), false));
  EXPECT_FALSE(ink_of(parsed(R"({"strokes": ["1 2", 3], "width": 10, "height": 10})"), false));
  EXPECT_FALSE(ink_of(parsed(R"({"width": 10, "height": 10})"), false));
  EXPECT_FALSE(ink_of(json::Value(), true));
  EXPECT_FALSE(ink_of(parsed(R"(["1 2"])"), true));
}

TEST(RowsInk, PadSidesAreWholeNumbersUpToAHundredThousand) {
  // The form of the number matters as well as its value: 12.0 and 1e3 are whole but not written as
  // integers, so they fail. The last case is the largest unsigned 64-bit number, which would turn
  // into -1 if it were forced into a signed one.
  const struct {
    const char* side;
    bool passes;
  } cases[] = {
      {"1", true},       {"100000", true},   {"0", false},      {"100001", false}, {"-5", false},
      {"12.0", false},   {"1e3", false},     {"\"100\"", false}, {"null", false}, {"true", false},
      {"18446744073709551615", false},
  };
  for (const auto& c : cases) {
    // One side varies while the other stays at a valid 10, so each outcome belongs to the side
    // under test.
    json::Value wide = parsed(R"({"strokes": ["1 2"], "height": 10})");
    wide["width"] = parsed(c.side);
    EXPECT_EQ(ink_of(wide, true).has_value(), c.passes) << "width " << c.side;
    json::Value tall = parsed(R"({"strokes": ["1 2"], "width": 10})");
    tall["height"] = parsed(c.side);
    EXPECT_EQ(ink_of(tall, true).has_value(), c.passes) << "height " << c.side;
  }
}

TEST(RowsInk, NormalisedInkKeepsOnlyWhatPasses) {
  // Extras that fail are dropped and the ink still passes. x and y go together: if one is missing,
  // negative, fractional or above 100000, both are left out, though 0 is fine here and not for a
  // side. Styles need one entry for each stroke, either empty or two small letters in a fixed
  // order, so "bg" passes and "gb" does not. One bad entry drops the whole list, as "bx" does
  // beside a good "bg", and a list of empty entries is dropped too.
  const struct {
    const char* what;
    const char* ink;
    const char* normalised;
  } cases[] = {
      {"other keys dropped", R"({"strokes": ["1 2", "3 4"], "width": 10, "height": 20, "pen": "m", "z": 1})",
       R"({"height": 20, "strokes": ["1 2", "3 4"], "width": 10})"},
      {"box kept together", R"({"strokes": ["1 2"], "width": 10, "height": 20, "x": 0, "y": 100000})",
       R"({"height": 20, "strokes": ["1 2"], "width": 10, "x": 0, "y": 100000})"},
      {"x without y", R"({"strokes": ["1 2"], "width": 10, "height": 20, "x": 5})",
       R"({"height": 20, "strokes": ["1 2"], "width": 10})"},
      {"x of -1", R"({"strokes": ["1 2"], "width": 10, "height": 20, "x": -1, "y": 4})",
       R"({"height": 20, "strokes": ["1 2"], "width": 10})"},
      {"y past the bound", R"({"strokes": ["1 2"], "width": 10, "height": 20, "x": 1, "y": 100001})",
       R"({"height": 20, "strokes": ["1 2"], "width": 10})"},
      {"x with a fraction", R"({"strokes": ["1 2"], "width": 10, "height": 20, "x": 1.0, "y": 4})",
       R"({"height": 20, "strokes": ["1 2"], "width": 10})"},
      {"styles bg and default", R"({"strokes": ["1 2", "3 4"], "width": 10, "height": 20, "styles": ["bg", ""]})",
       R"({"height": 20, "strokes": ["1 2", "3 4"], "styles": ["bg", ""], "width": 10})"},
      {"every pen", R"({"strokes": ["1 2", "3 4", "5 6", "7 8"], "width": 10, "height": 20,
                        "styles": ["fi", "mu", "bv", "bg"]})",
       R"({"height": 20, "strokes": ["1 2", "3 4", "5 6", "7 8"], "styles": ["fi", "mu", "bv", "bg"], "width": 10})"},
      {"default pens only", R"({"strokes": ["1 2", "3 4"], "width": 10, "height": 20, "styles": ["", ""]})",
       R"({"height": 20, "strokes": ["1 2", "3 4"], "width": 10})"},
      {"unknown colour", R"({"strokes": ["1 2", "3 4"], "width": 10, "height": 20, "styles": ["bx", "bg"]})",
       R"({"height": 20, "strokes": ["1 2", "3 4"], "width": 10})"},
      {"colour before width", R"({"strokes": ["1 2"], "width": 10, "height": 20, "styles": ["gb"]})",
       R"({"height": 20, "strokes": ["1 2"], "width": 10})"},
      {"capitals", R"({"strokes": ["1 2"], "width": 10, "height": 20, "styles": ["BG"]})",
       R"({"height": 20, "strokes": ["1 2"], "width": 10})"},
      {"three letters", R"({"strokes": ["1 2"], "width": 10, "height": 20, "styles": ["bgg"]})",
       R"({"height": 20, "strokes": ["1 2"], "width": 10})"},
      {"a pen that is no text", R"({"strokes": ["1 2", "3 4"], "width": 10, "height": 20, "styles": [1, "bg"]})",
       R"({"height": 20, "strokes": ["1 2", "3 4"], "width": 10})"},
      {"fewer pens than strokes", R"({"strokes": ["1 2", "3 4"], "width": 10, "height": 20, "styles": ["bg"]})",
       R"({"height": 20, "strokes": ["1 2", "3 4"], "width": 10})"},
      {"more pens than strokes", R"({"strokes": ["1 2"], "width": 10, "height": 20, "styles": ["bg", "mi"]})",
       R"({"height": 20, "strokes": ["1 2"], "width": 10})"},
      {"styles not a list", R"({"strokes": ["1 2"], "width": 10, "height": 20, "styles": "bg"})",
       R"({"height": 20, "strokes": ["1 2"], "width": 10})"},
  };
  for (const auto& c : cases) {
    const std::optional<json::Value> ink = ink_of(parsed(c.ink), false);
    ASSERT_TRUE(ink) << c.what;
    // The written text is compared as well as the value, because the text shows the form of a
    // number, such as 10 against 10.0.
    EXPECT_EQ(json::write(*ink), json::write(parsed(c.normalised))) << c.what;
    EXPECT_TRUE(json::equal(*ink, parsed(c.normalised))) << c.what;
  }
}

}  // namespace
}  // namespace rows_test
}  // namespace lumaro::service::marking
