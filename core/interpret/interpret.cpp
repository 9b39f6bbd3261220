/*
 * Turns one line of notation into a scalar item with its symbols and conditions, or refuses it
 * with a coded error. The line is split at ≈; the text before the first ≈ is read, and the numbers
 * after it are then held against the value of that reading. Reading first looks for a set in
 * braces or a trailing integer parameter on a normalised copy, then lexes what is left and parses
 * it from left to right. A token still unread at the end refuses the line.
 */
#include "core/interpret/interpret.hpp"

#include <charconv>
#include <cmath>
#include <set>

#include "core/algebra/real_value.hpp"
#include "core/support/result.hpp"
#include "core/support/text.hpp"
#include "core/support/utf8.hpp"
#include "core/scalar/budget.hpp"
#include "core/scalar/lexer.hpp"
#include "core/scalar/parser.hpp"
#include "core/scalar/text.hpp"

namespace lumaro::scalar {
namespace {

using K = Token::Kind;

constexpr std::string_view kApprox = "≈";
constexpr std::size_t kMaxSymbols = 16;

std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(err(code, message));
}

std::string_view trim(std::string_view s) { return core::trim_white_space(s); }
std::string_view trim_end(std::string_view s) { return core::trim_white_space_end(s); }

// The copy of the line on which the whole-line shapes are detected.
std::string detection_copy(std::string_view raw) {
  std::string s(raw);
  // The pairs run in table order, longer spellings first: were \{ replaced before \left\{, a stray
  // \left would remain before the brace and set_builder would not recognise the set.
  static constexpr std::pair<std::string_view, std::string_view> kReplacements[] = {
      {"\\left\\{", "{"}, {"\\right\\}", "}"}, {"\\{", "{"},         {"\\}", "}"},
      {"\\mathbb{Z}", "ℤ"}, {"\\mathbb Z", "ℤ"}, {"\\mathbb{R}", "ℝ"}, {"\\mathbb R", "ℝ"},
      {"\\mid", "|"},       {"\\colon", ":"},    {"\\,", " "},          {"\\;", " "},
  };
  for (const auto& [find, put] : kReplacements) core::replace_all(s, find, put);
  for (;;) {
    const std::size_t at = s.find("\\in");
    if (at == std::string::npos) break;
    const std::size_t after = at + 3;
    // A letter straight after \in belongs to a longer command such as \int or \infty, which must
    // not become ∈ plus leftover letters.
    if (after < s.size() && text::is_ascii_letter(static_cast<unsigned char>(s[after]))) break;
    s.replace(at, 3, "∈");
  }
  return s;
}

// S = {… | condition} or S = {… : condition}: the condition.
std::optional<std::string> set_builder(std::string_view copy) {
  std::string_view s = trim(copy);
  if (s.empty() || s.front() != 'S') return std::nullopt;
  s.remove_prefix(1);
  s = trim(s);
  if (s.empty() || s.front() != '=') return std::nullopt;
  s.remove_prefix(1);
  s = trim(s);
  if (s.empty() || s.front() != '{' || s.back() != '}') return std::nullopt;
  std::string_view inner = s.substr(1, s.size() - 2);
  const std::size_t sep = inner.find_first_of("|:");
  if (sep == std::string_view::npos) return std::nullopt;
  return std::string(inner.substr(sep + 1));
}

// The line without a trailing ", k ∈ ℤ" (or m, n; in brackets or not).
std::optional<std::string> integer_tail(std::string_view line) {
  // The last ∈ is taken, since the tail ends the line. In "x = 2k, (k ∈ ℤ)" the text after it
  // loses its bracket and must be ℤ or Z; the text before it loses k, the bracket and the comma,
  // leaving "x = 2k".
  const std::size_t at = line.rfind("∈");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view after = trim(line.substr(at + std::string_view("∈").size()));
  while (!after.empty() && after.back() == ')') after.remove_suffix(1);
  after = trim(after);
  if (after != "Z" && after != "ℤ") return std::nullopt;
  std::string_view before = trim_end(line.substr(0, at));
  if (before.empty() || (before.back() != 'k' && before.back() != 'm' && before.back() != 'n')) return std::nullopt;
  before.remove_suffix(1);
  before = trim_end(before);
  if (!before.empty() && before.back() == '(') before.remove_suffix(1);
  before = trim_end(before);
  if (!before.empty() && (before.back() == ',' || before.back() == ';')) before.remove_suffix(1);
  return std::string(trim_end(before));
}

// Continues a line whose left side is already parsed; the next token must be a relation sign, as
// peek is dereferenced unchecked. For x > 1 ∧ x < 3 it gives two entries and the joiner "and". For
// 1 < x < 3 it stops before the second sign, and read_line refuses the leftover. The joiner stays
// untouched when there is a single relation, which read_line tells by its being empty.
core::Result<std::vector<Related>> relations(Parser& parser, Expr left, std::string& joiner) {
  std::vector<Related> out;
  std::string op = parser.peek()->text;
  parser.advance();
  Expr right = LUMARO_TRY(parser.sum());
  out.push_back(Related{std::move(op), std::move(left), std::move(right)});
  std::optional<K> seen;
  while (const Token* t = parser.peek()) {
    if (!t->is(K::And) && !t->is(K::Or)) break;
    if (seen && *seen != t->kind)
      return refuse("interpretation_needed", "Use one kind of sign, ∧ or ∨, between the relations of a line.");
    seen = t->kind;
    parser.advance();
    Expr l = LUMARO_TRY(parser.sum());
    const Token* r = parser.peek();
    if (r == nullptr || !r->is(K::Relation))
      return refuse("interpretation_needed", "Each part joined by ∧ or ∨ must be a relation.");
    std::string rop = r->text;
    parser.advance();
    Expr rr = LUMARO_TRY(parser.sum());
    out.push_back(Related{std::move(rop), std::move(l), std::move(rr)});
  }
  if (seen) joiner = *seen == K::And ? "and" : "or";
  return out;
}

// Reads a line that holds no ≈.
core::Result<Interpretation> read_line(std::string_view raw, std::string_view prefix,
                                        algebra::Budget* budget = nullptr) {
  const std::string copy = detection_copy(raw);
  std::optional<std::string> condition = set_builder(copy);
  const std::string_view to_read = condition ? std::string_view(*condition) : std::string_view(copy);
  // The tail is sought inside the condition when there is one, so S = {x | x = 2k, k ∈ ℤ} loses
  // both wrappings and reads x = 2k.
  std::optional<std::string> without_tail = integer_tail(to_read);
  // A line of neither shape is lexed from raw, so the rewriting done for detection does not reach
  // it. The views point into the locals above, which must live until lex has run.
  const std::string_view lexed = without_tail ? std::string_view(*without_tail)
                                 : condition  ? std::string_view(*condition)
                                              : raw;
  std::vector<Token> tokens = LUMARO_TRY(lex(lexed));

  // A definition is told by its first five tokens; the size test comes first to keep the indexing
  // in range. The parser then starts at token 5, just past the sign.
  const bool definition = tokens.size() >= 5 && tokens[0].is(K::Letter) && tokens[1].is(K::Open) &&
                          tokens[2].is(K::Letter) && tokens[3].is(K::Close) && tokens[4].is(K::Relation) &&
                          tokens[4].text == "eq";
  Interpretation out;
  std::optional<Parser> parser;
  std::string function_id, argument_id;
  if (definition) {
    if (tokens[0].letter == tokens[2].letter)
      return refuse("symbol_role", "A function and its bound argument need distinct symbols.");
    // Both identifiers are made before tokens is moved into the parser.
    function_id = sym(prefix, tokens[0].letter);
    argument_id = sym(prefix, tokens[2].letter);
    parser.emplace(std::move(tokens), prefix, 5);
    parser->watch(budget);
    Expr body = LUMARO_TRY(parser->sum());
    out.item = ScalarItem::FunctionDefinition{function_id, argument_id, std::move(body)};
  } else {
    parser.emplace(std::move(tokens), prefix, 0);
    parser->watch(budget);
    Expr first = LUMARO_TRY(parser->sum());
    const Token* next = parser->peek();
    if (next == nullptr || !next->is(K::Relation)) {
      out.item = ScalarItem::Expression{std::move(first)};
    } else {
      std::string joiner;
      std::vector<Related> rs = LUMARO_TRY(relations(*parser, std::move(first), joiner));
      if (joiner.empty()) {
        Related& r = rs.front();
        out.item = ScalarItem::Relation{std::move(r.operator_), std::move(r.left), std::move(r.right)};
      } else {
        out.item = ScalarItem::Joined{std::move(joiner), std::move(rs)};
      }
    }
  }
  if (parser->peek() != nullptr)
    return refuse("interpretation_needed", "Separate the statements or clarify this reading.");

  std::set<std::string> ids;
  for (const Expr& e : out.item.expressions()) e.symbols(ids);
  // The body of f(x) = 3 mentions neither f nor x, so both are added here; the set merges an x
  // that the body does mention.
  if (definition) {
    ids.insert(function_id);
    ids.insert(argument_id);
  }
  if (ids.size() > kMaxSymbols) return refuse("syntax_limit", "This item exceeds 16 symbols.");
  out.symbols.reserve(ids.size());
  for (const std::string& id : ids) {
    std::string role = "scalar";
    if (definition && id == function_id) role = "function";
    else if (definition && id == argument_id) role = "boundArgument";
    out.symbols.push_back(Symbol{id, name(id), std::move(role)});
  }
  out.conditions = parser->take_conditions();
  return out;
}

std::unexpected<MathError> not_a_value() {
  return refuse("interpretation_needed", "Write ≈ after a value: x = 900/19 ≈ 47,368.");
}

// Checks the number written after one ≈ against the value the line is worth.
core::Result<void> check_approximation(std::string_view written, const Interpretation& reading,
                                       std::optional<std::optional<double>>& value) {
  std::string number(trim(written));
  // A comma is a decimal sign here, not a thousands separator: 47,368 becomes 47.368. The form {,}
  // goes first, or its braces would stay behind and the number would not parse.
  core::replace_all(number, "{,}", ".");
  core::replace_all(number, ",", ".");
  std::string_view digits = number;
  // from_chars takes a leading minus but no plus, so one plus is skipped; the last part of the
  // test below keeps +-5 from passing as -5.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double w = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), w);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
      (!number.empty() && number.front() == '+' && digits.front() == '-'))
    return refuse("interpretation_needed", "Write a number after ≈: 935/7 ≈ 133,6.");

  const Expr* approximated = nullptr;
  if (const auto* e = std::get_if<ScalarItem::Expression>(&reading.item)) approximated = &e->value;
  if (const auto* r = std::get_if<ScalarItem::Relation>(&reading.item); r != nullptr && r->operator_ == "eq")
    approximated = &r->right;
  if (approximated == nullptr) return not_a_value();
  // The outer optional says whether the value has been worked out, the inner one whether a real
  // value was found. The caller passes the same object for each number of a ≈ b ≈ c, so a is
  // evaluated once, under a fresh budget.
  if (!value) {
    algebra::Budget budget = algebra::Budget::default_();
    value = algebra::lines::real_of(*approximated, budget);
  }
  if (!*value) return not_a_value();

  const std::size_t point = number.find('.');
  const double places = point == std::string::npos ? 0.0 : static_cast<double>(number.size() - point - 1);
  // Half a unit in the last place written: 900/19 is 47.3684…, so 47,37 is off by 0.0016 against
  // 0.005 and passes, while 47,36 is off by 0.0084 and fails. The slight widening absorbs
  // floating-point error at exact halves, so 1/8 may be written 0,12 or 0,13.
  const double tolerance = 0.5 * std::pow(10.0, -places) * 1.000000001 + 1e-12;
  // Negated rather than written with >, so that a NaN, for which the comparison is false, is
  // refused too.
  if (!(std::fabs(**value - w) <= tolerance))
    return refuse("rounding_wrong", "The number after ≈ is not the value before it rounded to the places written.");
  return {};
}

}  // namespace

core::Result<Interpretation> interpret(std::string_view line, std::string_view prefix, algebra::Budget* budget) {
  std::string raw(line);
  core::replace_all(raw, "\\approx", kApprox);
  // "a ≈ b ≈ c" reads a, then checks b and then c against a's value: each ≈
  // verifies the number after it against the line before it, whose reading is
  // that of the text before the first ≈.
  std::vector<std::string_view> parts;
  std::string_view rest = raw;
  for (std::size_t at = rest.find(kApprox); at != std::string_view::npos; at = rest.find(kApprox)) {
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kApprox.size());
  }
  // Pushed even when no ≈ was found, so parts.front() exists; after a closing ≈ this part is empty
  // and is refused as no number. The parts are views into raw, which must not change from here on.
  parts.push_back(rest);
  Interpretation reading = LUMARO_TRY(read_line(parts.front(), prefix, budget));
  std::optional<std::optional<double>> value;
  for (std::size_t i = 1; i < parts.size(); ++i) LUMARO_CHECK(check_approximation(parts[i], reading, value));
  return reading;
}

}  // namespace lumaro::scalar
