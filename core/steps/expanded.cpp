/*
 * Opens the brackets of a sum one addend at a time and records the moves as a chain. Each opening
 * writes its links, then the resulting terms take the addend's place in the list, and the line of
 * the last link is spelled from that list. When no bracket is left, the terms are held against the
 * written member, with a collecting move added if they differ. A product that cannot be formed
 * drops the whole chain.
 */
#include "core/steps/expanded.hpp"

#include <algorithm>
#include <string>

#include "core/slips/build.hpp"
#include "core/slips/canon.hpp"
#include "core/slip_kinds/spell.hpp"
#include "core/steps/collected.hpp"
#include "core/steps/priority.hpp"

namespace lumaro::steps {

// The parts and the expressions run in step, one of each per term of the sum: 2 over x+3 gives 2x
// and 6. One product that cannot be written as a single term fails them all.
std::optional<std::pair<std::vector<Part>, std::vector<Expr>>> spread(const Expr& factor, const Expr& sum,
                                                                      std::string_view letter) {
  std::pair<std::vector<Part>, std::vector<Expr>> out;
  for (const Expr& t : slips::terms(sum)) {
    std::optional<Expr> e = mul_terms(factor, t, letter);
    if (!e) return std::nullopt;
    out.first.push_back(part(dot(factor, t), *e));
    out.second.push_back(std::move(*e));
  }
  return out;
}

namespace {

// The line with the addend at `at` replaced by the given texts.
std::string replaced(const std::vector<Expr>& addends, std::size_t at, const std::vector<std::string>& texts,
                     const Frame& frame) {
  std::vector<std::string> all;
  for (std::size_t i = 0; i < at; ++i) all.push_back(slips::spell(addends[i], 1));
  all.insert(all.end(), texts.begin(), texts.end());
  for (std::size_t i = at + 1; i < addends.size(); ++i) all.push_back(slips::spell(addends[i], 1));
  return frame.line(join(all));
}

// "each-term" then "products" for the product of two sums.
std::optional<std::vector<Expr>> both(const Expr& first, const Expr& second, const std::vector<Expr>& addends,
                                      std::size_t at, const Frame& frame, std::string_view letter,
                                      std::vector<Link>& links) {
  // For (x+1)(x+2) the first link shows x and 1 each before the second bracket, and the next holds
  // the products x·x, x·2, 1·x and 1·2. That second link has no line yet; expanded fills it once
  // the terms are in the list. On failure the first link stays in `links`, so the caller must give
  // up the chain.
  std::vector<std::string> texts;
  const std::vector<Expr> firsts = slips::terms(first);
  for (const Expr& a : firsts) texts.push_back(slips::spell(slips::product({a, second}), 1));
  links.push_back(link("each-term", {}, {}, replaced(addends, at, texts, frame)));
  std::vector<Part> parts;
  std::vector<Expr> made;
  for (const Expr& a : firsts) {
    auto s = spread(a, second, letter);
    if (!s) return std::nullopt;
    std::move(s->first.begin(), s->first.end(), std::back_inserter(parts));
    std::move(s->second.begin(), s->second.end(), std::back_inserter(made));
  }
  links.push_back(link("products", {}, std::move(parts), std::nullopt));
  return made;
}

// The first term's sign does not count: x-3 answers yes, -x+3 no.
bool some_later_negative(const Expr& sum) {
  const std::vector<Expr> ts = slips::terms(sum);
  if (ts.size() < 2) return false;
  return std::any_of(ts.begin() + 1, ts.end(), [](const Expr& t) { return slips::negative(t); });
}

// Sorting makes the order of terms irrelevant while repeats still count: x+2 and 2+x share a key,
// 2x+3x and 5x do not.
std::vector<std::string> term_key(const Expr& e) {
  std::vector<std::string> key;
  for (const Expr& t : slips::terms(slips::flat(e))) key.push_back(slips::spell(slips::canon(t), 0));
  std::sort(key.begin(), key.end());
  return key;
}

}  // namespace

std::optional<Chain> expanded(const Expr& from, const Expr& to, const Frame& frame, std::string_view letter) {
  std::vector<Expr> addends = slips::terms(from);
  std::vector<Link> links;
  std::string_view rule = "distribute";
  std::size_t at = 0;
  while (at < addends.size()) {
    std::optional<Opening> o = opening(addends[at]);
    if (!o) {
      ++at;
      continue;
    }
    std::vector<Expr> made;
    switch (o->kind) {
      case Opening::Kind::Minus: {
        const std::string s = slips::spell(o->sum, 0);
        // The text opens with a bracket, so join puts a plus before it: 3-(x+2) is shown as
        // 3+(-1)·(x+2).
        links.push_back(link("minus-one", {}, {}, replaced(addends, at, {"(-1)·(" + s + ")"}, frame)));
        auto sp = spread(slips::num(slips::rat(-1)), o->sum, letter);
        if (!sp) return std::nullopt;
        links.push_back(link("distribute", {{"by", "-1"}}, std::move(sp->first), std::nullopt));
        made = std::move(sp->second);
        rule = "minus-bracket";
        break;
      }
      case Opening::Kind::Times: {
        auto sp = spread(o->factor, o->sum, letter);
        if (!sp) return std::nullopt;
        links.push_back(link("distribute", {{"by", slips::spell(o->factor, 0)}}, std::move(sp->first), std::nullopt));
        made = std::move(sp->second);
        break;
      }
      case Opening::Kind::Both: {
        auto b = both(o->sum, o->second, addends, at, frame, letter, links);
        if (!b) return std::nullopt;
        made = std::move(*b);
        break;
      }
      case Opening::Kind::Square: {
        const std::string s = slips::spell(o->sum, 0);
        links.push_back(link("square", {}, {}, replaced(addends, at, {"(" + s + ")(" + s + ")"}, frame)));
        auto b = both(o->sum, o->sum, addends, at, frame, letter, links);
        if (!b) return std::nullopt;
        made = std::move(*b);
        // The last minus or square opened names the chain, as the other openings leave the rule
        // alone.
        rule = some_later_negative(o->sum) ? "square-difference" : "square-sum";
        break;
      }
      case Opening::Kind::Over: {
        // Dividing becomes scaling by the inverse, term by term: (4x+6)/2 gives 2x and 3. A
        // divisor that is no number, or has no inverse, ends the chain.
        const std::optional<Rational> d = slips::number(o->factor);
        if (!d) return std::nullopt;
        core::Result<Rational> inverse = Rational::one().div(*d);
        if (!inverse) return std::nullopt;
        std::vector<Part> parts;
        for (const Expr& t : slips::terms(o->sum)) {
          Expr e = slips::scale(*inverse, t, letter);
          Part p = part(slips::spell(t, 2) + "/" + slips::spell(o->factor, 3), e);
          parts.push_back(std::move(p));
          made.push_back(std::move(e));
        }
        links.push_back(link("share", {{"by", slips::spell(o->factor, 0)}}, std::move(parts), std::nullopt));
        break;
      }
    }
    const std::size_t count = made.size();
    addends.erase(addends.begin() + static_cast<std::ptrdiff_t>(at));
    addends.insert(addends.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(made.begin()),
                   std::make_move_iterator(made.end()));
    // Each opening ends with a link that has no line, and it can be spelled only now that the new
    // terms are in place. Earlier openings already have theirs.
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
      if (it->line) continue;
      it->line = frame.line(join(spelled(addends)));
      break;
    }
    // Steps past the terms just made, so they are not opened again.
    at += count;
  }
  if (links.empty()) return std::nullopt;

  // Closing: collect like terms when the written member still needs it.
  const Expr x = slips::sum(addends);
  // After 2(x+3)+x the list is 2x+6+x; against 3x+6 the keys differ, the two are equal as
  // polynomials, and 2x and x are collected. If the keys differ with no like terms to gather,
  // there is no chain.
  if (term_key(x) != term_key(to)) {
    if (!same(x, to)) return std::nullopt;
    std::vector<Part> parts = groups(x, letter);
    if (parts.empty()) return std::nullopt;
    links.push_back(link("collect", {}, std::move(parts), std::nullopt));
  }
  // Overwrites the last line even when nothing was collected, so the chain ends in the written
  // member's own order of terms.
  links.back().line = frame.line(slips::spell(to, 0));
  return Chain{"expanded", std::string(rule), std::move(links), std::nullopt};
}

}  // namespace lumaro::steps
