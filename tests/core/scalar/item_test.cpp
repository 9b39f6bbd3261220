/*
 * Checks how scalar items, symbols and results are written to JSON and read back, then how items
 * list and copy their expressions and how the work budget counts. Most tests are tables: a local
 * Case pairs an input with the text, error or list it must give, and one loop runs the rows. JSON
 * is compared byte for byte, so expected text has sorted keys and no spaces. Text can come back
 * through two readers, from_text on the string itself and from_value on an already parsed
 * json::Value; they agree on well-formed items but treat a repeated key differently.
 */
#include "core/scalar/item.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/json/record.hpp"
#include "core/scalar/budget.hpp"
#include "core/compute/result.hpp"

namespace lumaro::scalar {
namespace item_test {
namespace {

// The denominator is fixed at "1", so this builds whole numbers only. A numeral that make refuses
// stops the test at value() instead of yielding a wrong expression.
Expr num(std::string_view n) { return Expr::Rational{Rational::make(n, "1").value()}; }
Expr var(std::string id) { return Expr::Symbol{std::move(id)}; }

// These fragments are spliced into both inputs and expected output, so they must be spelled
// exactly as the writer spells them: in THREE, "denominator" comes before "numerator" because keys
// are sorted.
const std::string X = R"({"id":"s:x","kind":"symbol"})";
const std::string Y = R"({"id":"s:y","kind":"symbol"})";
const std::string THREE = R"({"kind":"rational","value":{"denominator":"1","numerator":"3"}})";

// Each row must survive four conversions: item to text, item to value to text, and back to an item
// by both readers. The last row, a joined item without relations, must keep its empty array.
TEST(ScalarItemJson, EveryVariantRoundTripsWithSortedKeys) {
  struct Case {
    ScalarItem item;
    std::string text;
  };
  const std::vector<Case> cases = {
      {ScalarItem::Expression{var("s:x")}, R"({"kind":"expression","value":)" + X + "}"},
      {ScalarItem::Relation{"le", var("s:x"), num("3")},
       R"({"kind":"relation","left":{"id":"s:x","kind":"symbol"},"operator":"le","right":{"kind":"rational",)"
       R"("value":{"denominator":"1","numerator":"3"}}})"},
      {ScalarItem::FunctionDefinition{"s:f", "s:x", Expr::Multiply{{num("3"), var("s:x")}}},
       R"({"argument":"s:x","body":{"factors":[)" + THREE + "," + X +
           R"(],"kind":"multiply"},"function":"s:f","kind":"functionDefinition"})"},
      {ScalarItem::Joined{"and", {Related{"gt", var("s:x"), num("3")}, Related{"ne", var("s:y"), var("s:x")}}},
       R"({"joiner":"and","kind":"joined","relations":[{"left":)" + X + R"(,"operator":"gt","right":)" + THREE +
           R"(},{"left":)" + Y + R"(,"operator":"ne","right":)" + X + "}]}"},
      {ScalarItem::Joined{"or", {}}, R"({"joiner":"or","kind":"joined","relations":[]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(json::to_text(c.item), c.text);
    const json::Value value = json::to_value(c.item);
    EXPECT_EQ(json::write(value), c.text);
    // Both readers give the same result type, so one loop body can check them. ASSERT_TRUE comes
    // first because *read needs a value.
    for (const auto& read : {json::from_text<ScalarItem>(c.text), json::from_value<ScalarItem>(value)}) {
      ASSERT_TRUE(read) << read.error().message;
      EXPECT_EQ(json::to_text(*read), c.text);
      // The index shows that the same alternative of the variant was chosen, which does not rest
      // on the writer as the text comparison does.
      EXPECT_EQ(read->index(), c.item.index());
    }
  }
  // A Related on its own has no "kind" member. Only the items of the variant carry that tag, so a
  // relation inside "joined" is shorter than a standalone relation item.
  const Related related{"eq", var("s:x"), var("s:y")};
  EXPECT_EQ(json::to_text(related), R"({"left":)" + X + R"(,"operator":"eq","right":)" + Y + "}");
  EXPECT_EQ(json::write(json::to_value(related)), json::to_text(related));
}

// Reading accepts members in any order and skips those the chosen variant does not use, even a
// "value" that belongs to another variant. Joiner and operator words are not checked either: "xor"
// and "is" come back unchanged. Writing restores the sorted form, so the expected text can differ
// from the input.
TEST(ScalarItemJson, ReadsLeniently) {
  struct Case {
    std::string text;
    std::string written;  // the text written back from what was read
  };
  const std::string relation = R"({"kind":"relation","left":)" + X + R"(,"operator":"eq","right":)" + THREE + "}";
  const std::vector<Case> cases = {
      // "kind" last, an unknown member, a field of another variant.
      {R"({"operator":"eq","right":)" + THREE + R"(,"left":)" + X + R"(,"kind":"relation"})", relation},
      {R"({"note":1,"value":)" + X + R"(,"kind":"relation","operator":"eq","right":)" + THREE + R"(,"left":)" + X + "}",
       relation},
      {R"({"kind":"joined","joiner":"xor","relations":[{"right":)" + X + R"(,"left":)" + X +
           R"(,"operator":"is","extra":[]}]})",
       R"({"joiner":"xor","kind":"joined","relations":[{"left":)" + X + R"(,"operator":"is","right":)" + X + "}]}"},
      {R"({"kind":"joined","joiner":"and","relations":[]})", R"({"joiner":"and","kind":"joined","relations":[]})"},
  };
  for (const Case& c : cases) {
    const auto read = json::from_text<ScalarItem>(c.text);
    ASSERT_TRUE(read) << c.text << "\n  " << read.error().message;
    EXPECT_EQ(json::to_text(*read), c.written) << c.text;
  }
  // Stored text that repeats a key: the value reader keeps the last one.
  const json::Value repeated =
      json::parse(R"({"kind":"relation","operator":"lt","left":)" + X + R"(,"right":)" + X + R"(,"operator":"ge"})")
          .value();
  // The last "operator" wins, so "lt" gives way to "ge". This holds only on the way through
  // json::parse; from_text refuses a repeated key, as the last row of RefusesMalformedItems shows.
  EXPECT_EQ(std::get<ScalarItem::Relation>(json::from_value<ScalarItem>(repeated).value()).operator_, "ge");
}

// The error column is a part of the message, not the whole of it, so wording around it may change.
// When several fields are missing only one needs to be named: a relation with nothing but its kind
// reports "operator", although both sides are absent too.
TEST(ScalarItemJson, RefusesMalformedItems) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {R"({"kind":"relation","operator":"eq","left":)" + X + "}", "missing field \"right\""},
      {R"({"kind":"relation"})", "missing field \"operator\""},
      {R"({"kind":"equation","value":)" + X + "}",
       "unknown variant \"equation\" of ScalarItem, expected one of expression, relation, functionDefinition, joined"},
      {R"({"kind":1,"value":)" + X + "}", "invalid type: an integer, expected a string tag"},
      {R"({"value":)" + X + "}", "missing field \"kind\""},
      {R"(["expression",)" + X + "]", "invalid type: an array"},
      {R"({"kind":"expression","value":{"kind":"symbol"}})", "missing field \"id\""},
      {R"({"kind":"functionDefinition","function":"s:f","argument":7,"body":)" + X + "}", "expected a string"},
      {R"({"kind":"joined","joiner":"and","relations":{}})", "expected an array"},
      {R"({"kind":"joined","joiner":"and","relations":[{"operator":"eq","left":)" + X + "}]}", "missing field \"right\""},
      {R"({"kind":"relation","operator":"eq","operator":"ne","left":)" + X + R"(,"right":)" + X + "}",
       "duplicate key \"operator\""},
  };
  for (const Case& c : cases) {
    const auto read = json::from_text<ScalarItem>(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_NE(read.error().message.find(c.error), std::string::npos) << c.text << "\n  " << read.error().message;
  }
}

// The order is part of the contract: left before right, and relations in the order they are
// stored, so three relations over a to f give a, b, c, d, e, f. A function definition lists only
// its body, not its function or argument identifiers.
TEST(ScalarItem, ListsItsExpressionsInOrder) {
  const Expr a = var("s:a"), b = var("s:b"), c = var("s:c"), d = var("s:d"), e = var("s:e"), f = var("s:f");
  struct Case {
    ScalarItem item;
    std::vector<Expr> expected;
  };
  const std::vector<Case> cases = {
      {ScalarItem::Expression{a}, {a}},
      {ScalarItem::Relation{"eq", a, b}, {a, b}},
      {ScalarItem::FunctionDefinition{"s:f", "s:x", c}, {c}},
      {ScalarItem::Joined{"or", {Related{"lt", a, b}, Related{"gt", c, d}, Related{"eq", e, f}}}, {a, b, c, d, e, f}},
      {ScalarItem::Joined{"and", {}}, {}},
  };
  // This c hides the expression c declared above. The table has already been built from that one,
  // so the rows are not affected.
  for (const Case& c : cases) {
    const auto got = c.item.expressions();
    // The sizes must match before the loop, which indexes the expected list by positions of the
    // returned one.
    ASSERT_EQ(got.size(), c.expected.size()) << json::to_text(c.item);
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].get(), c.expected[i]) << json::to_text(c.item);
  }
}

// Copying an item must copy its whole tree. The edits reach an expression, an operator and the
// length of the relation list, so a part shared at any of these levels would alter the text of the
// source.
TEST(ScalarItem, CopiesShareNothing) {
  const ScalarItem source = ScalarItem::Joined{"and", {Related{"lt", var("s:x"), num("1")}}};
  const std::string text = json::to_text(source);
  ScalarItem copy = source;
  auto& joined = std::get<ScalarItem::Joined>(copy);
  joined.relations[0].left = num("2");
  joined.relations[0].operator_ = "gt";
  // The argument is an element of the vector being grown. The standard library requires push_back
  // to cope with that even when it reallocates.
  joined.relations.push_back(joined.relations[0]);
  EXPECT_EQ(json::to_text(source), text);
  // Guards the check above: if the edits had not changed the copy, an unchanged source would prove
  // nothing.
  EXPECT_NE(json::to_text(copy), text);
}

// sym joins a prefix, a colon and the character as UTF-8, and keeps the colon when the prefix is
// empty. name returns what follows the last colon, so "trig:sen:s:x" gives "x"; without a colon it
// returns the whole text, and after a trailing colon an empty one.
TEST(ScalarSymbol, IdentifiersAndTheirNames) {
  EXPECT_EQ(sym("s", U'x'), "s:x");
  EXPECT_EQ(sym("put-in", U'α'), "put-in:α");
  EXPECT_EQ(sym("", U'θ'), ":θ");
  EXPECT_EQ(name("s:x"), "x");
  EXPECT_EQ(name("put-in:α"), "α");
  EXPECT_EQ(name("trig:sen:s:x"), "x");
  EXPECT_EQ(name("x"), "x");
  EXPECT_EQ(name("s:"), "");
}

// Symbols follow the same reading rules as items: member order is free and unknown members are
// skipped, but a repeated or missing field is an error.
TEST(ScalarSymbol, JsonFormAndStrictTextReading) {
  const std::vector<Symbol> symbols = {{"s:f", "f", "function"}, {"s:x", "x", "boundArgument"}};
  const std::string text =
      R"([{"id":"s:f","name":"f","role":"function"},{"id":"s:x","name":"x","role":"boundArgument"}])";
  EXPECT_EQ(json::to_text(symbols), text);
  EXPECT_EQ(json::write(json::to_value(symbols)), text);
  const auto read = json::from_text<std::vector<Symbol>>(text);
  ASSERT_TRUE(read) << read.error().message;
  ASSERT_EQ(read->size(), 2U);
  EXPECT_EQ((*read)[1].role, "boundArgument");

  const auto extra = json::from_text<Symbol>(R"({"role":"scalar","note":[1],"name":"y","id":"s:y"})");
  ASSERT_TRUE(extra) << extra.error().message;
  EXPECT_EQ(json::to_text(*extra), R"({"id":"s:y","name":"y","role":"scalar"})");

  const auto twice = json::from_text<Symbol>(R"({"id":"s:y","name":"y","name":"z","role":"scalar"})");
  ASSERT_FALSE(twice);
  EXPECT_NE(twice.error().message.find("duplicate key \"name\""), std::string::npos) << twice.error().message;
  const auto missing = json::from_text<Symbol>(R"({"id":"s:y","name":"y"})");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("missing field \"role\""), std::string::npos) << missing.error().message;
}

// Left, right and evaluation are never set here, and they must appear as null instead of being
// left out, so that the set of keys stays the same.
TEST(ScalarResult, WritesAbsentSidesAsNullWithSortedKeys) {
  ScalarResult r;
  r.target_symbol_id = "s:x";
  r.target_name = "x";
  r.notation = "x";
  r.exact_solutions = json::Value::object();
  r.verification = {"ok"};
  const std::string text = json::to_text(r);
  EXPECT_EQ(text, json::write(json::to_value(r)));
  // The 55 bytes stop three letters into the key that follows "left", which shows that nothing is
  // written between the two. A change to the literal needs a matching change to the count.
  EXPECT_EQ(text.substr(0, 55), R"({"evaluation":null,"exactSolutions":{},"left":null,"not)");
  EXPECT_NE(text.find(R"("right":null,"targetName":"x","targetSymbolId":"s:x","verification":["ok"]})"),
            std::string::npos)
      << text;

  r.evaluation = Rational::make("-1", "2").value();
  EXPECT_NE(json::to_text(r).find(R"("evaluation":{"denominator":"2","numerator":"-1"})"), std::string::npos);
}

// The limit is inclusive: 16384 units pass and the next one fails. A refused charge adds nothing,
// so the budget can still be used for smaller work.
TEST(ScalarBudget, ChargesUpToTheLimit) {
  const MathError limit{"computation_limit",
                        "This expression requires more symbolic expansion than the current notebook supports."};
  Budget budget;
  EXPECT_TRUE(budget.charge(16'384));
  EXPECT_EQ(budget.charge(1), std::unexpected(limit));
  EXPECT_EQ(budget.charged(), 16'384U);

  Budget small;
  EXPECT_TRUE(small.charge(0));
  EXPECT_TRUE(small.charge(1));
  // With 1 unit already charged, a plain sum would wrap: 1 + (2^64 - 1) is 0, which looks well
  // under the limit. The charge must be refused and the count must stay at 1.
  EXPECT_EQ(small.charge(std::numeric_limits<std::uint64_t>::max()), std::unexpected(limit));
  EXPECT_EQ(small.charged(), 1U);
  // 1 + 16383 is exactly 16384, so this fits only if the refused charge above left no trace.
  EXPECT_TRUE(small.charge(16'383));
  EXPECT_EQ(small.charged(), 16'384U);

  const MathError e = err("ellipsis_limit", std::string("An ellipsis is read for at most 10 000 terms."));
  EXPECT_EQ(e.code, "ellipsis_limit");
  EXPECT_EQ(e.message, "An ellipsis is read for at most 10 000 terms.");
}

}  // namespace
}  // namespace item_test
}  // namespace lumaro::scalar
