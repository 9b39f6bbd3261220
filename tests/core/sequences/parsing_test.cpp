/*
 * Checks how written sequence definitions are read, from single characters up to whole
 * definitions. The tests climb in layers: normalised text first, then the index after a name and
 * its offset, then an expression in the index and earlier terms, and last complete definitions,
 * whose terms are evaluated and compared as text. In the expected expressions prev(k) is the term
 * k places back and idx() is the index. Refusals are compared with their error code and exact
 * message, so rewording a message in the parser fails these tests.
 */
#include "core/sequences/parsing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "core/functions/parser.hpp"
#include "tests/core/sequences/support.hpp"

namespace lumaro::sequences::parsing {
namespace {

using namespace sequences::testing;

// Fixes the sequence name to a and the index name to n, so a definition text passed here must use
// those letters. The starting index is an argument of its own: for a recurrence it has to agree
// with the first initial term in the text.
core::Result<ParsedDefinition> read(std::string_view text, std::string_view kind, std::int64_t first = 0,
                                    std::optional<std::int64_t> last = std::nullopt) {
  return parse_definition(text, "a", "n", first, last, kind);
}

// The first terms of a parsed definition, as display texts.
std::string terms_of(const ParsedDefinition& parsed, int count) {
  // Evaluates count terms from the definition's own first index, so a sequence starting at 5 asked
  // for three terms is read at 5, 6 and 7. The budget is fresh for each call, and the evaluation
  // shares it between its terms.
  auto budget = algebra::Budget::default_();
  Work work(budget);
  Evaluation ev(parsed.specification, parsed.values, work);
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i) out += ' ';
    auto t = ev.term(parsed.specification.first + i);
    // A failed term is written as an exclamation mark and its error code, so the comparison still
    // runs and its output names the cause.
    out += t ? t->display() : "!" + std::string(t.error().code);
  }
  return out;
}

TEST(SequenceParsing, Normalise) {
  // Neighbouring subscript characters are gathered into one pair of braces: subscript one and
  // subscript zero give index 10, not two separate indices.
  EXPECT_EQ(normalise("a\xE2\x82\x81\xE2\x82\x80").value(), "a_{10}");
  EXPECT_EQ(normalise("a\xE2\x82\x99\xE2\x82\x8A\xE2\x82\x81 = 2a\xE2\x82\x99").value(), "a_{n+1} = 2a_{n}");
  EXPECT_EQ(normalise("x\xE1\xB5\xA2 y\xE2\xB1\xBC z\xE2\x82\x96\xE2\x82\x8B\xE2\x82\x98").value(), "x_{i} y_{j} z_{k-m}");
  // The minus sign and the en dash both become the plain hyphen, the only form the expected text
  // keeps.
  EXPECT_EQ(normalise("3 \xE2\x88\x92 n \xE2\x80\x93 1").value(), "3 - n - 1");
  // The dollar signs, the aligned environment and the alignment marks disappear, while the row
  // break becomes a newline. That newline matters later, because it keeps the two equations apart
  // as separate statements.
  EXPECT_EQ(normalise("$\\begin{aligned}a_{0}&=1\\\\a_{n+1}&=2\\end{aligned}$").value(), "a_{0}=1\na_{n+1}=2");
  EXPECT_EQ(normalise("\\[x\\]").value(), "x");
  // The limit is inclusive and counts blanks too: 8192 spaces pass and 8193 are refused.
  expect_failure(normalise(std::string(8193, ' ')), "input_limit", "Keep a sequence definition within 8 KiB.");
  EXPECT_TRUE(normalise(std::string(8192, ' ')).has_value());
}

TEST(SequenceParsing, SuffixAndShift) {
  using Pair = std::pair<std::string, std::size_t>;
  // The number is the count of characters consumed, with the underscore and brackets included. For
  // _{n+1} it is 6, the position where the rest of the statement starts.
  EXPECT_EQ(suffix("_{n+1} = 2").value(), (Pair{"n+1", 6}));
  EXPECT_EQ(suffix("[n-1]").value(), (Pair{"n-1", 5}));
  // Inner brackets are balanced, so the first closing bracket does not end the index: all 8
  // characters of _(n+(1)) are taken and x is left.
  EXPECT_EQ(suffix("_(n+(1))x").value(), (Pair{"n+(1)", 8}));
  // Leading blanks count as consumed: two blanks, the underscore and n2 make 5. An index without
  // brackets stops at the plus sign, so +1 stays behind as unread text.
  EXPECT_EQ(suffix("  _n2+1").value(), (Pair{"n2", 5}));
  expect_failure(suffix(""), "invalid_index", "Use a subscript or brackets for a sequence index.");
  // A blank is skipped before the underscore but not after it.
  expect_failure(suffix("_ n"), "invalid_index", "Use a subscript or brackets for a sequence index.");
  expect_failure(suffix("n"), "invalid_index", "Use a subscript or brackets for a sequence index.");
  expect_failure(suffix("_{n+1"), "invalid_index", "Close the sequence index.");

  EXPECT_EQ(shift("n", "n").value(), 0);
  EXPECT_EQ(shift(" n + 12 ", "n").value(), 12);
  EXPECT_EQ(shift("n-3", "n").value(), -3);
  // The digits alone stand for 2^63, one more than the largest signed 64-bit value. The offset is
  // readable only if the sign is taken into account before the value is narrowed to 64 bits.
  EXPECT_EQ(shift("n-9223372036854775808", "n").value(), std::numeric_limits<std::int64_t>::min());
  // Two messages divide the refusals. Text that does not start with the declared index gets this
  // one; text that does, but continues with something other than a signed integer that fits, gets
  // the next.
  for (const char* bad : {"2n", "m+1", ""})
    expect_failure(shift(bad, "n"), "invalid_index", "Use the declared index plus an integer offset.");
  for (const char* bad : {"n+", "n+k", "n2", "n*2", "n+99999999999999999999", "n+1.5"})
    expect_failure(shift(bad, "n"), "invalid_index", "Use a constant integer index offset.");
}

TEST(SequenceParsing, ExpressionsAndReferences) {
  // The last argument is the offset b of the term being defined, and a reference with offset s
  // becomes prev(b - s). Here the rule is for a_{n+1}, so b = 1, a_n has s = 0, and the result is
  // prev(1).
  EXPECT_EQ(parse_expression("2a_n + 1", "n", "a", 1).value(), c(2) * prev(1) + c(1));
  EXPECT_EQ(parse_expression("a_{n-1} + a[n-2]", "n", "a").value(), prev(1) + prev(2));
  EXPECT_EQ(parse_expression("n a_{n-1}", "n", "a").value(), idx() * prev(1));
  // The index of a rule written for a_{n+1} is moved back by one.
  EXPECT_EQ(parse_expression("n + a_n", "n", "a", 1).value(), plus(idx() + c(-1), prev(1)));
  // A name that only ends in the sequence name is a parameter of its own.
  EXPECT_EQ(parse_expression("ba_n", "n", "a").value(), par("ba_n"));
  EXPECT_EQ(parse_expression("x2a_n", "n", "a").value(), par("x2a_n"));
  EXPECT_EQ(parse_expression("\\frac{a_{n}}{2}", "n", "a", 1).value(), prev(1) / c(2));
  EXPECT_EQ(parse_expression("k^2", "n", "a").value(), pw(par("k"), 2));
  EXPECT_EQ(parse_expression("2^n", "n", "a").value(), pw(c(2), idx()));

  const char* kReach = "Reference one of the previous eight terms, with no self or future reference.";
  // With b = 1 the reference a_{n+1} lies zero places back, which is the term being defined. With
  // b = 0 the reference a_{n-9} lies nine back, one beyond the furthest accepted, as the a_{n-8}
  // case shows.
  expect_failure(parse_expression("a_{n+1}", "n", "a", 1), "invalid_recurrence", kReach);
  expect_failure(parse_expression("a_{n-9}", "n", "a"), "invalid_recurrence", kReach);
  EXPECT_EQ(parse_expression("a_{n-8}", "n", "a").value(), prev(8));
  // Earlier terms travel as symbols spelled PrevTerm with a number, so a parameter containing that
  // word could be mistaken for one. It is refused inside a name as well as at its start.
  expect_failure(parse_expression("PrevTerm1", "n", "a"), "invalid_parameter", "PrevTerm is reserved for recurrence slots.");
  expect_failure(parse_expression("kPrevTerm", "n", "a"), "invalid_parameter", "PrevTerm is reserved for recurrence slots.");
  // The names pi and e are refused like the functions, although another single letter such as k is
  // accepted as a parameter.
  for (const char* unavailable : {"sin(n)", "sqrt(n)", "pi n", "e^n"})
    expect_failure(parse_expression(unavailable, "n", "a"), "sequence_expression_unavailable",
                   "This sequence profile uses rational arithmetic and integer powers.");
}

// "2a_n" and "3a_{n}" read as products of a number and the term, like the
// examples of written rules: a number does not hide the reference after it.
TEST(SequenceParsing, NumberBeforeATermReference) {
  struct Case {
    const char* text;
    std::int64_t b;
    Expr expected;
  };
  // The number has to be read whole before the reference starts: 10a_{n-2} is ten times a term,
  // and 1.5 becomes the exact fraction 3/2 rather than a rounded value.
  const Case cases[] = {
      {"2a_n", 1, c(2) * prev(1)},
      {"3a_{n}", 1, c(3) * prev(1)},
      {"1.5a_{n-1}", 0, Expr::constant(q(3, 2)) * prev(1)},
      {"2a_{n-1}+10a_{n-2}", 0, c(2) * prev(1) + c(10) * prev(2)},
  };
  for (const Case& t : cases) {
    auto r = parse_expression(t.text, "n", "a", t.b);
    ASSERT_TRUE(r.has_value()) << t.text << ": " << r.error().message;
    EXPECT_EQ(*r, t.expected) << t.text;
  }
  auto parsed = read("a_0 = 1; a_{n+1} = 3a_n", "recurrence");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(terms_of(*parsed, 5), "1 3 9 27 81");
}

// The function parser reads a name before a bracket as a call of a declared
// function; written sequences declare none, so it is a product there, while a
// real function's call stays refused when a function is converted.
TEST(SequenceParsing, NameBeforeABracketMultiplies) {
  EXPECT_EQ(parse_expression("n(n+1)/2", "n", "a").value(), idx() * (idx() + c(1)) / c(2));
  EXPECT_EQ(parse_expression("k (n-1)", "n", "a").value(), par("k") * (idx() + (-c(1))));
  EXPECT_EQ(parse_expression("a_{n-1}(n+1)", "n", "a").value(), prev(1) * (idx() + c(1)));
  // The added amounts for n = 1 to 4 are 1, 3, 6 and 10, which gives the running totals 1, 4, 10
  // and 20.
  auto sums = parse_definition("a_0 = 0; a_n = a_{n-1} + n(n+1)/2", "a", "n", 0, std::nullopt, "recurrence");
  ASSERT_TRUE(sums.has_value());
  EXPECT_EQ(terms_of(*sums, 5), "0 1 4 10 20");
  expect_failure(from_function(functions::parser::parse("g(x) + 1").value(), "x"), "sequence_expression_unavailable",
                 "This sequence profile uses rational arithmetic and integer powers.");
}

TEST(SequenceParsing, FunctionExpressions) {
  // Only the conversion is under test here: value() on a failed parse would throw, so the texts
  // must be valid for the function parser.
  auto from = [](const char* text) {
    return from_function(functions::parser::parse(text).value(), "x");
  };
  // The name passed as the index decides the role of a symbol: x becomes the index, while k in the
  // next case becomes a parameter.
  EXPECT_EQ(from("x^2 + 1").value(), pw(idx("x"), 2) + c(1));
  EXPECT_EQ(from("2^x / k").value(), pw(c(2), idx("x")) / par("k"));
  // The conversion itself keeps a fractional exponent, as the quotient of 1 and 2.
  EXPECT_EQ(from("x^(1/2)").value(), pw(idx("x"), c(1) / c(2)));
  expect_failure(from("sin(x)"), "sequence_expression_unavailable",
                 "This sequence profile uses rational arithmetic and integer powers.");
  // These symbols are built directly because the expression reader refuses the reserved word. A
  // valid slot needs the plus sign followed by a number, as in PrevTerm+3, which gives prev(3).
  for (const char* id : {"PrevTerm", "PrevTerm+", "PrevTermx", "PrevTerm-1"})
    expect_failure(function_expr(functions::expression::Expr::symbol(id), "n"), "invalid_recurrence",
                   "Invalid previous term.");
  EXPECT_EQ(function_expr(functions::expression::Expr::symbol("PrevTerm+3"), "n").value(), prev(3));
}

TEST(SequenceParsing, DefinitionsOfEachKind) {
  struct Case {
    const char* text;
    const char* kind;
    std::int64_t first;
    const char* terms;
  };
  // Statement order is free between a rule and its initial terms or parameters, but parameters
  // build on each other in written order: m = 2 makes k = 3, so k n + m starts 2, 5, 8, 11. An
  // explicit rule may also be given as a bare expression without its left side.
  const Case cases[] = {
      {"a_n = n^2 + 1", "explicit", 0, "1 2 5 10"},
      {"n^2 + 1", "explicit", 0, "1 2 5 10"},
      {"a[n] = k n; k = 3/4", "explicit", 0, "0 3/4 3/2 9/4"},
      {"a_{n+1} = 2a_n + 1; a_0 = 1", "recurrence", 0, "1 3 7 15"},
      {"a_0 = 1; a_1 = 1; a_{n+2} = a_{n+1} + a_n", "recurrence", 0, "1 1 2 3"},
      {"\\begin{aligned}a_{0}&=1\\\\a_{n+1}&=\\frac{a_{n}}{2}\\end{aligned}", "recurrence", 0, "1 1/2 1/4 1/8"},
      {"[1, 4, 9, 16]", "terms", 0, "1 4 9 16"},
      {"[1, 1/2, 1/3]", "terms", 5, "1 1/2 1/3"},
      {"a_1 = 1; a_2 = 1; a_n = a_{n-1} + a_{n-2}", "recurrence", 1, "1 1 2 3"},
      {"a\xE2\x82\x80 = 1; a\xE2\x82\x99\xE2\x82\x8A\xE2\x82\x81 = 2a\xE2\x82\x99", "recurrence", 0, "1 2 4 8"},
      {"a_{ 2 } = 7; a_{n + 1} = a_n \xE2\x88\x92 1", "recurrence", 2, "7 6 5 4"},
      {"m = 2; k = m + 1; a_n = k n + m", "explicit", 0, "2 5 8 11"},
      {"a_n = (n+1)(n-1)", "explicit", 0, "-1 0 3 8"},
      // Any white space around a statement or a term is dropped, a
      // non-breaking space too.
      {"\u00A0a_n = n^2 + 1\u00A0", "explicit", 0, "1 2 5 10"},
      {"a_0 = 1;\u2003a_{n+1}\u00A0= 2a_n", "recurrence", 0, "1 2 4 8"},
      {"[1,\u00A04, 9\u202F]", "terms", 0, "1 4 9"},
  };
  for (const Case& t : cases) {
    auto parsed = read(t.text, t.kind, t.first);
    ASSERT_TRUE(parsed.has_value()) << t.text << ": " << parsed.error().message;
    // The number of terms to evaluate comes from the expected text, one more than its spaces: "1 2
    // 5 10" has three spaces, so four terms. The expected texts must therefore use exactly one
    // space between terms.
    const auto count = 1 + static_cast<int>(std::string_view(t.terms).find(' ') == std::string_view::npos
                                                 ? 0
                                                 : std::count(t.terms, t.terms + std::strlen(t.terms), ' '));
    EXPECT_EQ(terms_of(*parsed, count), t.terms)
        << t.text;
    EXPECT_EQ(parsed->notation, parsed->specification.notation());
  }
  // A supplied list sets its own end: three items from index 5 end at 5 + 3 - 1 = 7, and the
  // requested end of 99 is not used.
  auto terms = read("[1, 1/2, 1/3]", "terms", 5, 99);
  ASSERT_TRUE(terms.has_value());
  EXPECT_EQ(terms->specification.last, 7);
  // An empty list ends one before its start, here 4 - 1 = 3, and is accepted rather than refused.
  auto empty = read("[]", "terms", 4);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->specification.last, 3);
  // The value of k is kept beside the rule under its name, so evaluation needs both the
  // specification and the values.
  auto with_k = read("a[n] = k n; k = 3/4", "explicit");
  ASSERT_TRUE(with_k.has_value());
  EXPECT_EQ(with_k->values.at("k"), q(3, 4));
  auto geometric = read("a_0 = 1; a_{n+1} = 3a_n", "recurrence");
  ASSERT_TRUE(geometric.has_value());
  // The body is stored relative to the term being defined: the rule was written for a_{n+1}, so
  // its a_n is held as prev(1). std::get throws if the definition is not a recurrence.
  const auto& rec = std::get<definition::Recurrence>(geometric->specification.definition);
  EXPECT_EQ(rec.seeds, std::vector<Expr>{c(1)});
  EXPECT_EQ(rec.body, c(3) * prev(1));
}

TEST(SequenceParsing, DefinitionRefusals) {
  struct Case {
    const char* text;
    const char* kind;
    std::int64_t first;
    const char* code;
    const char* message;
  };
  // Several rows turn on reading order. In a_n+1 = 5 the index ends at n, which leaves +1 as
  // trailing notation. In k = m + 1; m = 2 the value of m is needed before it has been given. The
  // row starting at a_1 fails only because the declared first index is 0.
  const Case cases[] = {
      {"a_n = 2^n", "recurrence", 0, "invalid_recurrence",
       "Supply one to eight consecutive initial terms inside the declared domain."},
      {"a_0 = 1; a_{n+1} = 3a_n", "explicit", 0, "interpretation_needed",
       "Initial equations belong to a recurrence; select that definition form."},
      {"a_1 = 1; a_2 = 1; a_n = a_{n-1} + a_{n-2}", "recurrence", 0, "invalid_recurrence",
       "Initial terms must be consecutive from the declared first index."},
      {"a_0 = 1; a_0 = 2; a_n = a_{n-1}", "recurrence", 0, "invalid_recurrence", "Each initial index needs one value."},
      {"a_0 = 1; a_{n+1} = a_{n+1}", "recurrence", 0, "invalid_recurrence",
       "Reference one of the previous eight terms, with no self or future reference."},
      {"a_0 = 1; a_n = a_{n-9}", "recurrence", 0, "invalid_recurrence",
       "Reference one of the previous eight terms, with no self or future reference."},
      {"a_n+1 = 5", "explicit", 0, "invalid_index", "Remove trailing notation after the term index."},
      {"a_{n+1 = 5", "explicit", 0, "invalid_index", "Close the sequence index."},
      {"a_{2n} = 1", "explicit", 0, "invalid_index", "Use the declared index plus an integer offset."},
      {"a_{n+k} = 1", "explicit", 0, "invalid_index", "Use a constant integer index offset."},
      {"n = 3; a_n = n", "explicit", 0, "interpretation_needed",
       "Identify the sequence rule, initial terms and parameter values."},
      {"a = 3; a_n = n", "explicit", 0, "interpretation_needed",
       "Identify the sequence rule, initial terms and parameter values."},
      {"k = 1; k = 2; a_n = k", "explicit", 0, "invalid_parameter", "Give each parameter one value."},
      {"k = 2; a_n = n", "explicit", 0, "invalid_parameter", "A supplied parameter is not used by this definition."},
      {"k = m + 1; m = 2; a_n = k m", "explicit", 0, "missing_input", "Give an exact value for m."},
      {"1, 2, ...", "terms", 0, "interpretation_needed",
       "Choose a rule for the ellipsis, or retain only the supplied finite terms."},
      {"1, 2, \xE2\x80\xA6", "terms", 0, "interpretation_needed",
       "Choose a rule for the ellipsis, or retain only the supplied finite terms."},
      {"a_n = PrevTerm1", "explicit", 0, "invalid_parameter", "PrevTerm is reserved for recurrence slots."},
      {"a_n = sin(n)", "explicit", 0, "sequence_expression_unavailable",
       "This sequence profile uses rational arithmetic and integer powers."},
      {"a_0 = 1", "recurrence", 0, "interpretation_needed", "Supply the sequence's term rule."},
      {"a_n = n; a_n = 2n", "explicit", 0, "interpretation_needed", "Group one term rule with its initial values."},
      {"a_0 = 1; 2", "recurrence", 0, "interpretation_needed", "Write each initial value and recurrence as an equation."},
      {"a_n = n", "series", 0, "interpretation_needed", "Choose supplied terms, an explicit formula or a recurrence."},
  };
  for (const Case& t : cases) expect_failure(read(t.text, t.kind, t.first), t.code, t.message);
  // An empty item between commas is refused; just the refusal is checked, not its code or message.
  EXPECT_FALSE(read("1,,2", "terms").has_value());

  // The names are validated too: a sequence name may not contain the reserved word, and an index
  // name may not start with a digit.
  expect_failure(parse_definition("a_n = n", "PrevTerm", "n", 0, std::nullopt, "explicit"), "invalid_sequence",
                 "Choose valid sequence and index names.");
  expect_failure(parse_definition("a_n = n", "a", "1n", 0, std::nullopt, "explicit"), "invalid_sequence",
                 "Choose valid sequence and index names.");
  // Name and text are both unacceptable here, and the name's error is the one reported, so the
  // names must be checked before the length. With a good name, the same text reaches the length
  // limit.
  expect_failure(parse_definition(std::string(8193, ' '), "PrevTerm", "n", 0, std::nullopt, "explicit"),
                 "invalid_sequence", "Choose valid sequence and index names.");
  expect_failure(read(std::string(8193, ' '), "explicit"), "input_limit", "Keep a sequence definition within 8 KiB.");
}

// Indices at the ends of the 64-bit range are refused or read exactly,
// without overflowing on the way.
TEST(SequenceParsing, ExtremeIndices) {
  const auto max = std::numeric_limits<std::int64_t>::max();
  const auto min = std::numeric_limits<std::int64_t>::min();
  const char* kNames = "Choose distinct sequence/index names and a nonnegative starting index up to 1,000,000,000.";
  // The last index of this list would be max + 2, which does not fit in 64 bits, so the starting
  // index has to be refused without relying on that sum.
  expect_failure(read("[1, 2, 3]", "terms", max), "invalid_sequence", kNames);
  expect_failure(read("[1, 2, 3]", "terms", min), "invalid_sequence", kNames);
  expect_failure(read("a_9223372036854775807 = 1; a_{n+1} = a_n", "recurrence", max), "invalid_sequence", kNames);
  // A rule written for a_{n - 2^63}: its index moves up by 2^63, exactly.
  auto far = read("a_0 = 1; a_{n-9223372036854775808} = n", "recurrence", 0);
  ASSERT_TRUE(far.has_value()) << far.error().message;
  // The rule gives the term at index i the value i + 2^63. At index 1 that is 9223372036854775809,
  // beyond the signed 64-bit range, so the constant has to be held as an exact large number.
  EXPECT_EQ(terms_of(*far, 2), "1 9223372036854775809");
  // One below the smallest 64-bit value is refused instead of wrapping around.
  EXPECT_EQ(shift("n-9223372036854775809", "n").has_value(), false);
}

}  // namespace
}  // namespace lumaro::sequences::parsing
