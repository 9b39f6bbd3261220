/*
 * Checks the expression tree in three respects: its JSON form, its copies and its equality. The
 * JSON tests write each tree both directly as text and by way of a value, demand the same bytes
 * from both, and read both back to an equal tree. Refused inputs are checked by parts of the error
 * message, including the members that lead to a failure deep in a tree. The copy and equality
 * tests then pin down that trees own their children and compare by structure. Small builders and
 * ready JSON texts of leaves keep the tables short.
 */
#include "core/scalar/expr.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/record.hpp"

namespace lumaro::scalar {
namespace {

// Goes through Rational::make, so the fraction is already reduced in the tree: num("-6", "8")
// holds -3/4. The parts are texts, which allows numbers larger than the built-in integers.
Expr num(std::string_view numerator, std::string_view denominator = "1") {
  return Expr::Rational{Rational::make(numerator, denominator).value()};
}
// The id is taken whole, prefix included; nothing is added to it.
Expr var(std::string id) { return Expr::Symbol{std::move(id)}; }

// Texts of the leaves that the table below nests.
const std::string X = R"({"id":"s:x","kind":"symbol"})";
const std::string Y = R"({"id":"s:y","kind":"symbol"})";
// Both parts of a rational are written as JSON strings, not numbers, and the denominator comes
// first because keys are sorted.
const std::string TWO = R"({"kind":"rational","value":{"denominator":"1","numerator":"2"}})";
const std::string FIVE = R"({"kind":"rational","value":{"denominator":"1","numerator":"5"}})";

// One row of the round trip: a tree, the name kind() has to give, and the exact bytes of its JSON
// text.
struct Written {
  Expr expr;
  std::string_view kind;
  std::string text;
};

// Holds at least one row for each alternative of Expr, which the round-trip test verifies. A new
// alternative needs a row here with its keys in sorted order.
std::vector<Written> every_variant() {
  // Stays unreduced over 7 in the table: 10^77 leaves 5 when divided by 7, so this number, one
  // less, leaves 4.
  const std::string big(77, '9');  // 256 bits
  // Besides ordinary trees the rows hold the ends of the integer ranges, empty lists and empty
  // names. The lowest exponent is written as -2147483647 - 1 because 2147483648 does not fit an
  // int before the minus is applied.
  return {
      {num("-6", "8"), "rational", R"({"kind":"rational","value":{"denominator":"4","numerator":"-3"}})"},
      {num(big, "7"), "rational", R"({"kind":"rational","value":{"denominator":"7","numerator":")" + big + "\"}}"},
      {var("s:x"), "symbol", X},
      {Expr::Negate{var("s:x")}, "negate", R"({"kind":"negate","value":)" + X + "}"},
      {Expr::Add{}, "add", R"({"kind":"add","terms":[]})"},
      {Expr::Add{{var("s:x"), var("s:y")}}, "add", R"({"kind":"add","terms":[)" + X + "," + Y + "]}"},
      {Expr::Multiply{{num("2"), var("s:x")}}, "multiply", R"({"factors":[)" + TWO + "," + X + R"(],"kind":"multiply"})"},
      {Expr::Divide{var("s:x"), var("s:y")}, "divide",
       R"({"denominator":)" + Y + R"(,"kind":"divide","numerator":)" + X + "}"},
      {Expr::IntegerPower{var("s:x"), -2147483647 - 1}, "integerPower",
       R"({"base":)" + X + R"(,"exponent":-2147483648,"kind":"integerPower"})"},
      {Expr::IntegerPower{var("s:x"), 2147483647}, "integerPower",
       R"({"base":)" + X + R"(,"exponent":2147483647,"kind":"integerPower"})"},
      {Expr::Call{"s:f", var("s:x")}, "call", R"({"argument":)" + X + R"(,"function":"s:f","kind":"call"})"},
      {Expr::Root{var("s:x")}, "root", R"({"kind":"root","radicand":)" + X + "}"},
      {Expr::Common{true, {}}, "common", R"({"greatest":true,"kind":"common","of":[]})"},
      {Expr::Common{false, {num("2"), num("5")}}, "common",
       R"({"greatest":false,"kind":"common","of":[)" + TWO + "," + FIVE + "]}"},
      {Expr::Absolute{var("s:x")}, "absolute", R"({"kind":"absolute","value":)" + X + "}"},
      {Expr::Trig{"sen", var("s:x")}, "trig", R"({"angle":)" + X + R"(,"function":"sen","kind":"trig"})"},
      {Expr::Constant{"pi"}, "constant", R"({"kind":"constant","name":"pi"})"},
      {Expr::Real{"ln", var("s:x")}, "real", R"({"argument":)" + X + R"(,"function":"ln","kind":"real"})"},
      {Expr::Derivative{var("s:x"), "s:x", 0, std::nullopt}, "derivative",
       R"({"by":"s:x","kind":"derivative","of":)" + X + R"(,"order":0})"},
      {Expr::Derivative{var("s:f"), "", 255, Box<Expr>(num("2"))}, "derivative",
       R"({"at":)" + TWO + R"(,"by":"","kind":"derivative","of":{"id":"s:f","kind":"symbol"},"order":255})"},
      {Expr::Power{var("s:x"), var("s:y")}, "power", R"({"base":)" + X + R"(,"exponent":)" + Y + R"(,"kind":"power"})"},
      {Expr::NthRoot{4294967295U, var("s:x")}, "nthRoot",
       R"({"index":4294967295,"kind":"nthRoot","radicand":)" + X + "}"},
      {Expr::Factorial{var("s:x")}, "factorial", R"({"kind":"factorial","value":)" + X + "}"},
      {Expr::Count{"comb", num("5"), num("2")}, "count",
       R"({"k":)" + TWO + R"(,"kind":"count","n":)" + FIVE + R"(,"which":"comb"})"},
      {Expr::Count{"", Expr(Expr::Factorial{Expr(Expr::Negate{Expr(Expr::Root{Expr(Expr::Add{{var("s:y")}})})})}), var("s:x")},
       "count",
       R"({"k":)" + X + R"(,"kind":"count","n":{"kind":"factorial","value":{"kind":"negate","value":{"kind":"root",)"
       R"("radicand":{"kind":"add","terms":[)" + Y + R"(]}}}},"which":""})"},
  };
}

TEST(ScalarExprJson, EveryVariantRoundTripsThroughTextAndValue) {
  // One flag for each alternative of the variant, set through index() as the rows go by.
  std::vector<bool> seen(std::variant_size_v<Expr::Base>);
  for (const Written& c : every_variant()) {
    SCOPED_TRACE(c.text);
    seen[c.expr.index()] = true;
    EXPECT_EQ(c.expr.kind(), c.kind);
    const std::string text = json::to_text(c.expr);
    EXPECT_EQ(text, c.text);
    // The text is the value form's text, byte for byte.
    const json::Value value = json::to_value(c.expr);
    // The value path must give the same bytes as the direct one, so a change to the writing of one
    // has to be made in the other as well.
    EXPECT_EQ(json::write(value), c.text);
    // Text and value are read by separate calls, and each must restore the tree in full.
    EXPECT_EQ(json::from_text<Expr>(text).value(), c.expr);
    EXPECT_EQ(json::from_value<Expr>(value).value(), c.expr);
  }
  // Fails when an alternative has no row in the table, naming it by its index in the variant.
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "variant " << i << " not covered";
}

// Sorting applies at each level on its own: "factors" comes before "kind" in the product, while
// "kind" comes before "terms" in the sum around it. The negated 1 stays a negate node and is not
// folded into the rational -1.
TEST(ScalarExprJson, WritesNestedTreesWithSortedKeys) {
  // 2x + (-1)
  const Expr e = Expr::Add{{Expr::Multiply{{num("2"), var("s:x")}}, Expr::Negate{num("1")}}};
  EXPECT_EQ(json::to_text(e),
            R"({"kind":"add","terms":[{"factors":[{"kind":"rational","value":{"denominator":"1","numerator":"2"}},)"
            R"({"id":"s:x","kind":"symbol"}],"kind":"multiply"},{"kind":"negate","value":{"kind":"rational",)"
            R"("value":{"denominator":"1","numerator":"1"}}}]})");
}

// A key that the kind does not use is skipped whatever it holds, even if it belongs to another
// kind: "terms":[1] and "id":7 do no harm inside a negate.
TEST(ScalarExprJson, ReadsKeysInAnyOrderAndSkipsUnknownOnes) {
  const Expr quotient = Expr::Divide{var("s:x"), var("s:y")};
  // A derivative without a point. The cases reach it both through "at":null and through a missing
  // "at".
  const Expr point = Expr::Derivative{var("s:f"), "", 1, std::nullopt};
  struct Case {
    std::string text;
    Expr expected;
  };
  // In the last case 6/-4 is reduced by 2 and its sign moves to the numerator, which gives -3/2.
  const std::vector<Case> cases = {
      {R"({"numerator":{"id":"s:x","kind":"symbol"},"denominator":{"kind":"symbol","id":"s:y"},"kind":"divide"})",
       quotient},
      {R"({"kind":"divide","note":"hi","terms":[],"numerator":)" + X + R"(,"denominator":)" + Y + "}", quotient},
      {R"({"kind":"negate","terms":[1],"value":)" + X + R"(,"id":7})", Expr::Negate{var("s:x")}},
      {R"({"kind":"derivative","of":{"id":"s:f","kind":"symbol"},"by":"","order":1,"at":null})", point},
      {R"({"kind":"derivative","of":{"id":"s:f","kind":"symbol"},"by":"","order":1})", point},
      {R"({"kind":"integerPower","base":)" + X + R"(,"exponent":-3})", Expr::IntegerPower{var("s:x"), -3}},
      // A rational is read through its own checks, so it comes back reduced.
      {R"({"kind":"rational","value":{"numerator":"6","denominator":"-4"}})", num("-3", "2")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The assertion stops the test on a refusal, so the tree is not taken from a failed result.
    const auto read = json::from_text<Expr>(c.text);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(*read, c.expected);
  }
  // Either way of saying "no point" is written without "at".
  EXPECT_EQ(json::to_text(point), R"({"by":"","kind":"derivative","of":{"id":"s:f","kind":"symbol"},"order":1})");
}

// Each text must be refused with a message that contains the given part. The checks cover the
// outer shape, the kind, missing fields, field types, number ranges, nested failures, repeated
// keys and text after the end.
TEST(ScalarExprJson, RefusesWhatIsNotAnExpression) {
  struct Case {
    std::string text;
    // An empty part is found in any message, so such a case checks the refusal alone.
    std::string error;  // a part of the reader's description
  };
  // The kinds are listed in the order the reader prints them, so adding, renaming or moving one
  // changes this text.
  const std::string tags =
      "expected one of rational, symbol, negate, add, multiply, divide, integerPower, call, root, common, absolute, "
      "trig, constant, real, derivative, power, nthRoot, factorial, count";
  // Range cases lie outside what the fields hold: order 256 is one above 255, index 4294967296 one
  // above the 32-bit maximum, and -2147483649 one below the lowest exponent. 2.0 and 1e1 are whole
  // numbers but are refused for being written as floats.
  const std::vector<Case> cases = {
      {"null", "invalid type: null"},
      {"[\"symbol\",\"s:x\"]", "invalid type: an array"},
      {"\"s:x\"", "invalid type: a string"},
      {R"({"id":"s:x"})", "missing field \"kind\""},
      {R"({"kind":1,"id":"s:x"})", "invalid type: an integer, expected a string tag"},
      {R"({"kind":"Add","terms":[]})", "unknown variant \"Add\" of Expr, " + tags},
      {R"({"kind":"sum","terms":[]})", "unknown variant \"sum\""},
      {R"({"kind":"symbol"})", "missing field \"id\""},
      {R"({"kind":"symbol","id":null})", "invalid type: null, expected a string"},
      {R"({"kind":"add","terms":)" + X + "}", "expected an array"},
      {R"({"kind":"add","terms":[)" + X + ",3]}", "invalid type: an integer"},
      {R"({"kind":"common","greatest":"true","of":[]})", "expected true or false"},
      {R"({"kind":"integerPower","base":)" + X + R"(,"exponent":2.0})", "invalid type: a float, expected an integer"},
      {R"({"kind":"integerPower","base":)" + X + R"(,"exponent":3000000000})", "out of range"},
      {R"({"kind":"integerPower","base":)" + X + R"(,"exponent":-2147483649})", "out of range"},
      {R"({"kind":"nthRoot","index":-1,"radicand":)" + X + "}", "out of range"},
      {R"({"kind":"nthRoot","index":4294967296,"radicand":)" + X + "}", "out of range"},
      {R"({"kind":"nthRoot","index":1e1,"radicand":)" + X + "}", "invalid type: a float"},
      {R"({"kind":"derivative","of":)" + X + R"(,"by":"s:x","order":256})", "out of range"},
      {R"({"kind":"derivative","of":)" + X + R"(,"by":"s:x"})", "missing field \"order\""},
      {R"({"kind":"derivative","by":"s:x"})", "missing field \"of\""},  // the first missing in field order
      {R"({"kind":"derivative","of":)" + X + R"(,"by":"s:x","order":1,"at":[]})", "invalid type: an array"},
      {R"({"kind":"rational","value":{"numerator":"1","denominator":"0"}})", "A rational denominator must be nonzero."},
      {R"({"kind":"rational","value":{"numerator":1,"denominator":"2"}})", "expected a string"},
      // A failure three levels down fails the whole tree.
      {R"({"kind":"negate","value":{"kind":"absolute","value":{"kind":"root"}}})", "missing field \"radicand\""},
      {R"({"kind":"symbol","id":"s:x","id":"s:y"})", "duplicate key \"id\""},
      {X + " x", ""},
  };
  for (const Case& c : cases) {
    // The error is read only after the assertion has shown that there is one.
    const auto read = json::from_text<Expr>(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_NE(read.error().message.find(c.error), std::string::npos) << c.text << "\n  " << read.error().message;
  }
  // A value read from text keeps the last of repeated keys.
  const json::Value repeated = json::parse(R"({"kind":"symbol","id":"s:x","id":"s:y"})").value();
  // The same text is refused by from_text in the table above, because there the repeated key is
  // seen while reading; here parse has already settled on "s:y".
  EXPECT_EQ(json::from_value<Expr>(repeated).value(), var("s:y"));
}

// Plain kinds and the others nest inside one another in either order, and a
// failure deep inside a plain kind is reported with the members that lead to it.
TEST(ScalarExprJson, ReadsMixedTreesAndNamesTheRoadToAFailure) {
  // The parts add up to √(2·sen x) + f(x^(y^-1)) + pi/(-(1/3)), a tree in which the kinds
  // alternate on the way down.
  const Expr product = Expr::Multiply{{num("2"), Expr(Expr::Trig{"sen", var("s:x")})}};
  const Expr power = Expr::Power{var("s:x"), Expr(Expr::IntegerPower{var("s:y"), -1})};
  const Expr quotient = Expr::Divide{Expr(Expr::Constant{"pi"}), Expr(Expr::Negate{num("1", "3")})};
  const Expr mixed = Expr::Add{{Expr(Expr::Root{product}), Expr(Expr::Call{"s:f", power}), quotient}};
  const json::Value value = json::to_value(mixed);
  // Both readers get the same tree, so neither may depend on which kind stands inside which.
  EXPECT_EQ(json::from_value<Expr>(value).value(), mixed);
  EXPECT_EQ(json::from_text<Expr>(json::to_text(mixed)).value(), mixed);

  struct Case {
    std::string text;
    // All of them must occur in the one message; their order in it is not checked.
    std::vector<std::string> parts;  // each a part of the reader's description
  };
  // In the call case the bad id lies two members down, so the message has to name "value" of the
  // negate and "argument" of the call, besides the type error itself.
  const std::vector<Case> cases = {
      {R"({"kind":"add","terms":[)" + X + R"(,{"kind":"root"}]})",
       {"missing field \"radicand\"", "(field \"terms\" of Expr::Add)"}},
      {R"({"kind":"call","function":"s:f","argument":{"kind":"negate","value":{"kind":"symbol","id":3}}})",
       {"expected a string", "(field \"value\" of Expr::Negate)", "(field \"argument\" of Expr::Call)"}},
      {R"({"kind":"divide","numerator":)" + X + R"(,"denominator":{"kind":"rational","value":{"numerator":"1","denominator":"0"}}})",
       {"A rational denominator must be nonzero.", "(field \"denominator\" of Expr::Divide)"}},
      {R"({"kind":"integerPower","base":{"kind":"trig","function":"cos"},"exponent":2})",
       {"missing field \"angle\"", "(field \"base\" of Expr::IntegerPower)"}},
  };
  for (const Case& c : cases) {
    const auto read = json::from_text<Expr>(c.text);
    ASSERT_FALSE(read) << c.text;
    // Checks each part on its own, so a failure shows which step of the road is missing.
    for (const std::string& part : c.parts)
      EXPECT_NE(read.error().message.find(part), std::string::npos) << c.text << "\n  " << read.error().message;
  }
}

// The source has a child in each kind of holder: a list, a box and an optional box. If a copy
// shared any of them, editing the copy would change the source too.
TEST(ScalarExprCopy, CopiesShareNothing) {
  const Expr source = Expr::Add{{var("s:x"), Expr::Negate{var("s:y")},
                                 Expr::Derivative{var("s:f"), "", 1, Box<Expr>(num("3"))}}};
  // Equality is checked before the edits, as the later inequality would mean little if the copy
  // had been wrong from the start.
  Expr copy = source;
  EXPECT_EQ(copy, source);

  // Refers to the list inside the copy, so the edits below reach the copy's own nodes: the value
  // of the negate, the point of the derivative and the length of the list.
  auto& terms = std::get<Expr::Add>(copy).terms;
  *std::get<Expr::Negate>(terms[1]).value = var("s:z");
  *std::get<Expr::Derivative>(terms[2]).at.value() = num("4");
  terms.push_back(num("1"));
  EXPECT_NE(copy, source);
  // Compares the source with a tree built afresh, since the copy can no longer serve as a
  // reference.
  EXPECT_EQ(json::to_text(source), json::to_text(Expr(Expr::Add{{var("s:x"), Expr::Negate{var("s:y")},
                                                                 Expr::Derivative{var("s:f"), "", 1, Box<Expr>(num("3"))}}})));

  // Starts as a symbol, so the assignment has to replace one alternative by another and not just
  // its fields.
  Expr assigned = var("s:q");
  assigned = source;
  EXPECT_EQ(assigned, source);
  // Only the target of the move is checked; nothing is expected of what remains in the old
  // variable.
  Expr moved = std::move(assigned);
  EXPECT_EQ(moved, source);
}

// Two trees are equal when they have the same kinds, fields and order throughout. x+y differs from
// y+x, and 1·x from x; 2/4 equals 1/2 only because the rational was reduced when it was made.
TEST(ScalarExprEquality, IsStructuralAndNeverNormalises) {
  const Expr x = var("s:x");
  const Expr y = var("s:y");
  struct Case {
    Expr a, b;
    bool equal;
    // Printed on failure, since the trees themselves would not tell which rule was broken.
    const char* why;
  };
  const std::vector<Case> cases = {
      {num("2", "4"), num("1", "2"), true, "rationals by value"},
      {num("1"), num("-1"), false, "rationals of different value"},
      {Expr::Add{{x, y}}, Expr::Add{{x, y}}, true, "same sum"},
      {Expr::Add{{x, y}}, Expr::Add{{y, x}}, false, "terms in another order"},
      {Expr::Add{{x}}, Expr::Add{{x, y}}, false, "a prefix"},
      {Expr::Add{{x, y}}, Expr::Multiply{{x, y}}, false, "another variant with the same fields"},
      {Expr::Multiply{{num("1"), x}}, x, false, "one times x"},
      {var("s:x"), var("put-in:x"), false, "the same letter under two prefixes"},
      {Expr::Derivative{x, "s:x", 1, std::nullopt}, Expr::Derivative{x, "s:x", 1, std::nullopt}, true, "no point on both"},
      {Expr::Derivative{x, "s:x", 1, Box<Expr>(num("2"))}, Expr::Derivative{x, "s:x", 1, std::nullopt}, false,
       "a point on one side"},
      {Expr::Derivative{x, "s:x", 1, Box<Expr>(num("2"))}, Expr::Derivative{x, "s:x", 1, Box<Expr>(num("3"))}, false,
       "different points"},
      {Expr::Derivative{x, "s:x", 1, std::nullopt}, Expr::Derivative{x, "s:x", 2, std::nullopt}, false, "order"},
      {Expr::Common{true, {x}}, Expr::Common{false, {x}}, false, "greatest"},
      {Expr::Call{"sin", x}, Expr::Call{"Sin", x}, false, "function texts by bytes"},
      {Expr::Power{x, num("2")}, Expr::IntegerPower{x, 2}, false, "power against integer power"},
      {Expr::NthRoot{3, x}, Expr::NthRoot{4, x}, false, "index"},
      {Expr::Count{"comb", x, y}, Expr::Count{"comb", y, x}, false, "n and k swapped"},
      {Expr::Divide{x, y}, Expr::Divide{x, y}, true, "same quotient"},
  };
  // Each pair is compared in both directions and through != as well, so a comparison that looked
  // at one side only, such as a prefix of a longer sum, would fail.
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.why;
    EXPECT_EQ(c.b == c.a, c.equal) << c.why;
    EXPECT_EQ(c.a != c.b, !c.equal) << c.why;
  }
}

}  // namespace
}  // namespace lumaro::scalar
