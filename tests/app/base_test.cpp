// Values of the database layer: debug forms, parameters and cell conversions.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include "app/base/row.hpp"
#include "app/base/text.hpp"
#include "app/base/value.hpp"

namespace lumaro::base {
namespace {

using Bytes = std::vector<std::uint8_t>;

// These four builders name the cell's kind outright, so a table row cannot drift into another kind
// through conversion: real(3.0) is a Real although its value is whole.
Value integer(std::int64_t n) { return Value::Integer{n}; }
Value real(double r) { return Value::Real{r}; }
Value text(std::string t) { return Value::Text{std::move(t)}; }
Value blob(Bytes b) { return Value::Blob{std::move(b)}; }

// NaN compares unequal even to itself, so rows that use it are checked through rendered strings
// rather than by comparing doubles.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Real cells print in plain decimals from 1e-4 up to just below 1e16 and with an exponent outside
// that range. The rows sit on both sides of each edge: 1e-4 gives 0.0001 but 9.9e-5 keeps its
// exponent, and 9999999999999998.0 stays plain while 1e16 does not. A whole number in plain form
// keeps its ".0", so Real(3.0) and Integer(3) stay apart. In text, quotes, backslashes and control
// characters are escaped, while a printable accented letter passes through as it is.
TEST(BaseValue, DebugForm) {
  const std::pair<Value, std::string> cases[] = {
      {Value{}, "Null"},
      {integer(-5), "Integer(-5)"},
      {real(3.0), "Real(3.0)"},
      {real(0.5), "Real(0.5)"},
      {real(-0.25), "Real(-0.25)"},
      {real(1e-4), "Real(0.0001)"},
      {real(9.9e-5), "Real(9.9e-5)"},
      {real(1.5e-7), "Real(1.5e-7)"},
      {real(9999999999999998.0), "Real(9999999999999998.0)"},
      {real(1e16), "Real(1e16)"},
      {real(1.2345678901234568e17), "Real(1.2345678901234568e17)"},
      {real(1234567890123456.8), "Real(1234567890123456.8)"},
      {real(-2.5e300), "Real(-2.5e300)"},
      {real(0.0), "Real(0.0)"},
      {real(kNaN), "Real(NaN)"},
      {real(kInf), "Real(inf)"},
      {real(-kInf), "Real(-inf)"},
      {text("plain"), "Text(\"plain\")"},
      {text("a\"b\\c\nd\te\r\x01\x7f"), R"(Text("a\"b\\c\nd\te\r\u{1}\u{7f}"))"},
      {text(std::string("nul\0", 4)), R"(Text("nul\0"))"},
      {text("caf\xC3\xA9 \xC2\x85"), "Text(\"caf\xC3\xA9 \\u{85}\")"},
      {text("it's"), R"(Text("it's"))"},
      {blob({1, 2, 255}), "Blob([1, 2, 255])"},
      {blob({}), "Blob([])"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(value.debug(), expected);
}

// Every reading target, so that one table covers the whole conversion grid.
enum class Target { Text, OptionalText, I64, U32, F64, Bool, Bytes };

// NaN is handled first because to_chars may write a sign or a suffix for it, and the expected
// string is plain "nan". Other values get the shortest digits that read back to the same double,
// so 0.25 prints as 0.25 and 100.0 as 100.
std::string shown(double r) {
  if (std::isnan(r)) return "nan";
  char buffer[64];
  // to_chars writes no terminating null, so the string is cut at the returned end pointer. The
  // shortest form of a double takes far fewer than 64 characters, so the buffer cannot run out.
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, r).ptr);
}

// Borrows the Blob debug form, so an empty byte string is still visible as Blob([]).
std::string shown(const Bytes& b) { return blob(b).debug(); }

// Flattens a typed result into one string, "= " plus the value or "! " plus the message, so that a
// single table can hold targets of different C++ types. The choice must be made with if constexpr:
// std::to_string does not accept strings or optionals, so those instantiations would not compile
// if the last branch were kept.
template <class T>
std::string outcome(const Result<T>& r) {
  if (!r) return "! " + r.error().display();
  if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    // An absent value prints as "none", whereas a present but empty text gives "= " with nothing
    // after it; the optional text rows rely on that difference.
    return "= " + r->value_or("none");
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "= " + *r;
  } else if constexpr (std::is_same_v<T, bool>) {
    // std::to_string would turn a bool into 1 or 0, which could not be told from an integer
    // result.
    return *r ? "= true" : "= false";
  } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, Bytes>) {
    // std::to_string prints a double with six decimals, 0.25 as 0.250000, and has no form for
    // bytes, so both go through the shown overloads.
    return "= " + shown(*r);
  } else {
    return "= " + std::to_string(*r);
  }
}

// Turns a target chosen at run time into the matching compile-time FromSql specialisation. A new
// Target needs a case here and, unless it is an integer type, a branch in outcome as well.
std::string read_as(const Value& cell, Target target) {
  switch (target) {
    case Target::Text:
      return outcome(FromSql<std::string>::from_value(cell));
    case Target::OptionalText:
      return outcome(FromSql<std::optional<std::string>>::from_value(cell));
    case Target::I64:
      return outcome(FromSql<std::int64_t>::from_value(cell));
    case Target::U32:
      return outcome(FromSql<std::uint32_t>::from_value(cell));
    case Target::F64:
      return outcome(FromSql<double>::from_value(cell));
    case Target::Bool:
      return outcome(FromSql<bool>::from_value(cell));
    case Target::Bytes:
      return outcome(FromSql<Bytes>::from_value(cell));
  }
  // Reached only for a value that is no enumerator. The result matches no row, since every
  // expected string starts with "=" or "!".
  return "?";
}

// One cell, the type it is read as and the exact string read_as must return for the pair.
struct ReadCase {
  Value cell;
  Target target;
  std::string expected;  // "= value" or "! message"
};

// Null is refused by every target but optional text. The numeric targets trim white space around
// text, while the truth value does not: " 42 " reads as 42 but " true" fails. Truth values accept
// the exact lower-case words, their first letters, 1 and 0; a number is true when it differs from
// zero, which makes NaN true.
TEST(BaseValue, ConversionTable) {
  // The limits serve as expected results for clamping. A real beyond the range is clamped, so
  // 1e300 gives max and -1e300 gives min, but a text beyond it is refused: "9223372036854775808"
  // is max plus one and fails.
  const std::string max = std::to_string(std::numeric_limits<std::int64_t>::max());
  const std::string min = std::to_string(std::numeric_limits<std::int64_t>::min());
  // Rows worth knowing before a change: a real read as text never uses an exponent, so 1e21
  // becomes a 1 and 21 zeros. An integer target takes a real only without a fraction, 3.0 but not
  // 3.5, and refuses NaN and both infinities. Integer 9007199254740993 is 2^53 + 1, which no
  // double can hold, so it reads as 9007199254740992. A float text that overflows gives inf and
  // one that underflows gives 0, rather than an error.
  const ReadCase cases[] = {
      // text
      {Value{}, Target::Text, "! a column holds Null, read as text"},
      {integer(-42), Target::Text, "= -42"},
      {real(3.0), Target::Text, "= 3"},
      {real(0.1), Target::Text, "= 0.1"},
      {real(-2.5), Target::Text, "= -2.5"},
      {real(1e-7), Target::Text, "= 0.0000001"},
      {real(1e300), Target::Text, "= 1" + std::string(300, '0')},
      {real(1e21), Target::Text, "= 1" + std::string(21, '0')},
      {real(1.7976931348623157e308), Target::Text, "= 17976931348623157" + std::string(292, '0')},
      {real(-1e-300), Target::Text, "= -0." + std::string(299, '0') + "1"},
      {real(5e-324), Target::Text, "= 0." + std::string(323, '0') + "5"},
      {real(123.456), Target::Text, "= 123.456"},
      {real(kNaN), Target::Text, "= NaN"},
      {real(kInf), Target::Text, "= inf"},
      {real(-kInf), Target::Text, "= -inf"},
      {real(-0.0), Target::Text, "= -0"},
      {text("h\xC3\xA9"), Target::Text, "= h\xC3\xA9"},
      {blob({'h', 'i'}), Target::Text, "= hi"},
      {blob({255}), Target::Text, "! a column holds Blob([255]), read as text"},
      {blob({0xED, 0xA0, 0x80}), Target::Text, "! a column holds Blob([237, 160, 128]), read as text"},
      // optional text
      {Value{}, Target::OptionalText, "= none"},
      {integer(7), Target::OptionalText, "= 7"},
      {text(""), Target::OptionalText, "= "},
      {blob({255}), Target::OptionalText, "! a column holds Blob([255]), read as text"},
      // signed 64-bit integer
      {integer(-9), Target::I64, "= -9"},
      {real(3.0), Target::I64, "= 3"},
      {real(-0.0), Target::I64, "= 0"},
      {real(3.5), Target::I64, "! a column holds Real(3.5), read as signed 64-bit integer"},
      {real(1e300), Target::I64, "= " + max},
      {real(9223372036854775808.0), Target::I64, "= " + max},
      {real(-1e300), Target::I64, "= " + min},
      {real(kNaN), Target::I64, "! a column holds Real(NaN), read as signed 64-bit integer"},
      {real(kInf), Target::I64, "! a column holds Real(inf), read as signed 64-bit integer"},
      {real(-kInf), Target::I64, "! a column holds Real(-inf), read as signed 64-bit integer"},
      {text(" 42 "), Target::I64, "= 42"},
      {text("\xC2\xA0"
            "42\xE3\x80\x80"),
       Target::I64, "= 42"},
      {text("+7"), Target::I64, "= 7"},
      {text("-0"), Target::I64, "= 0"},
      {text("-9223372036854775808"), Target::I64, "= " + min},
      {text("4 2"), Target::I64, "! a column holds Text(\"4 2\"), read as signed 64-bit integer"},
      {text(""), Target::I64, "! a column holds Text(\"\"), read as signed 64-bit integer"},
      {text("+"), Target::I64, "! a column holds Text(\"+\"), read as signed 64-bit integer"},
      {text("+-1"), Target::I64, "! a column holds Text(\"+-1\"), read as signed 64-bit integer"},
      {text("0x10"), Target::I64, "! a column holds Text(\"0x10\"), read as signed 64-bit integer"},
      {text("1_000"), Target::I64, "! a column holds Text(\"1_000\"), read as signed 64-bit integer"},
      {text("1.0"), Target::I64, "! a column holds Text(\"1.0\"), read as signed 64-bit integer"},
      {text("9223372036854775808"), Target::I64,
       "! a column holds Text(\"9223372036854775808\"), read as signed 64-bit integer"},
      {Value{}, Target::I64, "! a column holds Null, read as signed 64-bit integer"},
      {blob({'1'}), Target::I64, "! a column holds Blob([49]), read as signed 64-bit integer"},
      // unsigned 32-bit integer
      {integer(0), Target::U32, "= 0"},
      {integer(4294967295), Target::U32, "= 4294967295"},
      {integer(4294967296), Target::U32, "! a column holds Integer(4294967296), read as unsigned 32-bit integer"},
      {text("-1"), Target::U32, "! a column holds Text(\"-1\"), read as unsigned 32-bit integer"},
      {text(" 16"), Target::U32, "= 16"},
      {real(2.0), Target::U32, "= 2"},
      {real(2.5), Target::U32, "! a column holds Real(2.5), read as unsigned 32-bit integer"},
      {Value{}, Target::U32, "! a column holds Null, read as unsigned 32-bit integer"},
      // 64-bit float
      {integer(9007199254740993), Target::F64, "= 9007199254740992"},
      {real(0.25), Target::F64, "= 0.25"},
      {text(" 2.5\n"), Target::F64, "= 2.5"},
      {text("-1e3"), Target::F64, "= -1000"},
      {text("+.5"), Target::F64, "= 0.5"},
      {text("5."), Target::F64, "= 5"},
      {text("1E+2"), Target::F64, "= 100"},
      {text("1e400"), Target::F64, "= inf"},
      {text("1e-400"), Target::F64, "= 0"},
      {text("INF"), Target::F64, "= inf"},
      {text("-Infinity"), Target::F64, "= -inf"},
      {text("nAn"), Target::F64, "= nan"},
      {text("."), Target::F64, "! a column holds Text(\".\"), read as 64-bit float"},
      {text("e5"), Target::F64, "! a column holds Text(\"e5\"), read as 64-bit float"},
      {text("1e"), Target::F64, "! a column holds Text(\"1e\"), read as 64-bit float"},
      {text("0x1p3"), Target::F64, "! a column holds Text(\"0x1p3\"), read as 64-bit float"},
      {text("1,5"), Target::F64, "! a column holds Text(\"1,5\"), read as 64-bit float"},
      {text("infinit"), Target::F64, "! a column holds Text(\"infinit\"), read as 64-bit float"},
      {text(""), Target::F64, "! a column holds Text(\"\"), read as 64-bit float"},
      {Value{}, Target::F64, "! a column holds Null, read as 64-bit float"},
      {blob({}), Target::F64, "! a column holds Blob([]), read as 64-bit float"},
      // truth value
      {text("true"), Target::Bool, "= true"},
      {text("t"), Target::Bool, "= true"},
      {text("1"), Target::Bool, "= true"},
      {text("false"), Target::Bool, "= false"},
      {text("f"), Target::Bool, "= false"},
      {text("0"), Target::Bool, "= false"},
      {text("True"), Target::Bool, "! a column holds Text(\"True\"), read as truth value"},
      {text(" true"), Target::Bool, "! a column holds Text(\" true\"), read as truth value"},
      {integer(2), Target::Bool, "= true"},
      {integer(0), Target::Bool, "= false"},
      {real(0.0), Target::Bool, "= false"},
      {real(kNaN), Target::Bool, "= true"},
      {Value{}, Target::Bool, "! a column holds Null, read as truth value"},
      {blob({1}), Target::Bool, "! a column holds Blob([1]), read as truth value"},
      // byte string
      {text("hi"), Target::Bytes, "= Blob([104, 105])"},
      {blob({0, 255}), Target::Bytes, "= Blob([0, 255])"},
      {blob({}), Target::Bytes, "= Blob([])"},
      {integer(1), Target::Bytes, "! a column holds Integer(1), read as byte string"},
      {real(1.0), Target::Bytes, "! a column holds Real(1.0), read as byte string"},
      {Value{}, Target::Bytes, "! a column holds Null, read as byte string"},
  };
  for (const ReadCase& c : cases) {
    // The target is cast because a scoped enum has no stream output; the printed number is its
    // position in Target, counted from 0.
    EXPECT_EQ(read_as(c.cell, c.target), c.expected) << c.cell.debug() << " as target " << static_cast<int>(c.target);
  }
}

TEST(BaseValue, ConversionFailuresAreReadErrors) {
  const auto r = FromSql<std::int64_t>::from_value(real(3.5));
  // The fatal form ends the test here, so error() is not called on a result that holds a value.
  ASSERT_FALSE(r);
  EXPECT_TRUE(std::holds_alternative<Error::Read>(r.error().kind));
  // The second argument is the label that ends the message. The same cell gives "read as signed
  // 64-bit integer" through FromSql and "read as whatever" here.
  EXPECT_EQ(as_i64(real(3.5), "whatever").error().display(), "a column holds Real(3.5), read as whatever");
}

// Absence has several spellings, and all of them become Null: an empty optional, a null shared
// pointer and nullopt. Empty content is not absence: "" becomes an empty Text and an empty byte
// vector an empty Blob.
TEST(BaseValue, ParametersBecomeValues) {
  const std::string owned = "owned";
  const std::string_view borrowed = "borrowed";
  const auto shared = std::make_shared<const std::string>("shared");
  const std::shared_ptr<std::string> no_shared;
  const std::optional<std::string> present = "present", absent;
  const std::optional<std::string_view> present_view = "view", absent_view;
  const std::optional<std::int64_t> some = -3, none;
  const Bytes bytes = {1, 2};
  const Bytes no_bytes;
  // Each parameter is built by implicit conversion, as at a call site. The strings and bytes are
  // named locals that outlive the table, so the rows hold whether a ToSql copies its source or
  // refers to it. The byte 200 must widen as unsigned; read as signed it would be -56.
  const std::pair<ToSql, Value> cases[] = {
      {std::int64_t{-5}, integer(-5)},
      {7, integer(7)},
      {std::uint8_t{200}, integer(200)},
      {some, integer(-3)},
      {none, Value{}},
      {2.5, real(2.5)},
      {owned, text("owned")},
      {borrowed, text("borrowed")},
      {"literal", text("literal")},
      {"", text("")},
      {shared, text("shared")},
      {no_shared, Value{}},
      {present, text("present")},
      {absent, Value{}},
      {present_view, text("view")},
      {absent_view, Value{}},
      {bytes, blob({1, 2})},
      {no_bytes, blob({})},
      {std::nullopt, Value{}},
  };
  for (const auto& [parameter, expected] : cases) EXPECT_EQ(parameter.to_value(), expected) << expected.debug();
}

// A lone string is one parameter, not a list of characters. A braced list may mix types, and a
// vector of ToSql built beforehand must give the same values in the same order.
TEST(BaseValue, ParameterListShapes) {
  EXPECT_TRUE(Params().values().empty());
  EXPECT_EQ(Params("one").values(), std::vector<Value>{text("one")});
  EXPECT_EQ(Params(std::string("owned")).values(), std::vector<Value>{text("owned")});
  const std::optional<std::string> absent;
  const std::vector<Value> expected = {text("a"), integer(2), Value{}, real(0.5)};
  EXPECT_EQ(Params({"a", 2, absent, 0.5}).values(), expected);
  const std::vector<ToSql> built = {"a", 2, absent, 0.5};
  EXPECT_EQ(Params(built).values(), expected);
}

TEST(BaseValue, RowIndexIsAPositionWithinTheRow) {
  // The list of column names is left empty, so these reads can depend on the position alone.
  const Row row{{integer(1), text("x")}, std::make_shared<const std::vector<std::string>>()};
  EXPECT_EQ(*row.get<std::int64_t>(0), 1);
  EXPECT_EQ(*row.get<std::string>(1), "x");
  EXPECT_EQ(*row.get<std::string>(0), "1");
  // Positions count from zero, so 2 is one past the end of this two-column row. The message
  // repeats the position as it was asked for.
  const auto missing = row.get<std::string>(2);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(std::holds_alternative<Error::Read>(missing.error().kind));
  EXPECT_EQ(missing.error().display(), "no column 2");
}

TEST(BaseValue, TextHelpers) {
  // Multi-byte white space must be removed as whole characters, at both ends. A byte that is not
  // valid UTF-8 is no white space, so it stops the trimming and the spaces inside it stay. Input
  // made only of white space becomes empty.
  const std::pair<std::string, std::string> trims[] = {
      {"  SELECT 1 \n", "SELECT 1"},
      {"\xE3\x80\x80SELECT 1\xC2\xA0\xE2\x80\xA8", "SELECT 1"},
      {"\xC2\x85x\xE1\x9A\x80", "x"},
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // zero-width space is not white space
      {"\xFF x \xFF", "\xFF x \xFF"},
      {" \t\r\n", ""},
      {"", ""},
  };
  for (const auto& [in, out] : trims) EXPECT_EQ(trim_white_space(in), out) << in;

  // The expected bytes EF BF BD are the replacement character U+FFFD. Bytes that can begin no
  // valid sequence are replaced one by one, so C0 AF gives two replacements and F4 90 80 80 gives
  // four. Valid text, four-byte characters included, comes back unchanged.
  const std::pair<std::string, std::string> repairs[] = {
      {"fine \xC3\xA9", "fine \xC3\xA9"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      // A truncated three-byte sequence is one maximal subpart: one replacement.
      {"a\xE2\x82"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      // A surrogate's lead byte starts no valid sequence with A0: three replacements.
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& [in, out] : repairs) {
    EXPECT_EQ(utf8_lossy(in), out);
    // Ties the two helpers together: a text counts as valid exactly when the repair leaves it as
    // it was.
    EXPECT_EQ(is_utf8(in), in == out);
  }
}

}  // namespace
}  // namespace lumaro::base
