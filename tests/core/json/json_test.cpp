/*
 * Checks the JSON writer, reader, equality, byte lists and frozen copies, largely by reaching one
 * result in two ways and comparing them. Written numbers are held against to_chars or read back,
 * strings against a byte-by-byte writer, size checks against the length of the written text, and
 * the quick reader against the general one. Where floats must match exactly they are compared by
 * bit pattern, since == takes -0.0 for 0.0 and finds NaN unequal to itself. Random inputs come
 * from fixed seeds, so a failure repeats from run to run.
 */
#include "core/json/json.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/byte_list.hpp"
#include "core/json/frozen.hpp"
#include "core/json/full_reader.hpp"
#include "tests/support/json_texts.hpp"

namespace lumaro::json {
namespace {

std::string number(double d) {
  std::string out;
  write_double(out, d);
  return out;
}

// The form changes with the decimal exponent: 0.00001 and 1e15 are still written out, while 1e-6
// and 1e16 take an exponent. A whole value written out keeps its ".0", so that 12.0 does not come
// back as an integer. Infinities and NaN have no JSON form and become null.
TEST(JsonNumbers, WritesShortestFormsWithTheirExponentRules) {
  const std::pair<double, const char*> cases[] = {
      {12.0, "12.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {86400000.0, "86400000.0"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {0.00000015, "1.5e-7"},
      {1e16, "1e+16"},
      {1e15, "1000000000000000.0"},
      {123456789012345680.0, "1.2345678901234568e+17"},
      {-2.5, "-2.5"},
      {-0.000001, "-1e-6"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {0.5, "0.5"},
      {100.25, "100.25"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(number(value), text) << value;
}

TEST(JsonNumbers, RandomDoublesRoundTripThroughTheReader) {
  std::mt19937_64 random(20261216);
  for (int i = 0; i < 20000; ++i) {
    // Any 64 random bits make a double, so the values spread over the whole exponent range,
    // subnormals included. Patterns that are infinite or NaN are passed over below, because they
    // are written as null and cannot come back.
    const double d = std::bit_cast<double>(random());
    if (!std::isfinite(d)) continue;
    const std::string text = number(d);
    auto back = parse(text);
    ASSERT_TRUE(back.has_value()) << text;
    // A large whole double must not turn into an integer on the way, even if its value survived.
    ASSERT_TRUE(back->is_number_float()) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back->get<double>()), std::bit_cast<std::uint64_t>(d)) << text;
  }
}

// The shortest digits of to_chars laid out positionally, for values whose
// decimal exponent lies from -5 to 15.
std::string positional(double d) {
  // The longest shortest form has 24 characters, as in -2.2250738585072014e-308, so to_chars
  // cannot run out of room.
  char buf[40];
  const auto end = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific).ptr;
  std::string sci(buf, end);
  std::string out;
  if (sci.front() == '-') {
    out = "-";
    sci.erase(0, 1);
  }
  const std::size_t e = sci.find('e');
  // stoi takes the sign and the leading zero as they come: "+03" gives 3 and "-05" gives -5.
  const int exponent = std::stoi(sci.substr(e + 1));
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  // For 1.2e-05 the exponent is -5 and the digits are "12", so four zeros follow the point:
  // 0.000012.
  if (exponent < 0) return out + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  const auto whole = static_cast<std::size_t>(exponent) + 1;
  // With 1.5e+03 there are 4 places before the point and only the digits "15", so two zeros and
  // ".0" are added: 1500.0.
  if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0') + ".0";
  // With 1.00125e+02 the digits "100125" are split after the third: 100.125.
  return out + digits.substr(0, whole) + "." + digits.substr(whole);
}

// Whole numbers and sixteenths take a short road; every value must still come
// out exactly as the shortest digits of to_chars have it.
TEST(JsonNumbers, SixteenthsAndWholeNumbersMatchTheShortestDigits) {
  std::vector<double> values;
  // Dividing by 16 is exact in binary, so these are true sixteenths, from -4375 to 4375.
  for (int k = -70000; k <= 70000; ++k) values.push_back(k / 16.0);
  std::mt19937_64 random(20261217);
  for (int i = 0; i < 50000; ++i) {
    const auto k = static_cast<std::int64_t>(random() >> 21);  // below 2^43: up to 2^39 in sixteenths
    values.push_back(static_cast<double>(k) / 16.0);
    values.push_back(-static_cast<double>(k >> 4));
    values.push_back(static_cast<double>(k) / 32.0);  // an odd k leaves the road
    // A 53-bit whole number scaled down by up to 2^59 gives fractions of any fineness, far from
    // the sixteenths above.
    values.push_back(std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 60)));
  }
  // These sit on both sides of 2^38, which is 274877906944, and at the smallest fractions. One
  // sixteenth below that power is 274877906943.9375, which a double still holds exactly.
  for (double edge : {0x1p38, 0x1p38 - 0.0625, 0x1p38 - 1, 0x1p37 + 0.0625, 1e11 + 0.5, 0.0625, 0.125, 1e15 - 1})
    values.push_back(edge);
  for (double d : values) {
    const double magnitude = std::fabs(d);
    // Outside this range the writer may use an exponent, which positional does not produce. Zero
    // is below the range too, but is let through on purpose.
    if (d != 0 && (magnitude < 1e-5 || magnitude >= 1e15)) continue;
    // -0.0 == 0 is true, so the sign of a zero has to be asked for with signbit.
    ASSERT_EQ(number(d), d == 0 ? (std::signbit(d) ? "-0.0" : "0.0") : positional(d)) << std::hexfloat << d;
  }
  EXPECT_EQ(number(-0.0625), "-0.0625");
  EXPECT_EQ(number(274877906943.9375), "274877906943.9375");
  EXPECT_EQ(number(0x1p38), "274877906944.0");
}

TEST(JsonStrings, EscapesOnlyWhatJsonRequires) {
  const std::pair<std::string, const char*> cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
      {std::string("\0", 1), "\"\\u0000\""},
      {"a/b", "\"a/b\""},
      {"π ≈ 3,14", "\"π ≈ 3,14\""},
      {"\x7f", "\"\x7f\""},
  };
  for (const auto& [text, expected] : cases) {
    std::string out;
    write_string(out, text);
    EXPECT_EQ(out, expected);
  }
}

// The writer quotes a short clean text in one piece, a long one in three, and
// escapes from the first byte that needs it; each appends to what is there.
TEST(JsonStrings, EveryLengthAppendsToTheTextBefore) {
  // With its two quotes a text of 62 bytes fills 64 and one of 63 fills 65. The last two cases put
  // the byte to escape after a long clean run and at the very start.
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {"x", "\"x\""},
      {std::string(62, 'x'), "\"" + std::string(62, 'x') + "\""},
      {std::string(63, 'x'), "\"" + std::string(63, 'x') + "\""},
      {std::string(70, 'x') + "\n", "\"" + std::string(70, 'x') + "\\n\""},
      {"\"" + std::string(70, 'x'), "\"\\\"" + std::string(70, 'x') + "\""},
  };
  for (const auto& [text, expected] : cases) {
    // The text already there must survive; a writer that cleared or overwrote the string would
    // lose the "[1,".
    std::string out = "[1,";
    write_string(out, text);
    EXPECT_EQ(out, "[1," + expected);
  }
}

// Texts are scanned several bytes at a time: every byte that needs an escape
// is found wherever it falls in a word, beside bytes above 0x7f and the bytes
// right next to the escaped ones (0x1f, 0x20, 0x21, 0x23, 0x5b, 0x5d).
TEST(JsonStrings, EscapesAtEveryPlaceLikeAByteByByteWriter) {
  const auto reference = [](std::string_view text) {
    std::string out = "\"";
    for (const char byte : text) {
      // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes
      // below 0x20; the cast prevents that.
      const auto c = static_cast<unsigned char>(byte);
      if (c == '"') out += "\\\"";
      else if (c == '\\') out += "\\\\";
      else if (c == '\b') out += "\\b";
      else if (c == '\t') out += "\\t";
      else if (c == '\n') out += "\\n";
      else if (c == '\f') out += "\\f";
      else if (c == '\r') out += "\\r";
      else if (c < 0x20) out += std::string("\\u00") + "0123456789abcdef"[c >> 4] + "0123456789abcdef"[c & 0xF];
      else out += byte;
    }
    return out + "\"";
  };
  const unsigned char bytes[] = {'a', 0x00, 0x1f, 0x20, 0x21, '"', 0x23, 0x5b, '\\', 0x5d, 0x7f, 0x80, 0xc3, 0xff, '\n'};
  std::mt19937_64 random(20261228);
  for (int round = 0; round < 2000; ++round) {
    // Lengths run from 0 to 39, so texts end both on and between word boundaries. About one byte
    // in four is then replaced.
    std::string text(random() % 40, 'x');
    for (char& byte : text)
      if (random() % 4 == 0) byte = static_cast<char>(bytes[random() % std::size(bytes)]);
    std::string out = "<";
    write_string(out, text);
    ASSERT_EQ(out, "<" + reference(text)) << "round " << round;
    // The size check counts the same escapes.
    const std::size_t size = reference(text).size();
    EXPECT_TRUE(fits(Value(text), size));
    // The size is at least 2 for the quotes, so taking 1 away cannot wrap around.
    EXPECT_FALSE(fits(Value(text), size - 1));
    EXPECT_EQ(string_text_size(text), size);
  }
}

TEST(JsonValues, AKnownNodeIsWrittenAsItsGivenText) {
  auto v = parse(R"({"a": {"y": [1, 2]}, "b": [{"y": [1, 2]}]})");
  ASSERT_TRUE(v.has_value());
  std::string out = "<";
  // The node is recognized by being that very object and not by its content: the equal list under
  // "a" is still written out. The given text goes in raw, without quotes or escapes. When the root
  // itself is the known node, as further down, nothing else is written.
  write(out, *v, (*v)["b"][0]["y"], "KNOWN");
  EXPECT_EQ(out, R"(<{"a":{"y":[1,2]},"b":[{"y":KNOWN}]})");
  out.clear();
  write(out, *v, *v, "ALL");
  EXPECT_EQ(out, "ALL");
}

TEST(JsonValues, WriteSortsKeysAndKeepsNumberClasses) {
  auto v = parse(R"( {"b": [1, 1.0, -3, 1e2, true, null], "a": {"y": "x", "x": 0.000001}} )");
  ASSERT_TRUE(v.has_value());
  // Keys come out sorted at each level. 1 and 1.0 stay apart, and 1e2 was read as a float and so
  // is written 100.0.
  EXPECT_EQ(write(*v), R"({"a":{"x":1e-6,"y":"x"},"b":[1,1.0,-3,100.0,true,null]})");
}

// The size check answers exactly what writing the text and measuring it
// would, just below, at and just above the text's size, and the count of the
// text without writing it is its length: escapes, the longest numbers of
// every class and deep nesting included.
TEST(JsonValues, FitsAnswersWhetherTheWrittenTextIsWithinTheBound) {
  std::mt19937_64 random(20261227);
  // These aim at the longest texts a number can take, where a size estimate would first fall
  // short, along with the values written as null.
  Value longest_floats = Value::array();
  for (const double d : {-1.2345678901234567e-308, -2.2250738585072014e-308, std::numeric_limits<double>::max(),
                         -std::numeric_limits<double>::denorm_min(), -0.000012345678901234567, -1234567890123456.0,
                         std::nan(""), std::numeric_limits<double>::infinity(), 0.5, -0.0})
    longest_floats.push_back(d);
  Value random_floats = Value::array();
  // Random bits can also give infinities or NaN, which count as the four bytes of null.
  for (int i = 0; i < 500; ++i) random_floats.push_back(std::bit_cast<double>(random()));
  const std::vector<Value> cases = {
      Value(nullptr), Value(true), Value(false), Value(""), Value::array(), Value::object(),
      Value(std::numeric_limits<std::int64_t>::min()), Value(std::numeric_limits<std::uint64_t>::max()),
      Value(std::string("quote\" back\\slash \b\t\n\f\r controls \x01\x1f and \xc3\xa9")),
      longest_floats, random_floats,
      Value{{"points", {{{"x", 0.1}, {"y", -3.0}}, {{"x", 1e300}, {"y", nullptr}}}}, {"\u00e9t\"", {1, 2u, "3"}}},
      Value{{"a", {{"b", {{"c", {{"d", Value::array({Value::object(), Value::array(), ""})}}}}}}}}};
  for (const Value& value : cases) {
    const std::size_t size = write(value).size();
    EXPECT_EQ(text_size(value), size) << write(value);
    // The shortest case, such as [] or an empty string, has 2 bytes, so size - 1 stays positive. A
    // bound of 0 must be refused for each case.
    for (const std::size_t most : {std::size_t{0}, size - 1, size, size + 1, size * 4})
      EXPECT_EQ(fits(value, most), size <= most) << write(value) << " within " << most;
  }
}

TEST(JsonReader, RefusesWhatIsNotOneWholeValue) {
  const std::pair<const char*, bool> cases[] = {
      {"{}", true},
      {"{} \t\r\n", true},
      {"{}x", false},
      {"{} {}", false},
      {"", false},
      {"[1,]", false},
      {"{\"a\":1,}", false},
      {"\"\xff\"", false},
      {"1e400", false},
      {"// c\n{}", false},
      {"18446744073709551616", true},
  };
  // White space may follow the value, but a second value, a comment, a trailing comma or a broken
  // UTF-8 byte refuses the whole text.
  for (const auto& [text, ok] : cases) EXPECT_EQ(parse(text).has_value(), ok) << text;
  // 2^64 is one too many for an unsigned integer and falls back to a float, while 1e400 above
  // exceeds even the float range and is refused.
  EXPECT_TRUE(parse("18446744073709551616")->is_number_float());
  EXPECT_TRUE(parse("18446744073709551615")->is_number_unsigned());
  EXPECT_TRUE(parse("-9223372036854775808")->is_number_integer());
}

TEST(JsonReader, NestingStopsAt127Levels) {
  // The innermost pair counts as a level, so depth is simply the number of opening brackets.
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parse(nested(127)).has_value());
  EXPECT_FALSE(parse(nested(128)).has_value());
  std::string objects;
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  objects += "1" + std::string(128, '}');
  EXPECT_FALSE(parse(objects).has_value());
}

TEST(JsonReader, RepeatedKeysKeepTheLastUnlessRefused) {
  const char* text = R"({"a":1,"b":{"c":1,"c":2}})";
  auto kept = parse(text);
  ASSERT_TRUE(kept.has_value());
  // The second c replaced the first, two levels down. With the option set the same text is refused
  // at that depth, while the same key in two sibling objects is no repetition.
  EXPECT_EQ((*kept)["b"]["c"], 2);
  EXPECT_FALSE(parse(text, {.refuse_duplicates = true}).has_value());
  EXPECT_TRUE(parse(R"({"a":{"c":1},"b":{"c":1}})", {.refuse_duplicates = true}).has_value());
}

TEST(JsonEquality, TellsIntegersFromFloatsAndIgnoresKeyOrder) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"1", "1", true},
      {"1", "1.0", false},
      {"1.0", "1e0", true},
      {"-1", "-1", true},
      {R"({"a":1,"b":[2,3]})", R"({"b":[2,3],"a":1})", true},
      {"[1,2]", "[2,1]", false},
      {"null", "false", false},
      {R"({"a":null})", "{}", false},
      {"\"1\"", "1", false},
  };
  // The parsed values are dereferenced unchecked, so each text in the table has to be valid JSON.
  for (const auto& [a, b, same] : cases) EXPECT_EQ(equal(*parse(a), *parse(b)), same) << a << " vs " << b;
  // A signed and an unsigned integer of the same value are equal.
  EXPECT_TRUE(equal(Value(std::int64_t{5}), Value(std::uint64_t{5})));
  // As raw 64-bit patterns -1 and the largest unsigned integer are identical, so equality has to
  // look at the sign and not just compare after a cast.
  EXPECT_FALSE(equal(Value(std::int64_t{-1}), Value(std::numeric_limits<std::uint64_t>::max())));
}


// The quick road of the reader against the general reader: the same value,
// node by node and of the same number class, or the same refusal.
bool same_tree(const Value& a, const Value& b) {
  // The type tells signed, unsigned and float numbers apart, which is stricter than equal.
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!same_tree(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object()) {
    // The loop below watches only the end of a, so equal sizes are what keeps y from running past
    // b. Members are compared in step, hence their order has to match as well.
    if (a.size() != b.size()) return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
      if (x.key() != y.key() || !same_tree(x.value(), y.value())) return false;
    return true;
  }
  // Comparing bits tells -0.0 from 0.0.
  if (a.is_number_float()) return std::bit_cast<std::uint64_t>(a.get<double>()) == std::bit_cast<std::uint64_t>(b.get<double>());
  return a == b;
}

void expect_same_reading(std::string_view text, ParseOptions options) {
  const Result<Value> quick = parse(text, options);
  const Result<Value> full = parse_fully(text, options);
  // Agreement on refusing is not enough: message, fault and position must match too, so a caller
  // cannot tell which reader gave the answer.
  ASSERT_EQ(quick.has_value(), full.has_value()) << text;
  if (quick) {
    EXPECT_TRUE(same_tree(*quick, *full)) << text;
  } else {
    EXPECT_EQ(quick.error().message, full.error().message) << text;
    EXPECT_EQ(quick.error().fault, full.error().fault) << text;
    EXPECT_EQ(quick.error().position, full.error().position) << text;
  }
}

TEST(JsonReader, QuickRoadReadsLikeTheGeneralReader) {
  for (const std::string& text : test::json_texts())
    for (const bool refuse : {false, true}) expect_same_reading(text, ParseOptions{.refuse_duplicates = refuse});
  // Nesting at and past the bound.
  for (const int depth : {126, 127, 128}) {
    const std::string text = std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
    expect_same_reading(text, {});
    std::string objects;
    for (int i = 0; i < depth; ++i) objects += "{\"k\":";
    objects += "1" + std::string(static_cast<std::size_t>(depth), '}');
    expect_same_reading(objects, {});
  }
  // The bound on a text's length comes before either road.
  expect_same_reading("[1,2,3]", ParseOptions{.max_bytes = 6});
}

TEST(JsonReader, QuickRoadReadsRandomTextsLikeTheGeneralReader) {
  std::mt19937_64 random(20261227);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  // Not every atom is valid: 007 has leading zeros, so refusals occur even in texts that are not
  // damaged afterwards. 18446744073709551616 is there for the fall back to a float.
  const char* const atoms[] = {"0", "12", "-3", "255", "1.5", "2e3", "true", "false", "null", "\"ab\"", "\"\"",
                               "\"x\\\\y\"", "\"\xc3\xa9\"", "18446744073709551616", "007", "\"a\\nb\"",
                               "\"\\u00e9\\\"\"", "\"\xe2\x82\xac \xf0\x9f\x98\x80\"", "\"\\ud83d\\ude00\"", "0.25", "-1e-7"};
  const std::function<std::string(int)> make = [&](int depth) -> std::string {
    // From depth 5 on only atoms are made, which ends the recursion. Before that, half of the
    // draws are atoms and a quarter each lists and objects.
    const std::size_t kind = depth > 4 ? 0 : pick(4);
    if (kind <= 1) return atoms[pick(std::size(atoms))];
    const std::size_t count = pick(5);
    std::string out = kind == 2 ? "[" : "{";
    for (std::size_t i = 0; i < count; ++i) {
      // Now and then spaces surround the comma, so that the tight form is not the only one read.
      if (i != 0) out += pick(8) == 0 ? " , " : ",";
      // Up to four members share only four possible keys, so repeated keys are frequent and the
      // refusing option has work to do.
      if (kind == 3) out += "\"" + std::string(1, static_cast<char>('a' + pick(4))) + "\":";
      out += make(depth + 1);
    }
    out += kind == 2 ? "]" : "}";
    return out;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text = make(0);
    // Now and then a byte is dropped, doubled or changed.
    if (!text.empty() && pick(3) == 0) {
      const std::size_t at = pick(text.size());
      switch (pick(3)) {
        case 0: text.erase(at, 1); break;
        case 1: text.insert(at, 1, text[at]); break;
        // The string has exactly 11 characters, so pick(11) reaches each of them and not the
        // terminating zero. Most are structural, which breaks the nesting rather than just a
        // value.
        default: text[at] = "[]{},:\"0a -"[pick(11)]; break;
      }
    }
    for (const bool refuse : {false, true}) expect_same_reading(text, ParseOptions{.refuse_duplicates = refuse});
  }
}

// ---- flat copies ----------------------------------------------------------------------

namespace frozen_cases {

// Same shape, same kind at every node (signed, unsigned and float apart, a
// binary's subtype included) and the same text when written.
void expect_same(const Value& thawed, const Value& original) {
  // A failed assertion returns from this level of the recursion only; the levels above carry on
  // with their remaining children.
  ASSERT_EQ(thawed.type(), original.type());
  switch (original.type()) {
    case Value::value_t::array:
      ASSERT_EQ(thawed.size(), original.size());
      for (std::size_t i = 0; i < original.size(); ++i) expect_same(thawed[i], original[i]);
      return;
    case Value::value_t::object: {
      // Equal sizes are settled before the walk, because the loop tests only the original's
      // iterator.
      ASSERT_EQ(thawed.size(), original.size());
      auto at = thawed.begin();
      for (auto it = original.begin(); it != original.end(); ++it, ++at) {
        ASSERT_EQ(at.key(), it.key());
        expect_same(*at, *it);
      }
      return;
    }
    case Value::value_t::binary:
      EXPECT_EQ(thawed.get_binary(), original.get_binary());
      // Having no subtype differs from having subtype 0, so its presence is compared first and its
      // value only if there is one.
      EXPECT_EQ(thawed.get_binary().has_subtype(), original.get_binary().has_subtype());
      if (original.get_binary().has_subtype()) {
        EXPECT_EQ(thawed.get_binary().subtype(), original.get_binary().subtype());
      }
      return;
    // A discarded value holds nothing beyond its type, which was compared above.
    case Value::value_t::discarded: return;
    case Value::value_t::number_float:
      // NaN is among the cases and would fail ==, even against an exact copy.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(thawed.get<double>()), std::bit_cast<std::uint64_t>(original.get<double>()));
      return;
    default: EXPECT_EQ(thawed, original);
  }
}

}  // namespace frozen_cases

// A list of `count` bytes cycling through 0 to 255, as `write` writes it.
std::string byte_list_text(std::size_t count) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) text += ',';
    // 7 and 256 have no common factor, so 256 entries in a row are all different. The tests below
    // count on entry 3 being 21 and entry 5 being 35.
    text += std::to_string(i * 7 % 256);
  }
  return text + "]";
}

TEST(JsonByteLists, LongListsOfBytesReadAsOneBinaryValueAndWriteAsTheList) {
  const std::string least = byte_list_text(kLeastByteList);
  const std::string shorter = byte_list_text(kLeastByteList - 1);
  std::string spaced = least;
  // The list starts "[0,7,", so this gives "[0, 7,": still valid JSON with the same bytes, but no
  // longer tightly written.
  spaced.insert(3, " ");
  std::string over = least;
  // The inserted entries below make the list longer than the least length, so it is their content
  // and not the count that keeps it from being a byte list.
  over.insert(1, "256,");
  std::string leading_zero = least;
  leading_zero.insert(1, "01,");
  std::string negative = least;
  negative.insert(1, "-1,");
  std::string fraction = least;
  fraction.insert(1, "1.0,");
  std::string trailing = least;
  // The comma goes just before the closing bracket. This text and the one with 01 are not JSON, so
  // both readers must refuse them.
  trailing.insert(trailing.size() - 1, ",");
  struct Case {
    std::string text;
    std::size_t byte_lists;  // as binary values
  };
  const Case cases[] = {
      {least, 1},
      {"{\"a\":" + least + ",\"b\":[" + least + "," + least + "],\"c\":" + shorter + "}", 3},
      {shorter, 0},
      {spaced, 0},
      {over, 0},
      {negative, 0},
      {fraction, 0},
      {"[[" + least.substr(1) + ",2]", 1},
      {"{\"k\":" + least + ",\"s\":\"caf\xc3\xa9\\n\"}", 1},
      {"{\"k\":" + least + ",\"s\":\"\\ud83d\\ude00\"}", 0},  // the general reader reads it
      {leading_zero, 0},
      {trailing, 0},
      {"{\"k\":" + least + ",\"k\":1}", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    // No case expects 99, so a count that the reader fails to set shows up.
    std::size_t byte_lists = 99;
    const Result<Value> kept = parse_keeping_byte_lists(c.text, kCommandText, byte_lists);
    const Result<Value> plain = parse(c.text, kCommandText);
    ASSERT_EQ(kept.has_value(), plain.has_value());
    // Checked before the refusals branch off: a refused text must report 0 lists, even if it had
    // already passed some.
    EXPECT_EQ(byte_lists, c.byte_lists);
    if (!plain) {
      EXPECT_EQ(explain(kept.error()), explain(plain.error()));
      continue;
    }
    // Written, counted and compared as the list of numbers it was read from.
    EXPECT_EQ(write(*kept), write(*plain));
    EXPECT_EQ(text_size(*kept), write(*plain).size());
    EXPECT_TRUE(fits(*kept, write(*plain).size()));
    EXPECT_FALSE(fits(*kept, write(*plain).size() - 1));
    EXPECT_TRUE(equal(*kept, *plain));
    EXPECT_TRUE(equal(*plain, *kept));
    // The expansion works in place, so it gets a copy and the original stays as read.
    Value expanded = *kept;
    expand_byte_lists(expanded);
    EXPECT_FALSE(expanded.is_binary());
    EXPECT_TRUE(equal(expanded, *plain));
    EXPECT_EQ(expanded, *plain);
  }
  std::size_t byte_lists = 0;
  const Value binary = *parse_keeping_byte_lists(least, {}, byte_lists);
  ASSERT_TRUE(binary.is_binary());
  EXPECT_EQ(binary.get_binary().size(), kLeastByteList);
  EXPECT_EQ(binary.get_binary()[3], 21);
  Value changed = *parse(least);
  // Entry 5 was 35, so a single differing byte has to make the two unequal. Setting it back to 35
  // below makes them equal again.
  changed[5] = 6;
  EXPECT_FALSE(equal(binary, changed));
  changed[5] = std::int64_t{35};  // signed and unsigned integers alike
  EXPECT_TRUE(equal(binary, changed));
}

TEST(JsonByteLists, ReadsOnlyTheTightDecimalFormAndWritesIt) {
  struct Case {
    std::string text;  // after the "["
    std::optional<std::string> bytes;
    std::size_t rest = 0;  // characters left after the list
  };
  const Case cases[] = {
      {"]", std::string()},
      {"0]", std::string(1, '\0')},
      {"0,1,9,10,99,100,255]tail", std::string("\x00\x01\x09\x0a\x63\x64\xff", 7), 4},
      {"7,255]", std::string("\x07\xff", 2)},
      {"255]", std::string("\xff", 1)},
      {"256]", std::nullopt},
      {"1000]", std::nullopt},
      {"00]", std::nullopt},
      {"0,01]", std::nullopt},
      {"1,]", std::nullopt},
      {",1]", std::nullopt},
      {"1 ,2]", std::nullopt},
      {"-1]", std::nullopt},
      {"1", std::nullopt},
      {"12", std::nullopt},
      {"1,2", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each byte takes at least one digit plus a comma or bracket, so half the text's length is
    // room enough. The reader is given no capacity, and the caller has to provide this room.
    std::string out(c.text.size() / 2 + 1, '\0');
    std::size_t count = 0;
    const char* end = c.text.data() + c.text.size();
    const char* after =
        read_byte_list(c.text.data(), end, reinterpret_cast<unsigned char*>(out.data()), count);
    // A null pointer means that the text is not a tight byte list; otherwise the pointer stands
    // just after the closing bracket. An empty list is therefore a success with a count of 0.
    ASSERT_EQ(after != nullptr, c.bytes.has_value());
    if (!c.bytes) continue;
    EXPECT_EQ(out.substr(0, count), *c.bytes);
    // In the case ending in "tail" 4 characters are left: reading stops at the bracket and what
    // follows is not judged.
    EXPECT_EQ(static_cast<std::size_t>(end - after), c.rest);
    std::string written = "[";
    // Only the numbers and commas are written; both brackets are left to the caller.
    write_byte_list(written, *c.bytes);
    written += ']';
    EXPECT_EQ(written, "[" + c.text.substr(0, c.text.size() - c.rest));
  }
  // Every byte, at every place near the end of the text.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // Dropping bytes from the front gives lists of 256 down to 0 bytes. At the last cut the text is
  // empty and only the bracket is read.
  for (std::size_t cut = 0; cut <= all.size(); ++cut) {
    std::string text;
    write_byte_list(text, std::string_view(all).substr(cut));
    // The general writer's text includes the brackets, so substr takes out just the part between
    // them.
    EXPECT_EQ(text, write(*parse(std::string("[") + text + "]")).substr(1, text.size()));
    text += ']';
    std::string out(text.size(), '\0');
    std::size_t count = 0;
    ASSERT_EQ(read_byte_list(text.data(), text.data() + text.size(), reinterpret_cast<unsigned char*>(out.data()), count),
              text.data() + text.size());
    EXPECT_EQ(out.substr(0, count), std::string_view(all).substr(cut));
  }
}

TEST(JsonFrozen, ThawsEveryKindOfValueAsItWas) {
  Value nested = Value::object();
  // The explicit length of 3 keeps the zero byte inside the string.
  nested["z"] = Value::array({Value::object(), Value::array(), "", std::string("a\0b", 3)});
  nested["a"] = {{"deep", {{"deeper", Value::array({1, -1, 1.5})}}}};
  nested["é"] = nullptr;
  const Value cases[] = {
      Value(),
      Value(true),
      Value(false),
      Value(std::int64_t{-5}),
      Value(std::uint64_t{5}),
      Value(std::numeric_limits<std::uint64_t>::max()),
      Value(std::numeric_limits<std::int64_t>::min()),
      Value(-0.0),
      Value(0.1),
      Value(std::numeric_limits<double>::quiet_NaN()),
      Value("text with \"quotes\" and a long tail well past the short-string buffer"),
      Value::array(),
      Value::object(),
      Value::binary({1, 2, 3}),
      Value::binary({}, 7),
      Value::array({Value::binary({9}, 1), Value::binary({8}), Value::binary({7}, 2)}),
      Value(Value::value_t::discarded),
      nested,
  };
  for (const Value& value : cases) {
    SCOPED_TRACE(write(value));
    const json::Frozen frozen(value);
    // A value is thawed twice from the same frozen copy, so a thaw that moved content out would
    // fail the second comparison.
    frozen_cases::expect_same(frozen.thaw(), value);
    // Thawing leaves the frozen value as it was.
    frozen_cases::expect_same(frozen.thaw(), value);
  }
  // A frozen value built from nothing thaws to null and not to a discarded value.
  EXPECT_TRUE(json::Frozen().thaw().is_null());
}

TEST(JsonFrozen, AThawedCopyIsIndependentOfTheOriginal) {
  Value original = {{"rows", Value::array({1, 2, 3})}, {"status", "exact"}};
  const json::Frozen frozen(original);
  // The original is changed only after freezing, both inside a nested list and at the top, so a
  // copy that shared either level would show it.
  original["rows"].push_back(4);
  original.erase("status");
  Value thawed = frozen.thaw();
  EXPECT_EQ(write(thawed), R"({"rows":[1,2,3],"status":"exact"})");
  // The other direction: emptying a list in a thawed value must not reach the frozen one, which is
  // thawed again to prove it.
  thawed["rows"].clear();
  EXPECT_EQ(write(frozen.thaw()), R"({"rows":[1,2,3],"status":"exact"})");
}

}  // namespace
}  // namespace lumaro::json
