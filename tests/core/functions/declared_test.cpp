/*
 * Checks FunctionSpec: its JSON in both forms, validation, application to an argument, printed
 * notation and value at an input. Reading and validating are separate steps, since the reader
 * accepts texts that validate later refuses. The local helpers build a specification from trees
 * and turn a validation result into one string, so that tables can state the exact error expected.
 * Several rows carry more than one fault or a nearby valid case, which pins the order and the
 * limits of the checks.
 */
#include "core/functions/declared.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/functions/latex.hpp"
#include "core/json/record.hpp"
#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::declared_tests {
namespace {

using namespace lumaro::functions::testing;

// A bad name, a wrong kind and an empty argument all give this one sentence, so the tests below
// share it.
constexpr std::string_view kBadDeclaration = "Choose a function name and bound input.";

// Takes a finished tree where the typed-notation helper of the same name takes text, which lets a
// test build bodies node by node. The argument is x and the codomain the whole line until a test
// changes them.
FunctionSpec declared(std::string name, Expr body, RealDomain domain = RealDomain::all()) {
  FunctionSpec f;
  f.name = std::move(name);
  f.argument = "x";
  f.body = std::move(body);
  f.domain = std::move(domain);
  f.codomain = RealDomain::all();
  return f;
}

// A balanced sum of `leaves` symbols: 2 * leaves - 1 nodes, few levels.
Expr balanced_sum(std::size_t leaves) {
  // Halving with leaves - leaves / 2 keeps odd counts whole: 513 splits into 256 and 257. The
  // depth grows with the logarithm of the count, so a large sum meets the node limit without
  // coming near the depth limit.
  if (leaves == 1) return sym("x");
  return add(balanced_sum(leaves / 2), balanced_sum(leaves - leaves / 2));
}

// Folds success and error into one string, so a table row can expect "ok" or the full code and
// message.
std::string outcome(const core::Result<void>& got) {
  return got ? std::string("ok") : std::string(got.error().code) + ": " + got.error().message;
}

TEST(FunctionDeclared, JsonRoundTripsInBothForms) {
  // The body nests a restriction inside a piecewise case, so the round trip covers domains within
  // domains as well as the outer members.
  FunctionSpec f = declared("g2", piecewise({Piece{"x", between(num("0"), num("1"), true, false), sym("x")},
                                             Piece{"x", between(num("1"), num("2")), Expr::restricted(
                                                                                         num("1"), sym("x"),
                                                                                         RealDomain::all())}}));
  // An argument with a prefix and a half-infinite codomain must both survive the round trip
  // unchanged.
  f.argument = "s:x";
  f.codomain = between(num("-1"), std::nullopt, true, false);
  const std::string text = json::to_text(f);
  EXPECT_TRUE(text.starts_with(R"({"kind":"functionSpec","name":"g2","argument":"s:x","body":{"kind":"piecewise")"))
      << text;
  const auto from_text = json::from_text<FunctionSpec>(text);
  ASSERT_TRUE(from_text) << from_text.error().message;
  EXPECT_EQ(*from_text, f);
  // The value form sorts its keys, so argument comes first here, while the text form above starts
  // with kind. Each form is read back by its own reader and must give the same specification.
  const json::Value value = json::to_value(f);
  EXPECT_TRUE(json::write(value).starts_with(R"({"argument":"s:x","body":)")) << json::write(value);
  const auto from_value = json::from_value<FunctionSpec>(value);
  ASSERT_TRUE(from_value) << from_value.error().message;
  EXPECT_EQ(*from_value, f);
}

TEST(FunctionDeclared, JsonReaderRefusalsAndUnknownKeys) {
  // The kind is not functionSpec, and the name and argument are empty. The reader accepts all
  // three, so code that takes a specification from JSON still has to call validate.
  const std::string whole =
      R"({"kind":"function","name":"","argument":"","body":{"kind":"pi"},"domain":{"intervals":[]},"codomain":{"intervals":[]}})";
  // The content of the texts is validation's work, not the reader's.
  const auto lenient = json::from_text<FunctionSpec>(whole);
  ASSERT_TRUE(lenient) << lenient.error().message;
  struct Row {
    std::string text;
    std::string says;
  };
  // The refusals concern shape: a missing member, a number where text belongs, a null body, and an
  // array or null in place of the object.
  const std::vector<Row> rows = {
      {R"({"kind":"functionSpec","name":"f","argument":"x","body":{"kind":"pi"},"domain":{"intervals":[]}})",
       "missing field \"codomain\""},
      {R"({"kind":"functionSpec","name":7,"argument":"x","body":{"kind":"pi"},"domain":{"intervals":[]},"codomain":{"intervals":[]}})",
       "invalid type"},
      {R"({"kind":"functionSpec","name":"f","argument":"x","body":null,"domain":{"intervals":[]},"codomain":{"intervals":[]}})",
       "internally tagged enum Expr"},
      {R"(["functionSpec","f","x",{"kind":"pi"},{"intervals":[]},{"intervals":[]}])", "FunctionSpec"},
      {"null", "FunctionSpec"},
  };
  for (const Row& row : rows) {
    const auto got = json::from_text<FunctionSpec>(row.text);
    ASSERT_FALSE(got) << row.text;
    // Looks for a fragment, so the wording around it may change without breaking the test.
    EXPECT_NE(got.error().message.find(row.says), std::string::npos) << row.text << ": " << got.error().message;
  }
  const auto extra = json::from_text<FunctionSpec>(
      R"({"note":[1,2],"kind":"functionSpec","name":"f","argument":"x","body":{"kind":"pi"},"domain":{"intervals":[]},"codomain":{"intervals":[]}})");
  ASSERT_TRUE(extra) << extra.error().message;
  // An unknown key is accepted but not kept, so writing the specification again drops it.
  EXPECT_EQ(json::to_text(*extra).find("note"), std::string::npos);
}

TEST(FunctionDeclared, NamesKindAndArgument) {
  struct Row {
    std::string name;
    bool passes;
  };
  // A name starts with an ASCII letter and has at most 32 characters: f plus 31 letters passes, f
  // plus 32 does not. Reserved names are matched by case, so E and Sin pass while e and sin are
  // refused. The accented letter is two bytes in UTF-8, neither of them an ASCII letter.
  const std::vector<Row> rows = {
      {"f", true},
      {"f_1", true},
      {"E", true},
      {"Sin", true},
      {"f" + std::string(31, 'a'), true},
      {"f" + std::string(32, 'a'), false},
      {"", false},
      {"_f", false},
      {"2f", false},
      {"f-1", false},
      {"f\xC3\xA9", false},
      {"pi", false},
      {"e", false},
      {"sin", false},
      {"degrees", false},
      {"approx", false},
  };
  for (const Row& row : rows) {
    auto budget = algebra::Budget::default_();
    const auto got = declared(row.name, sym("x")).validate(budget);
    EXPECT_EQ(outcome(got), row.passes ? "ok" : "invalid_function: " + std::string(kBadDeclaration)) << row.name;
  }
  auto budget = algebra::Budget::default_();
  // The name and argument are valid here, so the kind alone causes the refusal.
  FunctionSpec wrong_kind = declared("f", sym("x"));
  wrong_kind.kind = "function";
  EXPECT_EQ(outcome(wrong_kind.validate(budget)), "invalid_function: " + std::string(kBadDeclaration));
  // Two faults are present, and the expected message is the one for the empty argument. This pins
  // that the declaration is checked before its body.
  FunctionSpec no_argument = declared("f", sym("x"));
  no_argument.argument.clear();
  no_argument.body = Expr::Piecewise{};  // also a fault, found later
  EXPECT_EQ(outcome(no_argument.validate(budget)), "invalid_function: " + std::string(kBadDeclaration));
}

TEST(FunctionDeclared, BodyPiecesAndDomains) {
  // The two flags say whether the lower and upper ends are included, so this gives [a, b).
  const auto half_open = [](const char* a, const char* b) { return between(num(a), num(b), true, false); };
  const auto closed = [](const char* a, const char* b) { return between(num(a), num(b)); };
  RealDomain periodic = closed("0", "1");
  // Removes a repeating set of points, which makes the domain unfit for a piece even though its
  // interval [0, 1] is valid.
  periodic.periodic_exclusions.push_back(PeriodicExclusion{num("0"), num("1", "2")});
  // The lower end is minus infinity but marked as included, which validation refuses.
  RealDomain closed_infinite = between(std::nullopt, num("1"), true, true);
  RealDomain reversed = closed("1", "0");
  RealDomain one_without_one = closed("0", "1");
  // With 1 taken out, this domain can stand beside [1, 2] without sharing a point.
  one_without_one.excluded_points.push_back(num("1"));
  // A case over another input, whose own domain is invalid too: the input is
  // checked first.
  const Expr other_input = piecewise({Piece{"x", half_open("0", "1"), num("1")}, Piece{"y", reversed, num("2")}});
  struct Row {
    std::string name;
    FunctionSpec f;
    std::string want;
  };
  // Sums of 512 and 513 symbols have 1,023 and 1,025 nodes, one on each side of the node limit.
  // Sharing a single point counts as overlap. The case with three pieces shows that more than
  // neighbours are compared: [-1, 1/2) is listed last but meets [0, 1) from the first piece.
  // Inside an application, pieces in the body must use its binding t, while pieces in its input
  // still use the function's x.
  const std::vector<Row> rows = {
      {"1,023 body nodes", declared("f", balanced_sum(512)), "ok"},
      {"1,025 body nodes", declared("f", balanced_sum(513)),
       "expression_limit: The expression exceeds its node or depth limit."},
      {"[0, 1) and [1, 2]",
       declared("f", piecewise({Piece{"x", half_open("0", "1"), num("1")}, Piece{"x", closed("1", "2"), num("2")}})),
       "ok"},
      {"[0, 1] and [1, 2] share 1",
       declared("f", piecewise({Piece{"x", closed("0", "1"), num("1")}, Piece{"x", closed("1", "2"), num("2")}})),
       "overlapping_pieces: Piece domains overlap. Make their intervals disjoint."},
      {"[0, 1] without 1 and [1, 2]",
       declared("f", piecewise({Piece{"x", one_without_one, num("1")}, Piece{"x", closed("1", "2"), num("2")}})),
       "ok"},
      {"the third case meets the first",
       declared("f", piecewise({Piece{"x", half_open("0", "1"), num("1")}, Piece{"x", closed("1", "2"), num("2")},
                                Piece{"x", between(num("-1"), num("1", "2"), true, false), num("3")}})),
       "overlapping_pieces: Piece domains overlap. Make their intervals disjoint."},
      {"a case over another input", declared("f", other_input), "invalid_piece: Each piece uses the function input."},
      {"a case with a periodic exclusion", declared("f", piecewise({Piece{"x", periodic, num("1")}})),
       "invalid_piece: A piece needs an interval-defined domain."},
      {"a case with an invalid domain", declared("f", piecewise({Piece{"x", reversed, num("1")}})),
       "invalid_domain: An interval's endpoints must enclose a nonempty set."},
      {"cases inside an application use its binding",
       declared("f", Expr::Applied{"t", sym("x"), piecewise({Piece{"t", closed("0", "1"), sym("t")}}),
                                   RealDomain::all()}),
       "ok"},
      {"not the function's input inside an application",
       declared("f", Expr::Applied{"t", sym("x"), piecewise({Piece{"x", closed("0", "1"), sym("t")}}),
                                   RealDomain::all()}),
       "invalid_piece: Each piece uses the function input."},
      {"the application's input uses the function's",
       declared("f", Expr::Applied{"t", piecewise({Piece{"x", closed("0", "1"), sym("x")}}), sym("t"),
                                   RealDomain::all()}),
       "ok"},
      {"a restriction's domain", declared("f", Expr::restricted(sym("x"), sym("x"), closed_infinite)),
       "invalid_domain: Infinite endpoints are open."},
      {"the declared domain", declared("f", sym("x"), closed_infinite), "invalid_domain: Infinite endpoints are open."},
      {"a symbol in the domain", declared("f", sym("x"), between(sym("a"), num("1"))),
       "missing_input: Supply a value for a."},
  };
  for (const Row& row : rows) {
    // Each row is validated with its own budget, so the large sums cannot use up the work of later
    // rows.
    auto budget = algebra::Budget::default_();
    EXPECT_EQ(outcome(row.f.validate(budget)), row.want) << row.name;
  }
  // Body and domain are valid, so the error can come only from the codomain, which is checked as
  // strictly as the domain.
  FunctionSpec bad_codomain = declared("f", sym("x"));
  bad_codomain.codomain = reversed;
  auto budget = algebra::Budget::default_();
  EXPECT_EQ(outcome(bad_codomain.validate(budget)),
            "invalid_domain: An interval's endpoints must enclose a nonempty set.");
}

TEST(FunctionDeclared, AppliedCarriesArgumentBodyAndDomain) {
  // The body sqrt(x) is applied to y + 1. The result keeps body and argument side by side, with x
  // as the binding, and does not substitute. The domain travels with it, so the condition on the
  // input is not lost.
  FunctionSpec f = declared("f", elementary("sqrt", sym("x")), between(num("0"), std::nullopt, true, false));
  const Expr got = f.applied(add(sym("y"), num("1")));
  const auto* node = std::get_if<Expr::Applied>(&got);
  // Stops the test on a different node type, because the lines below dereference the pointer.
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->binding, "x");
  EXPECT_EQ(*node->input, add(sym("y"), num("1")));
  EXPECT_EQ(*node->body, f.body);
  EXPECT_EQ(node->domain, f.domain);
}

TEST(FunctionDeclared, NotationPullsRestrictionsIntoAWhereClause) {
  const RealDomain positive = between(num("0"), std::nullopt, false, false);
  const Expr root = elementary("sqrt", sym("x"));
  const Expr condition = Expr::restricted(root, sym("x"), positive);
  // The expected condition is assembled from the same printers, so the test pins where it is
  // placed and not how a symbol or domain is typeset.
  const std::string where = expression::latex(sym("x")) + "\\in " + positive.latex();

  // With no restriction in the body, the notation has no where clause.
  FunctionSpec plain = declared("f", mul(num("2"), sym("x")));
  EXPECT_EQ(plain.notation(), "f(x) = " + expression::latex(plain.body));

  // The same restriction stands on both sides of the sum, but its condition is printed once. The
  // argument s:x is shown as x, both in the heading and in the condition.
  FunctionSpec once = declared("g", add(condition, condition));
  once.argument = "s:x";
  once.body = add(Expr::restricted(root, sym("s:x"), positive), Expr::restricted(root, sym("s:x"), positive));
  EXPECT_EQ(once.notation(), "g(x) = " + expression::latex(add(root, root)) + "\\quad\\text{where }" + where);

  // Inside a piecewise definition the restriction stays where it stands.
  FunctionSpec cases = declared("h", piecewise({Piece{"x", RealDomain::all(), condition}}));
  // The expected text is the plain print of the body with nothing after it, since a condition
  // lifted out of a case would seem to apply to the whole function.
  EXPECT_EQ(cases.notation(), "h(x) = " + expression::latex(cases.body));

  // Two conditions, in the order of a walk by member name: "left" before
  // "right".
  const Expr other = Expr::restricted(num("1"), add(sym("x"), num("1")), positive);
  // The two restrictions have different conditions, so both are listed. Their bodies, sqrt(x) and
  // 1, take their places in the sum.
  FunctionSpec two = declared("k", add(condition, other));
  EXPECT_EQ(two.notation(), "k(x) = " + expression::latex(add(root, num("1"))) + "\\quad\\text{where }" + where +
                                ",\\;" + expression::latex(add(sym("x"), num("1"))) + "\\in " + positive.latex());
}

TEST(FunctionDeclared, ValueAtAnInput) {
  RealDomain nonzero = RealDomain::all();
  // Leaves out the pole of 1/x, so the declared domain and the points where the body is defined
  // agree.
  nonzero.excluded_points.push_back(num("0"));
  const FunctionSpec f = declared("f", div(num("1"), sym("x")), nonzero);
  algebra::Budget budget = algebra::Budget::default_();
  // Evaluates 1/x at 2 and expects the exact fraction 1/2.
  const auto half = f.value(num("2"), {}, budget);
  ASSERT_TRUE(half) << half.error().message;
  EXPECT_EQ(*half, num("1", "2"));
  const auto pole = f.value(num("0"), {}, budget);
  ASSERT_FALSE(pole);
  // The input 0 would also divide by zero. The code shows that the declared domain is the reason
  // reported, not the undefined quotient.
  EXPECT_EQ(pole.error().code, "outside_domain");
}

}  // namespace
}  // namespace lumaro::functions::declared_tests
