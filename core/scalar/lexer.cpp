/*
 * Turns one line of mathematical text into the list of tokens a parser reads. The line is decoded
 * to characters, checked for length and normalised, then scanned once from left to right. At an
 * ASCII letter the scanner first tries a whole word and falls back to a single character if none
 * fits; the first refusal ends the scan and becomes the result. The scanner also tracks bracket
 * depth and which brackets hold argument lists, since that decides whether a comma is a separator.
 * Two helpers stand outside the scan: one recognises the words that mean "of", the other prints a
 * token.
 */
#include "core/scalar/lexer.hpp"

#include <charconv>

#include "core/notation/notation.hpp"
#include "core/scalar/budget.hpp"
#include "core/scalar/normalise.hpp"
#include "core/scalar/text.hpp"

namespace lumaro::scalar {
namespace {

using K = Token::Kind;

// Counted in decoded characters, not bytes, and before normalising: 1,024 pass and 1,025 are
// refused.
constexpr std::size_t kMaxCharacters = 1024;

// Returns a bare std::unexpected, which converts to a Result of whatever value type the caller
// returns.
std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(err(code, message));
}
std::unexpected<MathError> unreadable() {
  return refuse("interpretation_needed", "This notation is preserved for correction or discussion.");
}
std::unexpected<MathError> bad_log_base() {
  return refuse("interpretation_needed", "Write a logarithm's base as a number or a letter: \\log_{2}.");
}

bool is_greek_letter(char32_t c) {
  switch (c) {
    case U'α': case U'β': case U'γ': case U'θ': case U'λ': case U'μ': case U'φ': case U'ω': return true;
    default: return false;
  }
}

// A spelling, the token kind it produces and the one name it is reduced to, so that "tan" and "tg"
// reach the parser as the same token.
struct Word {
  std::u32string_view word;
  K kind;
  std::string_view name;
};

constexpr Word kWords[] = {
    {U"tg", K::Trig, "tg"},           {U"tan", K::Trig, "tg"},           {U"sen", K::Trig, "sen"},
    {U"sin", K::Trig, "sen"},         {U"cos", K::Trig, "cos"},          {U"ln", K::Function, "ln"},
    {U"cot", K::Function, "cotg"},    {U"cotg", K::Function, "cotg"},    {U"cotan", K::Function, "cotg"},
    {U"sec", K::Function, "sec"},     {U"csc", K::Function, "cosec"},    {U"cosec", K::Function, "cosec"},
    {U"cossec", K::Function, "cosec"}, {U"exp", K::Function, "exp"},     {U"arcsen", K::Function, "arcsen"},
    {U"arcsin", K::Function, "arcsen"}, {U"arccos", K::Function, "arccos"}, {U"arctg", K::Function, "arctg"},
    {U"arctan", K::Function, "arctg"},
};

// Holds a view of the characters, so the string behind it must live until run() returns. Each
// reading method starts at i_, appends to out_ and moves i_ past what it consumed.
class Scanner {
 public:
  explicit Scanner(std::u32string_view chars) : c_(chars) {}

  core::Result<std::vector<Token>> run() {
    // Every pass moves i_ forward or returns an error, which is what ends the loop. White space
    // leaves no token, so "2 3" gives two Number tokens side by side.
    while (i_ < c_.size()) {
      const char32_t c = c_[i_];
      if (text::is_white_space(c)) {
        ++i_;
        continue;
      }
      if (text::is_ascii_letter(c)) {
        auto word = read_word();
        if (!word) return std::unexpected(std::move(word).error());
        if (*word) continue;
      }
      auto ch = read_character();
      if (!ch) return std::unexpected(std::move(ch).error());
    }
    return std::move(out_);
  }

 private:
  std::u32string_view c_;
  std::size_t i_ = 0;
  std::vector<Token> out_;
  // The number of brackets open at i_.
  std::size_t depth_ = 0;
  // The depths of the open argument lists, innermost last. A comma separates arguments only while
  // the last entry equals depth_.
  std::vector<std::size_t> calls_;

  // Gives 0 past the end, which equals none of the characters tested for, so look-ahead needs no
  // bounds check.
  char32_t at(std::size_t j) const { return j < c_.size() ? c_[j] : 0; }

  // The position of the next character that is not white space, from j.
  std::size_t next_visible(std::size_t j) const {
    while (j < c_.size() && text::is_white_space(c_[j])) ++j;
    return j;
  }

  void emit(K kind) { out_.push_back(Token::of(kind)); }
  // The token keeps only a view of the name; the callers pass literals or names from the word
  // table, which outlive it.
  void emit_named(K kind, std::string_view name) { out_.push_back(Token{.kind = kind, .name = name}); }

  // Emits the bracket itself, so the caller must move i_ past the one in the text. The depth is
  // raised before it is stored, because it is the depth inside the list that a comma is compared
  // with.
  void open_call() {
    emit(K::Open);
    ++depth_;
    calls_.push_back(depth_);
  }

  // Words read as one unit. Answers whether one was read.
  core::Result<bool> read_word() {
    // Takes the whole run of letters and compares it entire: "xcos" matches nothing, so "x" is
    // read as a letter and the next pass finds "cos".
    std::size_t end = i_;
    while (end < c_.size() && text::is_ascii_letter(c_[end])) ++end;
    const std::u32string_view word = c_.substr(i_, end - i_);
    for (const Word& w : kWords) {
      if (w.word == word) {
        emit_named(w.kind, w.name);
        i_ = end;
        return true;
      }
    }
    if (word == U"log") {
      i_ = end;
      // The underscore must follow directly. "log_28" becomes logb, Open, Number(2), Close,
      // Number(8): without brackets the base is a single character.
      if (at(i_) != U'_') {
        emit_named(K::Function, "log");
        return true;
      }
      emit_named(K::Function, "logb");
      auto base = read_log_base();
      if (!base) return std::unexpected(std::move(base).error());
      return true;
    }
    const std::size_t after = next_visible(end);
    // These names count as functions only before a bracket; otherwise their letters are read one
    // by one.
    if (at(after) == U'(') {
      const auto kind = notation::Notation::function_named(text::encode(word));
      if ((kind == notation::FunctionKind::Lcm || kind == notation::FunctionKind::Gcd) && at(after) == U'(') {
        out_.push_back(Token{.kind = K::Common, .greatest = kind == notation::FunctionKind::Gcd});
        open_call();
        i_ = after + 1;
        return true;
      }
    }
    // Selections also accept a brace as the opening bracket. It opens an argument list, so the
    // comma between the two arguments becomes a Separator.
    if ((word == U"arr" || word == U"comb" || word == U"arrrep") && (at(after) == U'(' || at(after) == U'{')) {
      emit_named(K::Count, word == U"arr" ? "arr" : word == U"comb" ? "comb" : "arr_rep");
      open_call();
      i_ = after + 1;
      return true;
    }
    // Only a base directly under a power is the constant here: "e^2" gives Constant(e), while the
    // "e" in "e+1" stays a letter. The caret is left for the next pass.
    if (word == U"e" && at(after) == U'^') {
      emit_named(K::Constant, "e");
      i_ = end;
      return true;
    }
    // Nothing has been emitted or consumed on this path, so the caller can read the same position
    // again as a single character.
    return false;
  }

  core::Result<void> read_log_base() {
    // At the "_".
    if (i_ + 1 >= c_.size()) {
      ++i_;
      return {};
    }
    const char32_t first = c_[i_ + 1];
    if (first == U'{' || first == U'(') {
      const char32_t closer = first == U'{' ? U'}' : U')';
      // This Open and its Close leave depth_ alone, because both are emitted here and no comma is
      // accepted between them. A base without its closer runs to the end of the line and still
      // gets its Close, so the pair stays balanced.
      emit(K::Open);
      std::size_t j = i_ + 2;
      while (j < c_.size() && c_[j] != closer) {
        const char32_t c = c_[j];
        if (text::is_ascii_digit(c) || c == U'.') {
          const std::size_t start = j;
          while (j < c_.size() && (text::is_ascii_digit(c_[j]) || c_[j] == U'.')) ++j;
          out_.push_back(Token{.kind = K::Number, .text = text::encode(c_.substr(start, j - start))});
          // j already stands behind the number, so the step at the end of the loop must be
          // skipped.
          continue;
        }
        if (text::is_ascii_letter(c)) {
          out_.push_back(Token{.kind = K::Letter, .letter = c});
        } else if (c == U'ℯ') {
          emit_named(K::Constant, "e");
        } else if (!text::is_white_space(c)) {
          return bad_log_base();
        }
        ++j;
      }
      emit(K::Close);
      i_ = j < c_.size() ? j + 1 : j;
      return {};
    }
    emit(K::Open);
    if (text::is_ascii_digit(first) || first == U'.') {
      out_.push_back(Token{.kind = K::Number, .text = std::string(1, static_cast<char>(first))});
    } else if (text::is_ascii_letter(first)) {
      out_.push_back(Token{.kind = K::Letter, .letter = first});
    } else if (first == U'ℯ') {
      emit_named(K::Constant, "e");
    } else {
      return bad_log_base();
    }
    emit(K::Close);
    i_ += 2;
    return {};
  }

  // The order of the tests matters: marks that need look-ahead or the previous token are tried
  // first, and what is left goes to single().
  core::Result<void> read_character() {
    const char32_t c = c_[i_];
    if (c == U'ⅅ') {
      // The bracket is not consumed, so the next pass counts it in depth_ like any other.
      if (at(i_ + 1) == U'(') {
        emit(K::Differential);
        ++i_;
        return {};
      }
      if (text::is_ascii_letter(at(i_ + 1))) {
        out_.push_back(Token{.kind = K::Differential, .letter = c_[i_ + 1]});
        i_ += 2;
        return {};
      }
      return refuse("interpretation_needed", "Write a differential as dx or d(…).");
    }
    if (c == U'\'') {
      // The previous token decides what the mark means. After a letter or a closing bracket it is
      // a prime, so "f''" gives Prime(2); elsewhere it is an angle mark, so "30'" gives Minutes
      // and "30''" Seconds.
      if (!out_.empty() && (out_.back().is(K::Letter) || out_.back().is(K::Close))) {
        std::size_t j = i_;
        while (j < c_.size() && c_[j] == U'\'') ++j;
        // The count is one byte wide; a longer run is no derivative the
        // parser could take, and must not wrap around to a small order.
        if (j - i_ > 255) return refuse("derivative_unavailable", "Lumaro takes derivatives up to the third.");
        out_.push_back(Token{.kind = K::Prime, .count = static_cast<std::uint8_t>(j - i_)});
        i_ = j;
        return {};
      }
      if (at(i_ + 1) == U'\'') {
        emit(K::Seconds);
        i_ += 2;
      } else {
        emit(K::Minutes);
        ++i_;
      }
      return {};
    }
    if (c == U'ⅆ') {
      // The mark stands for three characters: itself, the order digit and the
      // letter. Anything else between it and its letter would be dropped
      // unread, so it is refused.
      const char32_t middle = at(i_ + 1);
      if (!text::is_ascii_digit(middle) || !text::is_ascii_letter(at(i_ + 2)))
        return refuse("interpretation_needed", "Write the letter a derivative is taken by: d/dx.");
      // One digit, so the order is 0 to 9: "ⅆ2x" gives Derivative(2,x).
      const auto order = static_cast<std::uint8_t>(middle - U'0');
      out_.push_back(Token{.kind = K::Derivative, .letter = c_[i_ + 2], .count = order});
      i_ += 3;
      return {};
    }
    if (c == U'√' && at(i_ + 1) == U'[') {
      std::size_t j = i_ + 2;
      while (j < c_.size() && text::is_ascii_digit(c_[j])) ++j;
      // Without "]" right after the digits this branch does nothing, and the root sign is read
      // alone further down.
      if (j < c_.size() && c_[j] == U']') {
        const std::string digits = text::encode(c_.substr(i_ + 2, j - i_ - 2));
        std::uint32_t index = 0;
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        // An empty index and one too large for 32 bits are refused along with 0, 1 and 65 upwards.
        if (digits.empty() || ec != std::errc() || index < 2 || index > 64)
          return refuse("interpretation_needed", "A root's index is a whole number from 2 to 64.");
        // Index 2 gives the same token as a plain root sign, so a square root has one form for the
        // parser.
        if (index == 2) emit(K::Sqrt);
        else out_.push_back(Token{.kind = K::Root, .index = index});
        i_ = j + 1;
        return {};
      }
    }
    if (text::is_ascii_digit(c) || c == U'.') {
      std::size_t j = i_;
      while (j < c_.size() && (text::is_ascii_digit(c_[j]) || c_[j] == U'.')) ++j;
      // The run is kept as written and not converted; "1.2.3" is one Number token.
      out_.push_back(Token{.kind = K::Number, .text = text::encode(c_.substr(i_, j - i_))});
      i_ = j;
      return {};
    }
    if (c == U'%') {
      emit(K::Percent);
      ++i_;
      return {};
    }
    if (c == U'(' || c == U'{') {
      // Parentheses and braces give the same tokens and share one depth, so the parser cannot tell
      // them apart.
      ++depth_;
      emit(K::Open);
      ++i_;
      return {};
    }
    if (c == U')' || c == U'}') {
      // The test must come before the depth drops. In "mmc(4,6)" the list was stored at depth 1;
      // compared with 0 it would stay in calls_, and commas in a later plain bracket would become
      // separators.
      if (!calls_.empty() && calls_.back() == depth_) calls_.pop_back();
      // A closer with nothing open leaves the unsigned depth at 0 instead of wrapping; its Close
      // token is still emitted.
      if (depth_ > 0) --depth_;
      emit(K::Close);
      ++i_;
      return {};
    }
    // A comma anywhere else falls through to single() and is refused, as in "mmc(2,(3,4))", where
    // the inner bracket is at depth 2 and the list at depth 1.
    if (c == U',' && !calls_.empty() && calls_.back() == depth_) {
      emit(K::Separator);
      ++i_;
      return {};
    }
    // Reached when read_word did not take the word. The middle letter decides: "mdc(" is the
    // greatest, "mmc(" is not.
    if (c == U'm' && (at(i_ + 1) == U'm' || at(i_ + 1) == U'd') && at(i_ + 2) == U'c') {
      const std::size_t after = next_visible(i_ + 3);
      if (at(after) == U'(') {
        out_.push_back(Token{.kind = K::Common, .greatest = at(i_ + 1) == U'd'});
        open_call();
        i_ = after + 1;
        return {};
      }
    }
    // Right after a percent sign the word for "of" means multiplication, so 20% of 50 gives
    // Number(20), Percent, Times, Number(50). This must precede single(), which would read the
    // word's first letter as a symbol.
    if (!out_.empty() && out_.back().is(K::Percent)) {
      if (auto length = of_word_at(c_, i_)) {
        emit(K::Times);
        i_ += *length;
        return {};
      }
    }
    if (c == U'\\') {
      if (c_.substr(i_).starts_with(U"\\frac")) {
        emit(K::Fraction);
        // Skips only the five characters of the command; its braces are read as ordinary brackets.
        i_ += 5;
        return {};
      }
      return refuse("interpretation_needed", "This notation needs an explicit reading. Keep it as text or correct it.");
    }
    return single(c);
  }

  core::Result<void> single(char32_t c) {
    std::size_t length = 1;
    switch (c) {
      case U'+': emit(K::Plus); break;
      case U'-': emit(K::Minus); break;
      case U'*': case U'·': case U'×': emit(K::Times); break;
      case U'÷': emit(K::Divide); break;
      case U':': {
        // A colon divides only if some earlier token is not a letter: "6:2" is a quotient, while
        // "a:b" or a colon at the start of the line is refused.
        bool after_non_letter = false;
        for (const Token& t : out_) after_non_letter = after_non_letter || !t.is(K::Letter);
        if (!after_non_letter) return unreadable();
        emit(K::Divide);
        break;
      }
      case U'/': emit(K::Slash); break;
      case U'^': emit(K::Caret); break;
      case U'!': emit(K::Factorial); break;
      case U'|': emit(K::Bar); break;
      case U'°': emit(K::Degree); break;
      case U'…': emit(K::Ellipsis); break;
      case U'∧': emit(K::And); break;
      case U'∨': emit(K::Or); break;
      case U'√': emit(K::Sqrt); break;
      case U'π': emit_named(K::Constant, "pi"); break;
      case U'ℯ': emit_named(K::Constant, "e"); break;
      case U'=': relation("eq"); break;
      case U'≠': relation("ne"); break;
      case U'≤': relation("le"); break;
      case U'≥': relation("ge"); break;
      case U'<':
        // The two-character spelling is tested first, so "<=" is one relation and not "<" followed
        // by "=".
        if (at(i_ + 1) == U'=') relation("le"), length = 2;
        else relation("lt");
        break;
      case U'>':
        if (at(i_ + 1) == U'=') relation("ge"), length = 2;
        else relation("gt");
        break;
      default:
        if (text::is_ascii_letter(c) || is_greek_letter(c)) {
          out_.push_back(Token{.kind = K::Letter, .letter = c});
          break;
        }
        return unreadable();
    }
    i_ += length;
    return {};
  }

  void relation(std::string_view op) { out_.push_back(Token{.kind = K::Relation, .text = std::string(op)}); }
};

}  // namespace

// Answers the length in characters, so the scanner can add it to its position. A position past the
// end is capped, since substr would throw there.
std::optional<std::size_t> of_word_at(std::u32string_view chars, std::size_t position) {
  for (const std::string& word : notation::OF_WORDS()) {
    const std::u32string w = text::decode(word);
    if (!chars.substr(std::min(position, chars.size())).starts_with(w)) continue;
    const std::size_t after = position + w.size();
    // The word must end here: a letter right after it means it is only the start of a longer word,
    // and the next candidate is tried.
    if (after < chars.size() && text::is_alphabetic(chars[after])) continue;
    return w.size();
  }
  return std::nullopt;
}

core::Result<std::vector<Token>> lex(std::string_view line) {
  std::u32string chars = text::decode(line);
  // Checked before normalising, so that step never works on an overlong line.
  if (chars.size() > kMaxCharacters)
    return refuse("syntax_limit", "Keep each mathematical item within 1,024 characters.");
  // Kept in a named local because the scanner only views it; the tokens own the text of their
  // numbers and relations.
  const std::u32string normal = normalised_chars(std::move(chars));
  return Scanner(normal).run();
}

std::string describe(const Token& t) {
  // Indexed by the numeric value of the kind, so the names must follow the order of Token::Kind; a
  // new kind needs its name at the same place.
  static constexpr std::string_view kNames[] = {
      "Number", "Letter", "Plus", "Minus", "Times", "Divide", "Slash", "Caret", "Open", "Close", "Relation",
      "Fraction", "And", "Or", "Sqrt", "Common", "Separator", "Percent", "Bar", "Trig", "Degree", "Derivative",
      "Prime", "Differential", "Minutes", "Seconds", "Constant", "Function", "Root", "Factorial", "Count",
      "Ellipsis"};
  std::string out(kNames[static_cast<int>(t.kind)]);
  const auto letter = [&] {
    std::string s;
    text::append(s, t.letter);
    return s;
  };
  switch (t.kind) {
    case K::Number: case K::Relation: return out + "(" + t.text + ")";
    case K::Letter: return out + "(" + letter() + ")";
    case K::Trig: case K::Constant: case K::Function: case K::Count: return out + "(" + std::string(t.name) + ")";
    case K::Common: return out + (t.greatest ? "(mdc)" : "(mmc)");
    case K::Prime: return out + "(" + std::to_string(t.count) + ")";
    case K::Root: return out + "(" + std::to_string(t.index) + ")";
    case K::Derivative: return out + "(" + std::to_string(t.count) + "," + letter() + ")";
    // A letter of 0 marks the form written with a bracket, which has no letter to print.
    case K::Differential: return t.letter == 0 ? out : out + "(" + letter() + ")";
    default: return out;
  }
}

}  // namespace lumaro::scalar
