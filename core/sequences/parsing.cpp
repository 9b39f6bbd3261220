// Reading written sequence definitions.
#include "core/sequences/parsing.hpp"

#include <charconv>
#include <limits>
#include <map>
#include <vector>

#include "core/functions/parser.hpp"
#include "core/support/result.hpp"
#include "core/support/text.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::sequences::parsing {

namespace {

using FExpr = functions::expression::Expr;

std::unexpected<MathError> read_fail(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

constexpr std::string_view kNoSubscript = "Use a subscript or brackets for a sequence index.";
constexpr std::string_view kUnavailable = "This sequence profile uses rational arithmetic and integer powers.";

// Explicit ranges, free of the locale and defined for bytes above 127, which occur in multibyte
// text.
bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view s) { return core::trim_white_space(s); }

// The plain character of a subscript character at `at` and its length in
// bytes, or 0 when none stands there.
std::pair<char, std::size_t> subscript_at(std::string_view text, std::size_t at) {
  // Each accepted character is three bytes long, so a shorter remainder can't match and the reads
  // below stay inside the text.
  if (at + 3 > text.size()) return {0, 0};
  // char may be signed, in which case a comparison with 0xE2 would never be true.
  const auto b0 = static_cast<unsigned char>(text[at]);
  const auto b1 = static_cast<unsigned char>(text[at + 1]);
  const auto b2 = static_cast<unsigned char>(text[at + 2]);
  if (b0 == 0xE2 && b1 == 0x82) {
    // The ten digits are consecutive in the last byte, so its distance from 0x80 is the digit:
    // 0x83 gives '3'.
    if (b2 >= 0x80 && b2 <= 0x89) return {static_cast<char>('0' + (b2 - 0x80)), 3};
    if (b2 == 0x8A) return {'+', 3};
    if (b2 == 0x8B) return {'-', 3};
    if (b2 == 0x96) return {'k', 3};
    if (b2 == 0x98) return {'m', 3};
    if (b2 == 0x99) return {'n', 3};
  }
  if (b0 == 0xE1 && b1 == 0xB5 && b2 == 0xA2) return {'i', 3};
  if (b0 == 0xE2 && b1 == 0xB1 && b2 == 0xBC) return {'j', 3};
  return {0, 0};
}

// Accepts one optional sign and then digits only. "-12" gives -12, while "+-3", "1.0", a lone sign
// and an empty text give nothing.
std::optional<std::int64_t> signed_decimal(std::string_view s) {
  if (s.empty()) return std::nullopt;
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (!ascii_digit(c)) return std::nullopt;
  // Read as a magnitude so that the most negative value is in range too.
  std::uint64_t magnitude = 0;
  // from_chars also reports a number too large for 64 unsigned bits, so a long run of digits is
  // refused and doesn't wrap.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  if (negative) {
    // The negative range reaches one further than the positive one, hence the extra one in this
    // bound.
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) return std::nullopt;
    // Subtracted while still unsigned, where wrapping is defined. Converting first would overflow
    // for the most negative value.
    return static_cast<std::int64_t>(0 - magnitude);
  }
  if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

// Whether a term reference may begin at `at`: the name characters just
// before it (letters, digits, "_") are none, or only the digits of a number.
bool starts_token(std::string_view text, std::size_t at) {
  // Walks back over the whole run of name characters. For a sequence a, the "a" in 2a_{n-1}
  // qualifies because only "2" precedes it, but the one in ba_1 doesn't, since it ends another
  // name.
  std::size_t start = at;
  while (start > 0 && (ascii_letter(text[start - 1]) || ascii_digit(text[start - 1]) || text[start - 1] == '_'))
    --start;
  for (std::size_t i = start; i < at; ++i)
    if (!ascii_digit(text[i])) return false;
  return true;
}

// The opening mark must follow the name directly, so a bare name, or one followed by a round
// bracket, isn't a reference.
bool is_reference_at(std::string_view text, std::size_t at, std::string_view name) {
  if (!text.substr(at).starts_with(name) || text.size() <= at + name.size()) return false;
  const char next = text[at + name.size()];
  return next == '_' || next == '[';
}

// Replaces every n by n - b, turning a rule stated for a_{n+b} into one for a_n: a_{n+1} = 2n
// becomes a_n = 2(n-1). The operands are moved out of `e`, which is passed by value for that
// purpose.
Expr move_index(Expr e, std::int64_t b) {
  // The last lambda returns constants, parameters and previous nodes as they are. An earlier term
  // needs no shift, because its offset is a distance from the term being defined and already takes
  // b into account.
  return std::visit(
      // -b in exact arithmetic: b may be the most negative 64-bit value.
      Overloaded{[&](Expr::Index& n) { return plus(Expr(std::move(n)), Expr::constant(Rational::from_integer(b).neg())); },
                 [&](Expr::Add& n) { return plus(move_index(std::move(*n.left), b), move_index(std::move(*n.right), b)); },
                 [&](Expr::Multiply& n) {
                   return times(move_index(std::move(*n.left), b), move_index(std::move(*n.right), b));
                 },
                 [&](Expr::Negate& n) { return Expr::negate(move_index(std::move(*n.value), b)); },
                 [&](Expr::Divide& n) {
                   return Expr::divide(move_index(std::move(*n.left), b), move_index(std::move(*n.right), b));
                 },
                 [&](Expr::IntegerPower& n) {
                   return Expr::power(move_index(std::move(*n.base), b), move_index(std::move(*n.exponent), b));
                 },
                 [&](auto& n) { return Expr(std::move(n)); }},
      static_cast<ExprBase&>(e));
}

}  // namespace

core::Result<std::string> normalise(std::string_view text) {
  // Checked before any copying, on the size of the text as given.
  if (text.size() > kMaxDefinitionBytes) return read_fail("input_limit", "Keep a sequence definition within 8 KiB.");
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    // A run of subscript characters becomes one braced group, so aₙ₋₁ turns into a_{n-1}. Wrapping
    // each character separately would break the index into pieces that `suffix` couldn't read
    // together.
    if (subscript_at(text, i).second != 0) {
      out += "_{";
      while (i < text.size()) {
        auto [plain, size] = subscript_at(text, i);
        if (size == 0) break;
        out += plain;
        i += size;
      }
      out += '}';
      continue;
    }
    out += text[i++];
  }
  // Typographic dashes become the ASCII hyphen, the only minus that signed_decimal and `shift`
  // recognise.
  core::replace_all(out, "\xE2\x88\x92", "-");
  core::replace_all(out, "\xE2\x80\x93", "-");
  for (std::string_view drop : {"\\begin{aligned}", "\\end{aligned}", "\\begin{gathered}", "\\end{gathered}", "\\[", "\\]"})
    core::replace_all(out, drop, "");
  // A LaTeX line break becomes a newline, which parse_definition treats as the end of a statement
  // or of a listed term.
  core::replace_all(out, "\\\\", "\n");
  core::replace_all(out, "&", "");
  core::replace_all(out, "$", "");
  return out;
}

// Reads the index at the start of `text` and returns it with the number of bytes consumed, leading
// space and brackets included. From "_{n-1}+2" it returns "n-1" and 6, so the caller goes on at
// the plus sign.
core::Result<std::pair<std::string, std::size_t>> suffix(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && ascii_space(text[at])) ++at;
  if (at == text.size()) return read_fail("invalid_index", kNoSubscript);
  bool underscore = false;
  if (text[at] == '_') {
    underscore = true;
    ++at;
  }
  if (at < text.size() && (text[at] == '(' || text[at] == '[' || text[at] == '{')) {
    const char open = text[at];
    const char close = open == '(' ? ')' : open == '[' ? ']' : '}';
    std::size_t depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
      // Only brackets of the opening kind are counted, so nested ones of that kind pair up and the
      // others are ordinary text.
      if (text[i] == open) ++depth;
      if (text[i] == close && --depth == 0)
        return std::pair{std::string(text.substr(at + 1, i - at - 1)), i + 1};
    }
    return read_fail("invalid_index", "Close the sequence index.");
  }
  // Without an underscore the index must be bracketed.
  if (!underscore) return read_fail("invalid_index", kNoSubscript);
  // An unbracketed subscript takes letters and digits only: "_n-1" has the index "n", and "-1"
  // stays behind in the formula.
  std::size_t end = at;
  while (end < text.size() && (ascii_letter(text[end]) || ascii_digit(text[end]))) ++end;
  if (end == at) return read_fail("invalid_index", kNoSubscript);
  return std::pair{std::string(text.substr(at, end - at)), end};
}

// Gives k for an index written as n + k: "n" gives 0, "n + 2" gives 2 and "n-1" gives -1. The
// index has to come first, so "2+n" is refused.
core::Result<std::int64_t> shift(std::string_view index_text, std::string_view index) {
  std::string s;
  for (char c : index_text)
    if (c != ' ') s += c;
  if (s == index) return 0;
  if (!std::string_view(s).starts_with(index))
    return read_fail("invalid_index", "Use the declared index plus an integer offset.");
  std::string_view rest = std::string_view(s).substr(index.size());
  // A sign is required after the index name. Otherwise "n2" would pass as n + 2.
  auto offset = rest.empty() || (rest.front() != '+' && rest.front() != '-') ? std::nullopt : signed_decimal(rest);
  if (!offset) return read_fail("invalid_index", "Use a constant integer index offset.");
  return *offset;
}

namespace {

core::Result<Expr> symbol_expr(const std::string& id, std::string_view index) {
  // The index is tested first; any remaining name that isn't a recurrence slot becomes a
  // parameter.
  if (id == index) return Expr::index_named(id);
  if (std::string_view(id).starts_with("PrevTerm")) {
    // Skips the eight characters of "PrevTerm", leaving the offset digits.
    std::string_view rest = std::string_view(id).substr(8);
    if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
    std::uint64_t offset = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), offset);
    // The whole remainder must be a number. The empty test comes first, which keeps front() from
    // being called on nothing.
    if (rest.empty() || ec != std::errc() || end != rest.data() + rest.size() || !ascii_digit(rest.front()))
      return read_fail("invalid_recurrence", "Invalid previous term.");
    return Expr::previous(offset);
  }
  return Expr::parameter(id);
}

// `written`: the text came from a learner's sequence notation, where no
// function is declared, so a name before a bracket, which the function
// parser reads as a call of a declared function, multiplies the bracket:
// n(n+1)/2 is n times (n+1), over 2.
core::Result<Expr> convert(const FExpr& expression, std::string_view index, bool written) {
  using F = FExpr;
  // Function kinds without a lambda of their own reach the catch-all and are refused, so a kind
  // added to that language is rejected here until it is given a meaning.
  return std::visit(
      Overloaded{
          [&](const F::Rational& n) -> core::Result<Expr> { return Expr::constant(n.value); },
          [&](const F::Symbol& n) -> core::Result<Expr> { return symbol_expr(n.id, index); },
          [&](const F::FunctionCall& n) -> core::Result<Expr> {
            if (!written) return read_fail("sequence_expression_unavailable", kUnavailable);
            // The called name goes through the same lookup as any symbol, so it may turn out to be
            // the index, a parameter or a recurrence slot.
            Expr name = LUMARO_TRY(symbol_expr(n.function, index));
            return times(std::move(name), LUMARO_TRY(convert(*n.argument, index, written)));
          },
          [&](const F::Negate& n) -> core::Result<Expr> {
            return Expr::negate(LUMARO_TRY(convert(*n.value, index, written)));
          },
          [&](const F::Add& n) -> core::Result<Expr> {
            Expr left = LUMARO_TRY(convert(*n.left, index, written));
            return plus(std::move(left), LUMARO_TRY(convert(*n.right, index, written)));
          },
          [&](const F::Multiply& n) -> core::Result<Expr> {
            Expr left = LUMARO_TRY(convert(*n.left, index, written));
            return times(std::move(left), LUMARO_TRY(convert(*n.right, index, written)));
          },
          [&](const F::Divide& n) -> core::Result<Expr> {
            Expr left = LUMARO_TRY(convert(*n.left, index, written));
            return Expr::divide(std::move(left), LUMARO_TRY(convert(*n.right, index, written)));
          },
          [&](const F::IntegerPower& n) -> core::Result<Expr> {
            // The function language stores this exponent as a plain integer, while a sequence
            // power needs an expression, so it is wrapped in a constant node.
            return Expr::power(LUMARO_TRY(convert(*n.base, index, written)), Expr::integer(n.exponent));
          },
          [&](const F::PositiveRealPower& n) -> core::Result<Expr> {
            // This is the form that carries powers such as 2^n. Despite its name nothing about
            // sign is checked here; whether the exponent is whole is decided once it has a value.
            Expr base = LUMARO_TRY(convert(*n.base, index, written));
            return Expr::power(std::move(base), LUMARO_TRY(convert(*n.exponent, index, written)));
          },
          [&](const auto&) -> core::Result<Expr> { return read_fail("sequence_expression_unavailable", kUnavailable); }},
      static_cast<const functions::expression::ExprBase&>(expression));
}

}  // namespace

// Converts an expression that didn't come from written sequence notation, so a function call is
// refused and not read as a product.
core::Result<Expr> function_expr(const FExpr& expression, std::string_view index) {
  return convert(expression, index, false);
}

core::Result<Expr> from_function(const FExpr& expression, std::string_view index) {
  return function_expr(expression, index);
}

// Earlier terms are rewritten as plain names, the function parser reads the result, and `convert`
// turns those names back into Previous nodes. `b` is the shift on the left of the rule: 1 for
// a_{n+1} = ..., 0 for a plain formula.
core::Result<Expr> parse_expression(std::string_view text, std::string_view index, std::string_view name,
                                    std::int64_t b) {
  // Looked for before the rewriting below puts such names into the text itself.
  if (text.find("PrevTerm") != std::string_view::npos)
    return read_fail("invalid_parameter", "PrevTerm is reserved for recurrence slots.");
  const std::string plain = LUMARO_TRY(normalise(text));
  std::string rewritten;
  rewritten.reserve(plain.size());
  for (std::size_t i = 0; i < plain.size();) {
    // An empty name switches references off. The token test keeps the tail of a longer name from
    // being taken for the sequence.
    if (!name.empty() && starts_token(plain, i) && is_reference_at(plain, i, name)) {
      auto [index_text, used] = LUMARO_TRY(suffix(std::string_view(plain).substr(i + name.size())));
      const std::int64_t k = LUMARO_TRY(shift(index_text, index));
      // The distance from the defined term to the referenced one. In a_{n+1} = a_n + a_{n-1}, b is
      // 1 and k is 0 and then -1, giving distances 1 and 2. Both values can span 64 bits, so the
      // difference is taken in 128.
      const __int128 d = static_cast<__int128>(b) - k;
      if (d < 1 || d > 8)
        return read_fail("invalid_recurrence",
                         "Reference one of the previous eight terms, with no self or future reference.");
      rewritten += "PrevTerm" + std::to_string(static_cast<int>(d));
      // Jumps past the name and its index; the replacement isn't scanned again.
      i += name.size() + used;
      continue;
    }
    rewritten += plain[i++];
  }
  const FExpr parsed = LUMARO_TRY(functions::parser::parse(rewritten));
  Expr out = LUMARO_TRY(convert(parsed, index, true));
  // Done after the conversion, when the bare index can be told from the references. With b = 1,
  // a_n + n becomes the previous term plus n - 1.
  if (b != 0) out = move_index(std::move(out), b);
  return out;
}

// Statements are sorted by their left side: a numbered term is an initial value, a term at the
// index is the rule, and any other valid name is a parameter. They are assembled into a
// Specification, which is validated before it is returned.
core::Result<ParsedDefinition> parse_definition(std::string_view text, std::string_view name, std::string_view index,
                                                std::int64_t first, std::optional<std::int64_t> last,
                                                std::string_view kind) {
  if (!identifier(name) || !identifier(index))
    return read_fail("invalid_sequence", "Choose valid sequence and index names.");
  const std::string plain = LUMARO_TRY(normalise(text));

  Specification spec;
  spec.name = std::string(name);
  spec.index = std::string(index);
  spec.first = first;

  // Supplied terms need no statements or parameters. The `last` argument isn't used for them: the
  // end follows from the count, so first = 1 with three values ends at 3.
  if (kind == "terms") {
    if (plain.find("...") != std::string::npos || plain.find("\xE2\x80\xA6") != std::string::npos)
      return read_fail("interpretation_needed",
                       "Choose a rule for the ellipsis, or retain only the supplied finite terms.");
    std::string_view body = trimmed(plain);
    while (!body.empty() && body.front() == '[') body.remove_prefix(1);
    while (!body.empty() && body.back() == ']') body.remove_suffix(1);
    std::vector<Expr> values;
    if (!body.empty()) {
      std::size_t start = 0;
      // Runs one step past the end, so that the final piece is handled by the same code as those
      // before it.
      for (std::size_t i = 0; i <= body.size(); ++i) {
        if (i < body.size() && body[i] != ',' && body[i] != '\n' && body[i] != ';') continue;
        values.push_back(LUMARO_TRY(parse_expression(trimmed(body.substr(start, i - start)), index, name)));
        start = i + 1;
      }
    }
    // A first index out of range is refused by validation below; the ending
    // index is only computed for one that can hold it.
    spec.last = first >= 0 && first <= kMaxFirstIndex ? first + static_cast<std::int64_t>(values.size()) - 1 : first;
    spec.definition = definition::Terms{std::move(values)};
    LUMARO_CHECK(spec.validate());
    return ParsedDefinition{spec, spec.notation(), {}};
  }

  Values parameters;
  // Ordered by position, so the check for consecutive terms below works in whatever order the
  // equations were written.
  std::map<std::int64_t, Expr> initial;
  std::optional<Expr> rule;
  auto budget = algebra::Budget::default_();
  // One budget covers the evaluation of all the parameter values together.
  Work work(budget);
  // The pieces are views into `plain`, which must stay alive and unchanged while they are read.
  std::vector<std::string_view> statements;
  {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= plain.size(); ++i) {
      if (i < plain.size() && plain[i] != '\n' && plain[i] != ';') continue;
      std::string_view piece = trimmed(std::string_view(plain).substr(start, i - start));
      // Blank lines and a trailing semicolon leave empty pieces, which are dropped.
      if (!piece.empty()) statements.push_back(piece);
      start = i + 1;
    }
  }
  for (std::string_view statement : statements) {
    const std::size_t equals = statement.find('=');
    if (equals == std::string_view::npos) {
      // An explicit definition may be given as the bare formula, without "a_n =". This holds for
      // one rule only; a second bare statement is refused.
      if (kind == "explicit" && !rule) {
        rule = LUMARO_TRY(parse_expression(statement, index, name));
        continue;
      }
      return read_fail("interpretation_needed", "Write each initial value and recurrence as an equation.");
    }
    const std::string_view left = trimmed(statement.substr(0, equals));
    const std::string_view right = statement.substr(equals + 1);
    if (is_reference_at(left, 0, name)) {
      auto [index_text, used] = LUMARO_TRY(suffix(left.substr(name.size())));
      // Text between the index and the equals sign, as in a_n + 1 = ..., would otherwise be lost
      // unnoticed.
      if (!trimmed(left.substr(name.size() + used)).empty())
        return read_fail("invalid_index", "Remove trailing notation after the term index.");
      const std::string_view at = trimmed(index_text);
      // A plain number is the position of an initial term, as in a_1 = 3. Anything else has to be
      // the index with an optional offset, as in a_{n+1}.
      if (auto position = signed_decimal(at)) {
        Expr value = LUMARO_TRY(parse_expression(right, index, name));
        // emplace doesn't replace an existing entry, so a repeated position is refused even when
        // both values agree.
        if (!initial.emplace(*position, std::move(value)).second)
          return read_fail("invalid_recurrence", "Each initial index needs one value.");
        continue;
      }
      const std::int64_t b = LUMARO_TRY(shift(index_text, index));
      if (rule) return read_fail("interpretation_needed", "Group one term rule with its initial values.");
      rule = LUMARO_TRY(parse_expression(right, index, name, b));
      continue;
    }
    // The index and the sequence's own name can't be given values as parameters.
    if (!identifier(left) || left == index || left == name)
      return read_fail("interpretation_needed", "Identify the sequence rule, initial terms and parameter values.");
    Expr expression = LUMARO_TRY(parse_expression(right, index, name));
    static const std::vector<Rational> kNoEarlier;
    // Evaluated at once with the parameters known so far, so order matters: in "c = 2; d = c + 1"
    // the second statement can use the first, but not the other way round.
    Rational value = LUMARO_TRY(eval(expression, 0, parameters, kNoEarlier, work));
    if (!parameters.emplace(std::string(left), std::move(value)).second)
      return read_fail("invalid_parameter", "Give each parameter one value.");
  }

  if (!rule) return read_fail("interpretation_needed", "Supply the sequence's term rule.");
  if (kind == "explicit") {
    if (!initial.empty())
      return read_fail("interpretation_needed", "Initial equations belong to a recurrence; select that definition form.");
    spec.definition = definition::Explicit{std::move(*rule)};
  } else if (kind == "recurrence") {
    std::vector<Expr> seeds;
    // Held in 128 bits so that stepping past the largest 64-bit position can't overflow.
    __int128 expected = first;
    for (auto& [position, value] : initial) {
      // With first = 0, positions 0 and 1 pass, while 0 and 2 stop at the gap. A lowest position
      // other than `first` fails on the first round.
      if (position != expected)
        return read_fail("invalid_recurrence", "Initial terms must be consecutive from the declared first index.");
      seeds.push_back(std::move(value));
      ++expected;
    }
    spec.definition = definition::Recurrence{std::move(seeds), std::move(*rule)};
  } else {
    return read_fail("interpretation_needed", "Choose supplied terms, an explicit formula or a recurrence.");
  }
  spec.last = last;
  LUMARO_CHECK(spec.validate());
  // Only values that nothing uses are refused here, which catches a misspelt name. A parameter
  // used without a value isn't reported by this loop.
  const std::set<std::string> used = spec.parameters();
  for (const auto& [parameter, value] : parameters)
    if (!used.contains(parameter))
      return read_fail("invalid_parameter", "A supplied parameter is not used by this definition.");
  // Taken before `spec` is moved into the result below.
  std::string notation = spec.notation();
  return ParsedDefinition{std::move(spec), std::move(notation), std::move(parameters)};
}

}  // namespace lumaro::sequences::parsing
