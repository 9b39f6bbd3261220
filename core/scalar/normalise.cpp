/*
 * Rewrites one decoded line through a fixed chain of passes, each working on the text the previous
 * one left. Two find-and-put tables are applied pair by pair in array order, the scan for counts
 * then builds a fresh string, and the chars passes come last. The order carries meaning: the count
 * scan relies on the plain primes that the second table writes, and it must see superscript digits
 * before chars::raised treats them as powers.
 */
#include "core/scalar/normalise.hpp"

#include <array>
#include <optional>

#include "core/notation/notation.hpp"
#include "core/scalar/derivative_notation.hpp"
#include "core/scalar/text.hpp"
#include "core/scalar/values.hpp"

namespace lumaro::scalar {
namespace {

struct Pair {
  std::u32string_view find;
  std::u32string_view put;
};

// Array order is part of the behaviour. "\left" and "\right" go before "\le", since otherwise
// "\left(" would turn into "≤ft(". In the same way "\leqslant" precedes "\leq", which precedes
// "\le". A new command belongs above every entry that is a prefix of it.
constexpr std::array kTableA{
    Pair{U"\\cdots", U"…"},
    Pair{U"\\ldots", U"…"},
    Pair{U"\\dots", U"…"},
    Pair{U"...", U"…"},
    Pair{U"\\lvert", U"|"},
    Pair{U"\\rvert", U"|"},
    Pair{U"\\vert", U"|"},
    Pair{U"\\left", U""},
    Pair{U"\\right", U""},
    Pair{U"\\cdot", U"*"},
    Pair{U"\\times", U"*"},
    Pair{U"\\leqslant", U"≤"},
    Pair{U"\\geqslant", U"≥"},
    Pair{U"\\leq", U"≤"},
    Pair{U"\\geq", U"≥"},
    Pair{U"\\neq", U"≠"},
    Pair{U"\\le", U"≤"},
    Pair{U"\\ge", U"≥"},
    Pair{U"\\ne", U"≠"},
    Pair{U"\\div", U"÷"},
    Pair{U"\\sqrt", U"√"},
    Pair{U"\\%", U"%"},
    Pair{U"\\operatorname{mmc}", U"mmc"},
    Pair{U"\\operatorname{mdc}", U"mdc"},
    Pair{U"\\text{mmc}", U"mmc"},
    Pair{U"\\text{mdc}", U"mdc"},
    Pair{U"\\mathrm{mmc}", U"mmc"},
    Pair{U"\\mathrm{mdc}", U"mdc"},
    Pair{U"m.m.c.", U"mmc"},
    Pair{U"m.d.c.", U"mdc"},
    Pair{U"\\operatorname{lcm}", U"lcm"},
    Pair{U"\\operatorname{gcd}", U"gcd"},
    Pair{U"\\text{lcm}", U"lcm"},
    Pair{U"\\text{gcd}", U"gcd"},
    Pair{U"\\mathrm{lcm}", U"lcm"},
    Pair{U"\\mathrm{gcd}", U"gcd"},
    Pair{U"\\gcd", U"gcd"},
    Pair{U"\\land", U"∧"},
    Pair{U"\\wedge", U"∧"},
    Pair{U"\\lor", U"∨"},
    Pair{U"\\vee", U"∨"},
    Pair{U"\u2212", U"-"},
    Pair{U"\\,", U" "},
};

// Function names are put with a space on both sides so that they cannot fuse with neighbouring
// letters: "x\sin y" keeps x, sen and y apart. "\log" gets no trailing space, so a base written
// after it, as in "\log_2", stays attached. The degree forms run from longest to shortest; with
// "\circ" first, "30^\circ" would become "30^°" and keep a stray caret.
constexpr std::array kTableB{
    Pair{U"\\operatorname{sen}", U" sen "},
    Pair{U"\\operatorname{sin}", U" sen "},
    Pair{U"\\operatorname{cos}", U" cos "},
    Pair{U"\\operatorname{tg}", U" tg "},
    Pair{U"\\operatorname{tan}", U" tg "},
    Pair{U"\\mathrm{sen}", U" sen "},
    Pair{U"\\mathrm{tg}", U" tg "},
    Pair{U"\\text{sen}", U" sen "},
    Pair{U"\\text{tg}", U" tg "},
    Pair{U"\\sin", U" sen "},
    Pair{U"\\cos", U" cos "},
    Pair{U"\\tan", U" tg "},
    Pair{U"\\sen", U" sen "},
    Pair{U"\\tg", U" tg "},
    Pair{U"{}^{\\circ}", U"°"},
    Pair{U"^{\\circ}", U"°"},
    Pair{U"^\\circ", U"°"},
    Pair{U"\\circ", U"°"},
    Pair{U"\\degree", U"°"},
    Pair{U"\u00BA", U"°"},
    Pair{U"\\alpha", U"α"},
    Pair{U"\\beta", U"β"},
    Pair{U"\\vartheta", U"θ"},
    Pair{U"\\theta", U"θ"},
    Pair{U"\\gamma", U"γ"},
    Pair{U"\\lambda", U"λ"},
    Pair{U"\\mu", U"μ"},
    Pair{U"\\varphi", U"φ"},
    Pair{U"\\phi", U"φ"},
    Pair{U"\\omega", U"ω"},
    Pair{U"\\pi", U"π"},
    Pair{U"\\operatorname{cotg}", U" cotg "},
    Pair{U"\\operatorname{cotan}", U" cotg "},
    Pair{U"\\operatorname{cosec}", U" cosec "},
    Pair{U"\\operatorname{cossec}", U" cosec "},
    Pair{U"\\operatorname{arcsen}", U" arcsen "},
    Pair{U"\\operatorname{arctg}", U" arctg "},
    Pair{U"\\operatorname{sec}", U" sec "},
    Pair{U"\\arcsin", U" arcsen "},
    Pair{U"\\arccos", U" arccos "},
    Pair{U"\\arctan", U" arctg "},
    Pair{U"\\cot", U" cotg "},
    Pair{U"\\csc", U" cosec "},
    Pair{U"\\sec", U" sec "},
    Pair{U"\\ln", U" ln "},
    Pair{U"\\exp", U" exp "},
    Pair{U"\\log", U" log"},
    Pair{U"\\mathrm{e}", U"ℯ"},
    Pair{U"\\text{e}", U"ℯ"},
    Pair{U"\\operatorname{e}", U"ℯ"},
    Pair{U"\\binom", U"comb"},
    Pair{U"\u2032", U"'"},
    Pair{U"\u2033", U"''"},
};

template <std::size_t N>
void apply(std::u32string& s, const std::array<Pair, N>& table) {
  // Every pair but a handful starts with "\"; once none is left, those pairs
  // cannot match, and puts never bring one back.
  bool backslash = s.find(U'\\') != std::u32string::npos;
  for (const Pair& p : table) {
    if (p.find.front() == U'\\' && !backslash) continue;
    // The line is searched again for a backslash only after a backslash pair has changed it. For
    // "2\pi" the flag drops once "\pi" is replaced, and from there only pairs without a backslash,
    // such as the one for ′, are still tried.
    if (text::replace_all(s, p.find, p.put) && p.find.front() == U'\\')
      backslash = s.find(U'\\') != std::u32string::npos;
  }
}

// The word is accepted with no inner spaces or with exactly one on each side. The spaces put
// around it keep it a separate word: "mmc\text{de}12" becomes "mmc de 12" instead of running into
// "mmcde12".
void unwrap_of_words(std::u32string& s) {
  if (s.find(U"\\text{") == std::u32string::npos) return;
  for (const std::string& word : notation::OF_WORDS()) {
    const std::u32string w = text::decode(word);
    const std::u32string put = U" " + w + U" ";
    text::replace_all(s, U"\\text{" + w + U"}", put);
    text::replace_all(s, U"\\text{ " + w + U" }", put);
  }
}

// ¹, ² and ³ lie outside the Unicode block that holds the other superscripts, so they need cases
// of their own; ⁴ to ⁹ are consecutive and can be computed, ⁷ giving 3 + 4 = 7. Any other
// character gives -1, because 0 is a real value here.
int superscript_value(char32_t c) {
  switch (c) {
    case U'⁰': return 0;
    case U'¹': return 1;
    case U'²': return 2;
    case U'³': return 3;
    default: return c >= U'⁴' && c <= U'⁹' ? static_cast<int>(c - U'⁴') + 4 : -1;
  }
}

// A superscript digit as its ASCII digit, ⁿ as "n"; else 0.
char32_t superscript_index(char32_t c) {
  if (c == U'ⁿ') return U'n';
  const int v = superscript_value(c);
  // The 0 for "no index" is the null character, not the digit: ⁰ returns U'0', which is non-zero,
  // so loops that test against 0 do not stop at it.
  return v < 0 ? 0 : U'0' + static_cast<char32_t>(v);
}

char32_t subscript_index(char32_t c) {
  if (c == U'ₖ') return U'k';
  if (c >= U'₀' && c <= U'₉') return U'0' + (c - U'₀');
  return 0;
}

// Both arguments are copied as text, so an n of "n+1" gives "comb(n+1,k)" and is read as an
// expression later. The outer spaces separate the call from whatever touches it.
void put_call(std::u32string& out, notation::CountKind kind, bool repetition, std::u32string_view n,
              std::u32string_view k) {
  out += U' ';
  if (kind == notation::CountKind::Combinations) out += U"comb";
  else out += repetition ? U"arrrep" : U"arr";
  out += U'(';
  out += n;
  out += U',';
  out += k;
  out += U") ";
}

// ⁿCₖ at i; the position after k on success.
std::optional<std::size_t> unicode_count(std::u32string_view t, std::size_t i, std::u32string& out) {
  // For "¹⁰C₃" the first loop gathers "10", the letter selects the kind, the last loop gathers
  // "3", and " comb(10,3) " is written. Nothing goes into `out` before every part has been found,
  // so on failure the caller can copy the same characters unchanged.
  std::u32string n;
  std::size_t p = i;
  while (p < t.size() && superscript_index(t[p]) != 0) n.push_back(superscript_index(t[p++]));
  if (n.empty() || p >= t.size()) return std::nullopt;
  const auto kind = notation::Notation::count_kind(t[p]);
  if (!kind) return std::nullopt;
  ++p;
  bool repetition = false;
  if (p < t.size() && t[p] == U'\'') repetition = true, ++p;
  std::u32string k;
  while (p < t.size() && subscript_index(t[p]) != 0) k.push_back(subscript_index(t[p++]));
  if (k.empty()) return std::nullopt;
  put_call(out, *kind, repetition, n, k);
  return p;
}

// {}^{n}C_{k} at i; the position after the second group on success.
std::optional<std::size_t> latex_count(std::u32string_view t, std::size_t i, std::u32string& out) {
  if (i + 2 >= t.size() || t[i] != U'{' || t[i + 1] != U'}') return std::nullopt;
  // In "{}^{5}C_{2}" starting at 0, the caret is at 2, n ends at 6 where the C stands, "_" is at 7
  // and the returned position is 11. White space is allowed before the caret and before the
  // letter, but not between the letter, its prime and the underscore. As in unicode_count, `out`
  // is touched only on success.
  std::size_t p = i + 2;
  while (p < t.size() && text::is_white_space(t[p])) ++p;
  if (p >= t.size() || t[p] != U'^') return std::nullopt;
  auto n = count_argument(t, p + 1);
  if (!n || n->second >= t.size()) return std::nullopt;
  p = n->second;
  while (p < t.size() && text::is_white_space(t[p])) ++p;
  if (p >= t.size()) return std::nullopt;
  const auto kind = notation::Notation::count_kind(t[p]);
  if (!kind) return std::nullopt;
  ++p;
  bool repetition = false;
  if (p < t.size() && t[p] == U'\'') repetition = true, ++p;
  if (p >= t.size() || t[p] != U'_') return std::nullopt;
  auto k = count_argument(t, p + 1);
  if (!k) return std::nullopt;
  put_call(out, *kind, repetition, n->first, k->first);
  return k->second;
}

}  // namespace

std::u32string counts(std::u32string_view t) {
  std::u32string out;
  out.reserve(t.size() + 8);
  std::size_t i = 0;
  while (i < t.size()) {
    // A superscript right after a letter, digit, "!" or closing bracket is a power of what
    // precedes it, so the ² in "x²C₁" does not open a count. The "{}" form needs no such test,
    // since its empty group already detaches it from the text before.
    const bool free_before = i == 0 || !(text::is_alphabetic(t[i - 1]) || text::is_numeric(t[i - 1]) ||
                                         t[i - 1] == U'!' || t[i - 1] == U')' || t[i - 1] == U']' ||
                                         t[i - 1] == U'}');
    if (free_before && superscript_index(t[i]) != 0) {
      if (auto next = unicode_count(t, i, out)) {
        i = *next;
        continue;
      }
    }
    if (t[i] == U'{') {
      if (auto next = latex_count(t, i, out)) {
        i = *next;
        continue;
      }
    }
    // Copying one character whenever no count matched guarantees progress on each turn of the
    // loop.
    out.push_back(t[i++]);
  }
  return out;
}

std::u32string normalised_chars(std::u32string s) {
  apply(s, kTableA);
  unwrap_of_words(s);
  apply(s, kTableB);
  s = counts(s);
  s = chars::raised(s);
  return chars::derivatives(s);
}

std::string normalised(std::string_view line) { return text::encode(normalised_chars(text::decode(line))); }

}  // namespace lumaro::scalar
