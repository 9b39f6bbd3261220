/*
 * Checks how expression trees are written to JSON and read back, both as text and through
 * json::Value. The written text keeps a fixed member order with "kind" first, while the value form
 * sorts its members, so the tests take trees through both and expect the same tree again. Separate
 * tables cover looser shapes the reader accepts and malformed input it refuses. The last tests
 * cover repeated keys, which the two routes treat differently, and the nesting limit of the text
 * reader.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/functions/expression.hpp"
#include "core/json/record.hpp"
#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::testing {
namespace {

// Spliced into larger texts below, so it has to match the compact output for sym("x") byte for
// byte.
const std::string X = R"({"kind":"symbol","id":"x"})";
const std::string HALF = R"({"kind":"rational","value":{"numerator":"1","denominator":"2"}})";
// The text of RealDomain::all(): one interval with null for both missing ends, and both ends
// marked open.
const std::string ALL =
    R"({"intervals":[{"lower":null,"upper":null,"lowerClosed":false,"upperClosed":false}],"excludedPoints":[],"periodicExclusions":[]})";
// The interval from 0 to 1 with 0 included and 1 left out, matching between(num("0"), num("1"),
// true, false).
const std::string UNIT =
    R"({"intervals":[{"lower":{"kind":"rational","value":{"numerator":"0","denominator":"1"}},"upper":{"kind":"rational","value":{"numerator":"1","denominator":"1"}},"lowerClosed":true,"upperClosed":false}],"excludedPoints":[],"periodicExclusions":[]})";

// Pairs a tree with the exact text it must produce, which is also read back to the same tree.
struct Written {
  Expr expr;
  std::string text;  // the compact form
};

// Every variant, with the domains' members in use where a variant holds one.
std::vector<Written> every_variant() {
  const Expr x = sym("x");
  // Fills all three lists of a domain: the interval from 0 upwards, the excluded point 1/2, and a
  // periodic exclusion with pi as both offset and period. The text below must follow any change
  // made here.
  RealDomain holed = between(num("0"), std::nullopt, true, false);
  holed.excluded_points.push_back(num("1", "2"));
  holed.periodic_exclusions.push_back(PeriodicExclusion{pi(), pi()});
  const std::string holed_text =
      R"({"intervals":[{"lower":{"kind":"rational","value":{"numerator":"0","denominator":"1"}},"upper":null,"lowerClosed":true,"upperClosed":false}],"excludedPoints":[)" +
      HALF + R"(],"periodicExclusions":[{"offset":{"kind":"pi"},"positivePeriod":{"kind":"pi"}}]})";
  // Rational, symbol and piecewise have two rows each, so 19 rows cover 16 kinds. The symbol with
  // special characters shows that quote, backslash and newline are escaped while the two UTF-8
  // bytes C3 A4 pass through unchanged; it uses an ordinary literal because a raw one would not
  // interpret the \x escapes.
  return {
      {num("1", "2"), HALF},
      {num("-7"), R"({"kind":"rational","value":{"numerator":"-7","denominator":"1"}})"},
      {approx(q("3", "2"), q("1", "100")),
       R"({"kind":"approximate","value":{"numerator":"3","denominator":"2"},"precision":{"numerator":"1","denominator":"100"}})"},
      {pi(), R"({"kind":"pi"})"},
      {Expr::E{}, R"({"kind":"e"})"},
      {sym("f:x"), R"({"kind":"symbol","id":"f:x"})"},
      {sym("a\"\\\xC3\xA4\n"), "{\"kind\":\"symbol\",\"id\":\"a\\\"\\\\\xC3\xA4\\n\"}"},
      {neg(x), R"({"kind":"negate","value":)" + X + "}"},
      {add(ipow(x, 2), num("1", "2")),
       R"({"kind":"add","left":{"kind":"integerPower","base":{"kind":"symbol","id":"x"},"exponent":2},"right":{"kind":"rational","value":{"numerator":"1","denominator":"2"}}})"},
      {mul(x, pi()), R"({"kind":"multiply","left":)" + X + R"(,"right":{"kind":"pi"}})"},
      {div(x, num("1", "2")), R"({"kind":"divide","left":)" + X + R"(,"right":)" + HALF + "}"},
      {ipow(x, -3), R"({"kind":"integerPower","base":)" + X + R"(,"exponent":-3})"},
      {Expr::PositiveRealPower{x, pi()}, R"({"kind":"positiveRealPower","base":)" + X + R"(,"exponent":{"kind":"pi"}})"},
      {elementary("sin", x), R"({"kind":"elementaryCall","function":"sin","argument":)" + X + "}"},
      {Expr::FunctionCall{"g:f", x}, R"({"kind":"functionCall","function":"g:f","argument":)" + X + "}"},
      {piecewise({}), R"({"kind":"piecewise","cases":[]})"},
      {piecewise({Piece{"x", between(num("0"), num("1"), true, false), x}, Piece{"x", RealDomain::all(), pi()}}),
       R"({"kind":"piecewise","cases":[{"argument":"x","domain":)" + UNIT + R"(,"value":)" + X +
           R"(},{"argument":"x","domain":)" + ALL + R"(,"value":{"kind":"pi"}}]})"},
      {Expr::Applied{"t", x, ipow(sym("t"), 2), RealDomain::all()},
       R"({"kind":"applied","binding":"t","input":)" + X +
           R"(,"body":{"kind":"integerPower","base":{"kind":"symbol","id":"t"},"exponent":2},"domain":)" + ALL + "}"},
      {Expr::restricted(elementary("sqrt", x), x, holed),
       R"({"kind":"restricted","value":{"kind":"elementaryCall","function":"sqrt","argument":)" + X +
           R"(},"input":)" + X + R"(,"domain":)" + holed_text + "}"},
  };
}

TEST(FunctionJson, EveryVariantRoundTripsInBothForms) {
  // Collects the distinct kinds, so a second row of the same kind does not raise the count checked
  // at the end.
  std::set<std::string_view> kinds;
  for (const Written& w : every_variant()) {
    kinds.insert(w.expr.kind());
    EXPECT_EQ(json::to_text(w.expr), w.text) << w.expr.kind();
    const auto from_text = json::from_text<Expr>(w.text);
    // Ends the whole test on a failed read, since the next line dereferences the result.
    ASSERT_TRUE(from_text) << w.text << ": " << from_text.error().message;
    EXPECT_EQ(*from_text, w.expr) << w.text;

    // The value form holds the same members; written out it lists them in
    // byte order, and reads back to the same tree.
    const json::Value value = json::to_value(w.expr);
    // The two sides come from different routes, one built from the tree and one parsed from the
    // text.
    EXPECT_TRUE(json::equal(value, json::parse(w.text).value())) << w.text;
    const auto from_value = json::from_value<Expr>(value);
    ASSERT_TRUE(from_value) << from_value.error().message;
    EXPECT_EQ(*from_value, w.expr) << w.text;
    // In sorted text the tag may come late: integerPower lists "base" and "exponent" before
    // "kind". The reader must therefore cope with members it meets before it knows the variant.
    const auto from_sorted_text = json::from_text<Expr>(json::write(value));
    ASSERT_TRUE(from_sorted_text);
    EXPECT_EQ(*from_sorted_text, w.expr);
  }
  // A new variant needs a row in every_variant and a higher number here.
  EXPECT_EQ(kinds.size(), 16u);
}

TEST(FunctionJson, ValueFormSortsEveryObject) {
  // Sorting applies at each level, so "base" precedes "kind" and "denominator" precedes
  // "numerator", unlike in the compact form.
  EXPECT_EQ(json::write(json::to_value(add(ipow(sym("x"), 2), num("1", "2")))),
            R"({"kind":"add","left":{"base":{"id":"x","kind":"symbol"},"exponent":2,"kind":"integerPower"},"right":{"kind":"rational","value":{"denominator":"2","numerator":"1"}}})");
  // A name that begins another sorts ahead of it, so "lower" comes before "lowerClosed". The empty
  // lists are written out too.
  EXPECT_EQ(json::write(json::to_value(Expr(Expr::Applied{"t", pi(), pi(), RealDomain::all()}))),
            R"({"binding":"t","body":{"kind":"pi"},"domain":{"excludedPoints":[],"intervals":[{"lower":null,"lowerClosed":false,"upper":null,"upperClosed":false}],"periodicExclusions":[]},"input":{"kind":"pi"},"kind":"applied"})");
}

TEST(FunctionJson, ReaderAcceptsEveryWrittenShape) {
  const auto power = [](std::int32_t n) { return ipow(sym("x"), n); };
  struct Row {
    std::string text;
    Expr want;
  };
  // Unknown members are ignored before or after the tag. A variant may also be an array, with the
  // tag first and its members in order. A domain given as an array may stop after its intervals:
  // [[]] has none, and the lists left out are read as empty. The exponent 1025 is accepted here
  // although arithmetic::power refuses it, so that limit belongs to computing and not to reading.
  // The lowest 32-bit exponent is written as -2147483647 - 1 because 2147483648 does not fit an
  // int.
  const std::vector<Row> rows = {
      {R"({"kind":"pi","note":1})", pi()},
      {R"({"note":{"kind":"e"},"kind":"pi"})", pi()},
      {R"(["pi"])", pi()},
      {R"({"id":"x","kind":"symbol"})", sym("x")},
      {R"({"value":)" + X + R"(,"comment":["any",{"thing":1}],"kind":"negate"})", neg(sym("x"))},
      {R"(["integerPower",)" + X + ",3]", power(3)},
      {R"({"kind":"integerPower","base":)" + X + R"(,"exponent":-2147483648})", power(-2147483647 - 1)},
      {R"({"kind":"integerPower","base":)" + X + R"(,"exponent":1025})", power(1025)},
      {R"({"kind":"elementaryCall","function":"ln","argument":)" + X + "}", elementary("ln", sym("x"))},
      {R"({"kind":"approximate","value":{"numerator":"1","denominator":"2"},"precision":{"numerator":"0","denominator":"1"}})",
       approx(q("1", "2"), q("0"))},
      {R"({"kind":"piecewise","cases":[["x",[[]],)" + X + "]]}", piecewise({Piece{"x", RealDomain{}, sym("x")}})},
      {R"({"kind":"restricted","value":)" + X + R"(,"input":)" + X + R"(,"domain":[[[null,null,false,false]]]})",
       Expr::restricted(sym("x"), sym("x"), RealDomain::all())},
  };
  for (const Row& row : rows) {
    const auto got = json::from_text<Expr>(row.text);
    ASSERT_TRUE(got) << row.text << ": " << got.error().message;
    EXPECT_EQ(*got, row.want) << row.text;
  }
}

TEST(FunctionJson, ReaderRefusals) {
  struct Row {
    std::string text;
    // Searched for inside the message, so the words around the fragment can change without
    // breaking a row.
    std::string says;  // a fragment of the refusal
  };
  // Tags are case-sensitive, and an unknown one is reported even when the operands are absent, as
  // with "ADD". Element counts leave out the tag: ["integerPower", X, 3, 4] carries three elements
  // where 2 are expected. An exponent of 2.0 is refused for its type although it is whole, and
  // 2147483648 is one above the 32-bit maximum. A zero denominator is refused while reading,
  // before any arithmetic.
  const std::vector<Row> rows = {
      {R"(["pi",1])", "expected 0 elements"},
      {R"({"kind":"Add","left":{"kind":"pi"},"right":{"kind":"pi"}})", "unknown variant \"Add\""},
      {R"({"kind":"ADD"})", "unknown variant"},
      {R"({"kind":"sum"})", "unknown variant"},
      {"{}", "missing field \"kind\""},
      {"[]", "missing field \"kind\""},
      {"null", "internally tagged enum Expr"},
      {"3", "internally tagged enum Expr"},
      {R"("pi")", "internally tagged enum Expr"},
      {R"({"kind":3})", "invalid type"},
      {R"({"kind":"negate"})", "missing field \"value\""},
      {R"({"kind":"divide","left":)" + X + "}", "missing field \"right\""},
      {R"({"kind":"negate","value":null})", "internally tagged enum Expr"},
      {R"({"kind":"integerPower","base":)" + X + R"(,"exponent":2.0})", "invalid type"},
      {R"({"kind":"integerPower","base":)" + X + R"(,"exponent":2147483648})", "out of range"},
      {R"(["integerPower",)" + X + ",3,4]", "expected 2 elements"},
      {R"(["integerPower",)" + X + "]", "expected 2 elements"},
      {R"({"kind":"rational","value":{"numerator":"1","denominator":"0"}})", "A rational denominator must be nonzero."},
      {R"({"kind":"symbol","id":7})", "invalid type"},
      {R"({"kind":"piecewise","cases":{}})", "invalid type"},
      {R"({"kind":"piecewise","cases":[["x",[[]]]]})", "expected 3 elements"},
      {R"({"kind":"piecewise","cases":[{"argument":"x","value":{"kind":"pi"}}]})", "missing field \"domain\""},
      {R"({"kind":"restricted","value":)" + X + R"(,"input":)" + X + R"(,"domain":"R"})", "struct RealDomain"},
  };
  for (const Row& row : rows) {
    const auto got = json::from_text<Expr>(row.text);
    // An accepted text has no error to search, so the test stops here.
    ASSERT_FALSE(got) << row.text;
    EXPECT_NE(got.error().message.find(row.says), std::string::npos) << row.text << ": " << got.error().message;
  }
}

TEST(FunctionJson, RepeatedKeysRefusedFromTextButResolvedInValues) {
  // "left" appears first as e and then as pi, so the result shows which of the two was kept.
  const std::string twice = R"({"kind":"add","left":{"kind":"e"},"left":{"kind":"pi"},"right":{"kind":"pi"}})";
  const auto refused = json::from_text<Expr>(twice);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().fault, json::Fault::DuplicateKey);
  // The rule covers the tag as well as the operands.
  EXPECT_FALSE(json::from_text<Expr>(R"({"kind":"pi","kind":"e"})"));
  // A value keeps the last of the repeated keys.
  const auto via_value = json::from_value<Expr>(json::parse(twice).value());
  ASSERT_TRUE(via_value);
  // Keeping the first "left" would have given e + pi.
  EXPECT_EQ(*via_value, add(pi(), pi()));
}

TEST(FunctionJson, NestingBudgetOfTheTextReader) {
  // n negations around a symbol nest n + 1 objects.
  const auto nested = [](int negations) {
    std::string text;
    for (int i = 0; i < negations; ++i) text += R"({"kind":"negate","value":)";
    // The symbol goes in the middle, followed by one closing brace for each negation. The count
    // must not be negative, since the cast would turn it into a huge length.
    text += X + std::string(static_cast<std::size_t>(negations), '}');
    return text;
  };
  // The limit itself is still allowed: kMaxDepth - 1 negations and the symbol make exactly
  // kMaxDepth nested objects. One more negation must fail, and with TooDeep rather than some other
  // fault.
  EXPECT_TRUE(json::from_text<Expr>(nested(json::kMaxDepth - 1)));
  const auto deep = json::from_text<Expr>(nested(json::kMaxDepth));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().fault, json::Fault::TooDeep);
}

}  // namespace
}  // namespace lumaro::functions::testing
