// Symbols, terms and formulas: strict JSON forms, deep copies, term equality.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/logic/syntax/formula.hpp"
#include "core/logic/syntax/term.hpp"
#include "tests/core/logic/support.hpp"

namespace lumaro::logic::syntax::records_tests {
namespace {

using testing::J;

// Exercises the JSON forms of symbols, terms and formulas: each is read, written and read again,
// and near misses are refused as a whole. There are two written forms. The text form has a fixed
// key order that these fixtures copy, so it can be compared directly, while the value form sorts
// its keys; readers have to accept both. Later tests change a copy deep inside and compare the
// original with its earlier text, to prove that nested parts are not shared.
TEST(LogicRecords, SymbolsAndSignaturesRoundTripInDeclaredOrder) {
  const std::string text =
      R"([{"id":"s1","name":"P","role":"predicate","arity":2},{"id":"s2","name":"c","role":"constant","arity":0},)"
      R"({"id":"s3","name":"f","role":"function","arity":1},{"id":"s4","name":"z","role":"freeVariable","arity":0}])";
  const auto read = read_signature_text(text);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  ASSERT_EQ(read->size(), 4u);
  // The role is spelled freeVariable in JSON, in exactly this mixed case; the symbol keeps its
  // place as the last of the four.
  EXPECT_EQ((*read)[3].role, Role::FreeVariable);
  EXPECT_EQ(signature_text(*read), text);
  // Keys in any order; the value form sorts them.
  const auto shuffled = read_symbol(J(R"({"arity":0,"role":"constant","name":"c","id":"s2"})"));
  ASSERT_TRUE(shuffled.has_value());
  EXPECT_EQ(json::write(json::to_value(*shuffled)), R"({"arity":0,"id":"s2","name":"c","role":"constant"})");
  // This value has its keys in sorted order, unlike the text above, so the reader can't depend on
  // position. The symbols themselves stay in declared order.
  const auto again = read_signature(signature_value(*read));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(signature_text(*again), text);
}

TEST(LogicRecords, MalformedSymbolsAreRefused) {
  // An arity has to be written as a non-negative integer: 1.0 is refused although it equals 1.
  // Role names are matched exactly, so FreeVariable and free_variable both fail.
  const char* const refused[] = {
      R"({"id":"s","name":"P","role":"predicate","arity":1,"extra":1})",
      R"({"id":"s","name":"P","role":"predicate"})",
      R"({"id":"s","name":"P","role":"predicate","arity":-1})",
      R"({"id":"s","name":"P","role":"predicate","arity":1.5})",
      R"({"id":"s","name":"P","role":"predicate","arity":1.0})",
      R"({"id":"s","name":"P","role":"predicate","arity":"1"})",
      R"({"id":"s","name":"P","role":"FreeVariable","arity":0})",
      R"({"id":"s","name":"P","role":"free_variable","arity":0})",
      R"({"id":1,"name":"P","role":"predicate","arity":0})",
      R"(["s","P","predicate",0])",
      R"("s")",
      R"(null)",
  };
  for (const char* text : refused) EXPECT_FALSE(read_symbol(J(text)).has_value()) << text;
  // Control case for the two misspelled roles above: the same shape with the exact spelling is
  // accepted.
  EXPECT_TRUE(read_symbol(J(R"({"id":"s","name":"z","role":"freeVariable","arity":0})")).has_value());
  // A repeated key in stored text is refused too.
  EXPECT_FALSE(read_signature_text(R"([{"id":"s","id":"t","name":"z","role":"constant","arity":0}])").has_value());
}

TEST(LogicRecords, TermsRoundTripAndMalformedTermsAreRefusedWhole) {
  // One application holds a variable, a parameter, a nested application and an application without
  // arguments, so the recursion and the empty list are covered together.
  const std::string text =
      R"({"kind":"apply","symbolId":"g","arguments":[{"kind":"variable","id":"x"},{"kind":"parameter","id":"a"},)"
      R"({"kind":"apply","symbolId":"f","arguments":[{"kind":"constant","symbolId":"c"}]},)"
      R"({"kind":"apply","symbolId":"h","arguments":[]}]})";
  const auto t = read_term(J(text));
  ASSERT_TRUE(t.has_value()) << t.error().message;
  EXPECT_EQ(json::to_text(*t), text);
  // Here the comparison uses term equality and not text, after a trip through the value form.
  EXPECT_EQ(*read_term(json::to_value(*t)), *t);
  // An empty argument list is written out. It can't be dropped, because an application without the
  // arguments key is refused on reading.
  EXPECT_EQ(json::to_text(Term::apply("h", {})), R"({"kind":"apply","symbolId":"h","arguments":[]})");

  const char* const refused[] = {
      R"({"id":"x"})",
      R"({"kind":"Apply","symbolId":"f","arguments":[]})",
      R"({"kind":"app","symbolId":"f","arguments":[]})",
      R"({"kind":"apply","symbolId":"f"})",
      R"({"kind":"variable","id":"x","symbolId":"c"})",
      R"({"kind":"constant","symbolId":7})",
      R"({"kind":"apply","symbolId":"f","arguments":{}})",
      R"(["variable","x"])",
      // The third nested argument is malformed.
      R"({"kind":"apply","symbolId":"g","arguments":[{"kind":"variable","id":"x"},{"kind":"variable","id":"y"},)"
      R"({"kind":"apply","symbolId":"f","arguments":[{"kind":"constant"}]}]})",
  };
  // A fault at any depth refuses the outermost term: in the last case the innermost constant lacks
  // its symbolId, though the two arguments before it are well formed.
  for (const char* r : refused) EXPECT_FALSE(read_term(J(r)).has_value()) << r;
}

TEST(LogicRecords, TermEqualityIsExactAndCopiesAreIndependent) {
  const Term a = Term::constant("a");
  const Term b = Term::constant("b");
  // The kind takes part in equality, so a variable and a parameter with the same id differ.
  EXPECT_NE(Term::variable("v"), Term::parameter("v"));
  EXPECT_EQ(Term::variable("v"), Term::variable("v"));
  EXPECT_NE(Term::variable("v"), Term::variable("V"));
  // Arguments are compared by position and by number: g(a, b) differs from g(b, a), and g(a) from
  // g(a, a).
  EXPECT_NE(Term::apply("g", {a, b}), Term::apply("g", {b, a}));
  EXPECT_NE(Term::apply("g", {a}), Term::apply("g", {a, a}));
  EXPECT_NE(Term::apply("g", {a}), Term::apply("h", {a}));
  EXPECT_NE(Term::constant("v"), Term::variable("v"));

  const Term original = Term::apply("g", {Term::apply("f", {a}), b});
  Term copy = original;
  EXPECT_EQ(copy, original);
  // Changes f(a) to f(b) two levels down in the copy. A copy that duplicated just the outer
  // argument list and shared what lies below would alter the original too.
  std::get<Term::Apply>(std::get<Term::Apply>(copy).arguments[0]).arguments[0] = b;
  EXPECT_NE(copy, original);
  // Compared with literal text and not with the copy, so a change that reached both could not go
  // unnoticed.
  EXPECT_EQ(json::to_text(original),
            R"({"kind":"apply","symbolId":"g","arguments":[{"kind":"apply","symbolId":"f","arguments":)"
            R"([{"kind":"constant","symbolId":"a"}]},{"kind":"constant","symbolId":"b"}]})");
}

// Every kind of formula once, and every kind of term inside.
const std::string kEveryKind =
    R"({"kind":"iff","left":{"kind":"forall","binderId":"p:b0","displayName":"x","body":)"
    R"({"kind":"implies","left":{"kind":"predicate","symbolId":"P","arguments":[{"kind":"variable","id":"p:b0"}]},)"
    R"("right":{"kind":"exists","binderId":"p:b1","displayName":"y","body":{"kind":"and","left":)"
    R"({"kind":"equal","left":{"kind":"parameter","id":"a"},"right":{"kind":"apply","symbolId":"f","arguments":)"
    R"([{"kind":"constant","symbolId":"c"}]}},"right":{"kind":"or","left":{"kind":"not","body":{"kind":"truth"}},)"
    R"("right":{"kind":"falsity"}}}}}},"right":{"kind":"predicate","symbolId":"Q","arguments":[]}})";

TEST(LogicRecords, FormulasOfEveryKindRoundTrip) {
  // The fixture already has the writer's key order and no spaces, which the exact comparison below
  // relies on.
  const auto f = read_formula(J(kEveryKind));
  ASSERT_TRUE(f.has_value()) << f.error().message;
  EXPECT_EQ(json::to_text(*f), kEveryKind);
  const auto again = read_formula(json::to_value(*f));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(json::to_text(*again), kEveryKind);
  // Truth and falsity ignore every other key; an empty argument list is kept.
  const auto truth = read_formula(J(R"({"left":{"kind":"nonsense"},"kind":"truth"})"));
  ASSERT_TRUE(truth.has_value());
  EXPECT_TRUE(std::holds_alternative<Formula::Truth>(*truth));
  EXPECT_EQ(json::to_text(*truth), R"({"kind":"truth"})");
  // This tolerance belongs to truth and falsity; the next test refuses an additional key on a
  // negation.
  EXPECT_TRUE(read_formula(J(R"({"kind":"falsity","x":1})")).has_value());
  const auto bare = read_formula(J(R"({"arguments":[],"symbolId":"Q","kind":"predicate"})"));
  ASSERT_TRUE(bare.has_value());
  // The keys were given in a different order, and the writer restores its own.
  EXPECT_EQ(json::to_text(*bare), R"({"kind":"predicate","symbolId":"Q","arguments":[]})");
}

TEST(LogicRecords, MalformedFormulasAreRefusedWhole) {
  std::string deep = R"({"kind":"mystery"})";
  // Built from the inside out: after ten rounds the unknown kind sits beneath ten negations, and
  // its refusal has to travel up through them all.
  for (int i = 0; i < 10; ++i) deep = R"({"kind":"not","body":)" + deep + "}";
  // Terms and formulas are not interchangeable: a truth as one side of an equality and a variable
  // as one side of a conjunction are both refused. A quantifier needs its displayName, and it must
  // be a string.
  const std::string refused[] = {
      R"({"kind":"not","body":{"kind":"truth"},"left":{"kind":"truth"}})",
      R"({"kind":"equal","left":{"kind":"truth"},"right":{"kind":"constant","symbolId":"c"}})",
      R"({"kind":"and","left":{"kind":"variable","id":"x"},"right":{"kind":"truth"}})",
      R"({"kind":"forall","binderId":"b","body":{"kind":"truth"}})",
      R"({"kind":"predicate","symbolId":"P"})",
      R"({"kind":"Truth"})",
      R"({"kind":"implies","left":{"kind":"truth"}})",
      R"({"kind":"exists","binderId":"b","displayName":3,"body":{"kind":"truth"}})",
      R"(["truth"])",
      R"(true)",
      deep,
  };
  for (const std::string& r : refused) EXPECT_FALSE(read_formula(J(r)).has_value()) << r;
  // The same shape as the refused forall, now with its displayName, so the missing key is what
  // made the difference.
  const auto q = read_formula(J(R"({"kind":"forall","binderId":"b7","displayName":"w","body":{"kind":"truth"}})"));
  ASSERT_TRUE(q.has_value());
  EXPECT_EQ(std::get<Formula::Forall>(*q).binderId, "b7");
  EXPECT_EQ(std::get<Formula::Forall>(*q).displayName, "w");
}

TEST(LogicRecords, ListsOptionalFormulasAndPremisesMaps) {
  const auto list = read_formulas(J(R"([{"kind":"truth"},{"kind":"falsity"}])"));
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(json::to_text(*list), R"([{"kind":"truth"},{"kind":"falsity"}])");
  // The first element is valid, but no partial list is returned.
  EXPECT_FALSE(read_formulas(J(R"([{"kind":"truth"},{"kind":"nope"}])")).has_value());

  const auto none = read_optional_formula(J("null"));
  // Two layers are tested: the outer one says that reading succeeded, the inner one that there is
  // no formula. A caller who checks just the outer layer can't tell null from a formula.
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  EXPECT_EQ(json::to_text(*none), "null");
  const auto some = read_optional_formula(J(R"({"kind":"truth"})"));
  ASSERT_TRUE(some.has_value() && some->has_value());

  const auto premises = read_premises(J(R"({"b":{"kind":"falsity"},"a":{"kind":"truth"}})"));
  ASSERT_TRUE(premises.has_value());
  EXPECT_EQ(json::to_text(*premises), R"({"a":{"kind":"truth"},"b":{"kind":"falsity"}})");
  EXPECT_EQ(json::write(json::to_value(*premises)), R"({"a":{"kind":"truth"},"b":{"kind":"falsity"}})");
  // The additional key x under b is harmless, since truth ignores it; the number under c is what
  // refuses the map.
  EXPECT_FALSE(read_premises(J(R"({"a":{"kind":"truth"},"b":{"kind":"truth","x":1},"c":3})")).has_value());
  EXPECT_FALSE(read_premises(J(R"([{"kind":"truth"}])")).has_value());
}

TEST(LogicRecords, FormulaCopiesShareNothing) {
  const Formula original = *read_formula(J(kEveryKind));
  Formula copy = original;
  // The path runs from the biconditional to its left side, the quantifier, and then through the
  // quantifier's body to the implication. Each step follows an owning link that the copy must have
  // duplicated. The reference points into copy, so both edits below land there.
  auto& forall = std::get<Formula::Forall>(*std::get<Formula::Iff>(copy).left);
  forall.displayName = "renamed";
  *std::get<Formula::Implies>(*forall.body).left = Formula::Truth{};
  // The original must still give the fixture text after a direct member and a more deeply nested
  // formula were changed. The second check makes sure that the edits took effect at all.
  EXPECT_EQ(json::to_text(original), kEveryKind);
  EXPECT_NE(json::to_text(copy), kEveryKind);
}

}  // namespace
}  // namespace lumaro::logic::syntax::records_tests
