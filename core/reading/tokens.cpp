/*
 * Cuts LaTeX into numbered tokens and tells what kind of statement a text makes. Tokens::cut walks
 * the matches of CUT from left to right: the text between two matches goes through between_cuts
 * and becomes mathematics, while each match becomes an arrow, a gap or a box by its first bytes
 * and its length. The tests at the end spell their text first, then count signs in it or hold it
 * against a whole pattern. Each pattern is a static of its function, built at the first call and
 * shared by later ones.
 */
#include "core/reading/tokens.hpp"

#include <string>

#include "core/reading/characters.hpp"
#include "core/reading/keyboard.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/spelling.hpp"
#include "core/support/text.hpp"

namespace lumaro::marking::choice {
namespace {

// Spaces as the recognisers leave them: white space and the information
// separators.
#define LUMARO_GAPS "[" LUMARO_SPACE_CLASS "\\x1C-\\x1F]*"

using spelling::spell;
using spelling::strip;

bool trimmed_mark(char c) { return c == '.' || c == ',' || c == ';'; }

// The mathematics between two cuts: alignment marks become spaces, empty
// sizing commands go, and punctuation at either end is trimmed. The
// keyboard's signs are read first, while the spaces still tell them apart:
// the statements are cut at each "=", which "!=" holds.
std::string between_cuts(std::string_view piece) {
  std::string text = keyboard::signs_read(piece, keyboard::Doubtful::AsWritten);
  for (char& c : text)
    if (c == '&') c = ' ';
  // These go before the trimming below, which would take the dot of a closing "\right." and leave
  // a bare "\right" behind.
  core::replace_all(text, "\\left.", "");
  core::replace_all(text, "\\right.", "");
  std::string_view kept = strip(text);
  while (!kept.empty() && trimmed_mark(kept.front())) kept.remove_prefix(1);
  while (!kept.empty() && trimmed_mark(kept.back())) kept.remove_suffix(1);
  // Trimming can bare new spaces: ", x=2 ." is " x=2 " by now and comes out as "x=2".
  return std::string(strip(kept));
}

enum class CutKind { Arrow, Gap, Box };

// What a cut is, told by its bytes (the pattern matched only these shapes).
CutKind kind_of_cut(std::string_view cut) {
  // Only "\iff" is this short, at four bytes; "\quad" has five and the smallest box, "\text{}",
  // seven.
  if (cut.size() < 5) return CutKind::Arrow;
  if (cut.starts_with("\\quad")) return CutKind::Gap;
  if (cut.size() == 5) return cut.starts_with("\\text") ? CutKind::Box : CutKind::Arrow;
  if (cut.starts_with("\\qquad")) return CutKind::Gap;
  if (cut.starts_with("\\text")) return CutKind::Box;
  if (cut.size() >= 13 && cut.starts_with("\\operatorname")) return CutKind::Box;
  if (cut.size() >= 7 && cut.starts_with("\\mathrm")) return CutKind::Box;
  return CutKind::Arrow;
}

bool holds_a_letter_or_number(std::string_view text) { return LETTER_OR_NUMBER().found(text); }

// Counts without overlap, since the search goes on after the whole part. The part must not be
// empty, or the search would never move on.
std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

bool holds_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  for (const std::string_view part : parts)
    if (text.find(part) != std::string_view::npos) return true;
  return false;
}

// A plain number other than 0 is no angle: "2π" and "360°" pass, "5" does not.
bool an_angle_end(std::string_view end) { return end == "0" || holds_any(end, {"\\pi", "π", "°", "\\circ"}); }

}  // namespace

// Upright text is cut only from three characters on, so "\mathrm{d}" stays in the mathematics
// while "\mathrm{sen}" comes out as a box. A shape added here must be told apart in kind_of_cut
// too, where anything unknown counts as an arrow.
const Pattern& CUT() {
  static const Pattern pattern("\\\\(?:text|textbf|textit|operatorname)" LUMARO_GAPS "\\{[^{}]*\\}|\\\\mathrm" LUMARO_GAPS
                               "\\{[^{}]{3,}\\}|\\\\q?quad|\\\\(?:Long)?[Rr]ightarrow|\\\\Leftrightarrow|\\\\implies|"
                               "\\\\iff|\\\\therefore");
  return pattern;
}

// Matches the opening command and the closing brace separately, so replacing both with nothing
// leaves the inside: "\text{ou}" gives "ou".
const Pattern& WRAPPER() {
  static const Pattern pattern("^\\\\[a-z]+" LUMARO_GAPS "\\{|\\}$");
  return pattern;
}

const Pattern& LETTER_OR_NUMBER() {
  static const Pattern pattern("[\\p{L}\\p{N}]");
  return pattern;
}

// Decimal digits are left out but other numerals count, so "2x²" holds the word "x²".
const Pattern& WORD() {
  static const Pattern pattern("[\\p{L}\\p{Nl}\\p{No}]+");
  return pattern;
}

const Pattern& ENVIRONMENT() {
  static const Pattern pattern("\\\\begin\\{[a-z*]+\\}(?:\\{[^{}]*\\})?|\\\\end\\{[a-z*]+\\}");
  return pattern;
}

// Group 1 is the label without the word and colon that may stand before it. A letter needs a
// closing bracket, while a number may also end in a full stop: "a)", "(iv)", "12)" and "3." match,
// "a." does not.
const Pattern& LABEL() {
  static const Pattern pattern("^" LUMARO_GAPS "(?:[\\p{L}\\p{Nl}\\p{No}]+" LUMARO_GAPS ":" LUMARO_GAPS ")?(\\(" LUMARO_GAPS
                               "(?:" LUMARO_DIGIT_CLASS "{1,2}|[A-Za-z]|[ivx]{1,4})" LUMARO_GAPS "\\)|(?:" LUMARO_DIGIT_CLASS
                               "{1,2}|[A-Za-z])" LUMARO_GAPS "\\)|" LUMARO_DIGIT_CLASS "{1,2}" LUMARO_GAPS "\\.)");
  return pattern;
}

const Pattern& DIGIT() {
  static const Pattern pattern("\\A" LUMARO_DIGIT_CLASS);
  return pattern;
}

// One letter, or the capital delta (U+0394), with an optional subscript: "x_1" and "x_(12)" match,
// "xy" does not.
const Pattern& LETTER() {
  static const Pattern pattern("\\A[A-Za-z\\x{394}](?:_\\(?[\\p{L}\\p{N}_]+\\)?)?\\z");
  return pattern;
}

const Pattern& MENTION() {
  static const Pattern pattern("\\A(?:[A-Za-z]|" LUMARO_DIGIT_CLASS "+(?:[.,]" LUMARO_DIGIT_CLASS "+)?)\\z");
  return pattern;
}

// Groups 1 and 4 are the brackets, facing either way; groups 2 and 3 are the ends. An end cannot
// hold a separator, so "[0,1,2]" fails.
const Pattern& INTERVAL() {
  static const Pattern pattern(
      "\\A(?:[A-Za-z\\x{3b1}-\\x{3c9}](?:\\\\in|\\x{2208}))?([\\[\\]\\(])([^,;\\[\\]]+)[,;]([^,;\\[\\]]+)([\\[\\]\\)])\\z");
  return pattern;
}

// Numbers rise in reading order: from a counter at 0, "x=2\quad y=3" gives mathematics 1, gap 2,
// mathematics 3. A piece that is blank, or empty once trimmed, takes no number.
std::vector<Token> Tokens::cut(std::uint64_t& counter, std::string_view stretch, const Place& place) {
  std::vector<Token> tokens;
  const auto between = [&](std::string_view piece) {
    if (strip(piece).empty()) return;
    std::string text = between_cuts(piece);
    if (text.empty()) return;
    tokens.push_back({std::move(text), ++counter, place, TokenKind::Math});
  };
  std::size_t copied = 0;
  CUT().each(stretch, [&](const Match& match) {
    between(stretch.substr(copied, match.start(stretch) - copied));
    copied = match.end(stretch);
    const std::string_view cut = match.whole();
    const std::uint64_t number = ++counter;
    switch (kind_of_cut(cut)) {
      case CutKind::Arrow: tokens.push_back({"", number, place, TokenKind::Arrow}); break;
      case CutKind::Gap: tokens.push_back({"", number, place, TokenKind::Gap}); break;
      case CutKind::Box: {
        const std::string inside = WRAPPER().replace(cut, [](const Match&) { return ""; });
        std::string text(strip(inside));
        // A box with neither letter nor number, even an empty one, still gives a token.
        const TokenKind kind = holds_a_letter_or_number(text) ? TokenKind::Words : TokenKind::Signs;
        tokens.push_back({std::move(text), number, place, kind});
      }
    }
  });
  // What follows the last cut, or the whole stretch when nothing was cut.
  between(stretch.substr(copied));
  return tokens;
}

bool is_equation(std::string_view text) {
  const std::string spelled = spell(text);
  // A chain such as "a=b=2" counts two and is no equation.
  return count_of(spelled, "=") == 1 && !holds_any(spelled, {"≠", "≤", "≥", "<", ">"});
}

bool is_mention(const Statement& statement) {
  if (!statement.alternatives.empty()) return false;
  return MENTION().whole(spell(Statement::text(statement.tokens)));
}

bool is_interval(const Statement& statement) {
  const std::string spelled = spell(Statement::text(statement.tokens));
  const std::optional<Match> match = INTERVAL().whole_match(spelled);
  if (!match) return false;
  if (!statement.alternatives.empty()) return false;
  // Round brackets on both sides also write a point, so they need a membership sign: "x∈(0,π)" can
  // pass, "(0,π)" cannot.
  if (match->groups[1] == "(" && match->groups[4] == ")" && !holds_any(spelled, {"\\in", "∈"})) return false;
  const std::string_view lower = match->groups[2];
  const std::string_view upper = match->groups[3];
  if (!an_angle_end(lower) || !an_angle_end(upper)) return false;
  // With 0 at both ends, no π or degree sign shows that angles are meant.
  return !(lower == "0" && upper == "0");
}

}  // namespace lumaro::marking::choice

#undef LUMARO_GAPS
