/*
 * Settles lines through the engine and writes the result into the shared marks, beside readings
 * that work on text, JSON or expressions alone. `judge_line` picks what a straight line is held
 * against and hands over to `judge_graph` or `judge_through`, which ask the engine and then fill
 * in the mark. An undecided question returns false and leaves the line's mark as it was.
 * `judge_through` reads the verdict, thread and carried flag of earlier points, so those must be
 * marked before the line is. `product_of` also goes through the engine, while `cases_of` builds
 * its description without asking anything.
 */
#include "app/marker/plane.hpp"

#include <algorithm>
#include <set>

#include "app/marker/answers.hpp"
#include "core/calculus/calculus.hpp"
#include "core/interpret/interpret.hpp"
#include "core/lines/lines_periodic.hpp"
#include "core/reading/characters.hpp"
#include "core/reading/forms.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/reading.hpp"

namespace lumaro::service::marker {
namespace {

// The scratch notebook holds at most this many active items.
constexpr std::size_t kMostItems = 100;

// The spaces belong to the separator: "x=1∨x=2", written without them, stays one piece in
// `cases_of`, which then gives none.
constexpr std::string_view kOr = " \u2228 ";
constexpr std::string_view kMinus = "\u2212";

// x² = N: the letter squared equal to a whole or decimal number.
const marking::Pattern& SQUARE() {
  // Built on the first call and kept. The pattern has no place for a minus before the number, so
  // "x²=9" fits while "x²=−4" goes on to the factor reading in `cases_of`.
  static const marking::Pattern pattern("^" LUMARO_SPACES "([a-z])(?:\\^2|\u00b2)" LUMARO_SPACES "=" LUMARO_SPACES
                                        "(" LUMARO_DIGITS "(?:[.,]" LUMARO_DIGITS ")?)" LUMARO_SPACES "$");
  return pattern;
}

json::Value link(std::string_view does, json::Value value, std::string_view line) {
  json::Value out = json::Value::object();
  out["does"] = std::string(does);
  out["value"] = std::move(value);
  out["parts"] = json::Value::array();
  out["line"] = std::string(line);
  return out;
}

json::Value cases(std::string_view rule, json::Value links) {
  json::Value out = json::Value::object();
  out["way"] = "cases";
  out["rule"] = std::string(rule);
  out["links"] = std::move(links);
  return out;
}

// The pieces are views into `text` and live no longer than it does. Empty pieces are kept and a
// text without `at` comes back as one piece. `at` must not be empty, or the search would never
// move on.
std::vector<std::string_view> split(std::string_view text, std::string_view at) {
  std::vector<std::string_view> pieces;
  std::size_t from = 0;
  for (std::size_t found = text.find(at); found != std::string_view::npos; found = text.find(at, from)) {
    pieces.push_back(text.substr(from, found - from));
    from = found + at.size();
  }
  pieces.push_back(text.substr(from));
  return pieces;
}

// The text as compared: no white space, every minus sign "-".
std::string compared(std::string_view text) {
  // Steps by whole characters, since "−" takes several bytes. "x − 2 = 0" becomes "x-2=0", so
  // lines differing in spacing or minus sign compare equal.
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const marking::Character c = marking::character_at(text, at);
    if (c.code == U'\u2212') {
      out += '-';
    } else if (!marking::is_white_space(c.code)) {
      out.append(text.substr(at, c.size));
    }
    at += c.size;
  }
  return out;
}

// The first character after leading white space is a minus.
bool starts_negative(std::string_view text) {
  const std::string_view rest = marking::trim(text);
  return rest.starts_with("-") || rest.starts_with(kMinus);
}

// `listed` tells an empty notebook (true, 0) from a view without an item list (false, 0);
// `product_of` treats the two differently.
std::size_t items_in(const Engine& engine, bool& listed) {
  const json::Value& items = at_ref(engine.view, {"mathDocument", "document", "items"});
  listed = items.is_array();
  return listed ? items.size() : 0;
}

// Refers into `marks` without a range check, so `line` must have a mark and the vector must not
// grow while the result is in use.
const std::optional<std::size_t>& thread_of(const std::vector<Mark>& marks, std::size_t line) {
  return marks[line].thread;
}

// Judged against the function above, or the statement's: none when there is
// neither.
struct Premise {
  json::Value item;
  std::optional<std::size_t> line;  // none for the statement
  std::size_t thread = 0;
};

// Returns true once the mark is written and false when the outcome is neither "established" nor
// "refuted"; in that case nothing is recorded. A failed `record` is passed on before the mark is
// touched.
Task<app::Result<bool>> judge_graph(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                                    std::string conclusion, std::size_t line, Premise premise) {
  Task<Reply> asking = engine.ask_as(premise.item, conclusion, "graph");
  const Reply reply = co_await asking;
  if (reply.outcome != "established" && reply.outcome != "refuted") co_return false;
  Task<app::Result<json::Value>> recording =
      record(engine, premise.item, conclusion, "graph", reply.outcome, line, lines[line].text);
  app::Result<json::Value> concluded = co_await recording;
  if (!concluded) co_return std::unexpected(std::move(concluded.error()));
  // This reference is held across the wait below, so `marks` must not be resized while the line is
  // being judged.
  Mark& mark = marks[line];
  mark.against = premise.line;
  mark.thread = premise.thread;
  // Without a line above, the premise is the statement itself, and agreeing with it is what sets
  // `problem`.
  if (!premise.line) mark.problem = reply.outcome == "established";
  if (reply.outcome == "established") {
    mark.verdict = Verdict::Ok;
    co_return true;
  }
  Task<app::Status> explaining = explain_wrong(engine, mark, premise.item, std::move(*concluded),
                                              std::move(reply.body), conclusion, "graph", false);
  co_await explaining;
  co_return true;
}

// Asks of `a` first, then of `b`, whether the line passes through the point. The first refusal
// settles the line as wrong against that point and is the one outcome recorded; an undecided
// answer for either point gives false.
Task<app::Result<bool>> judge_through(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                                      std::string conclusion, std::size_t line, std::size_t a, std::size_t b) {
  for (const std::size_t point : {a, b}) {
    Task<app::Result<Given>> giving = engine.give(marking::reading::reading_in(lines[point].text, *engine.notation));
    app::Result<Given> given = co_await giving;
    if (!given) co_return std::unexpected(std::move(given.error()));
    if (!given->item) co_return false;
    Task<Reply> asking = engine.ask_as(*given->item, conclusion, "through");
    const Reply reply = co_await asking;
    if (reply.outcome == "established") continue;
    if (reply.outcome != "refuted") co_return false;
    Task<app::Result<json::Value>> recording =
        record(engine, *given->item, conclusion, "through", "refuted", line, lines[line].text);
    app::Result<json::Value> concluded = co_await recording;
    if (!concluded) co_return std::unexpected(std::move(concluded.error()));
    Mark& mark = marks[line];
    mark.verdict = Verdict::Wrong;
    mark.against = point;
    // A point whose mark has no thread stands for a thread of its own, under its line number.
    mark.thread = thread_of(marks, point).value_or(point);
    Task<Witness> telling = engine.witness(*given->item, *concluded, at(reply.body, {"witness"}));
    Witness witness = co_await telling;
    mark.witness = std::move(witness);
    co_return true;
  }
  Mark& mark = marks[line];
  mark.verdict = Verdict::Ok;
  // Both points were established; the later one is named as what the line was checked against.
  mark.against = b;
  // A line through a wrong point, or one carried from a wrong line, carries
  // the slip on.
  std::optional<std::size_t> first_wrong;
  for (const std::size_t point : {a, b}) {
    if (marks[point].verdict == Verdict::Wrong || marks[point].carried) {
      first_wrong = point;
      break;
    }
  }
  // The thread of the first wrong point wins over that of `b`. If `a` is wrong in thread 0 and `b`
  // is right in thread 1, the line joins thread 0 and is marked Ok but carried.
  if (first_wrong && thread_of(marks, *first_wrong)) {
    mark.thread = thread_of(marks, *first_wrong);
  } else {
    mark.thread = thread_of(marks, b).value_or(b);
  }
  mark.carried = first_wrong.has_value();
  co_return true;
}

}  // namespace

Task<app::Result<bool>> judge_line(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                                   std::string conclusion, const Claims& claims, std::size_t line,
                                   std::optional<json::Value> statement) {
  // A function line above comes before the statement, and either comes before the points, which
  // are tried when both are missing.
  std::optional<Premise> premise;
  if (std::optional<Above> above = function_above(lines, claims, *engine.notation)) {
    premise = Premise{std::move(above->premise), above->line, above->thread};
  } else if (statement) {
    // Judged against the statement, the line has no line above it and starts a thread under its
    // own number.
    premise = Premise{std::move(*statement), std::nullopt, line};
  }
  if (premise) {
    Task<app::Result<bool>> judging =
        judge_graph(engine, lines, marks, std::move(conclusion), line, std::move(*premise));
    app::Result<bool> judged = co_await judging;
    co_return judged;
  }
  // Also guards the subtraction below, which would wrap around with fewer than two points.
  if (claims.points.size() < 2) co_return false;
  const std::size_t a = claims.points[claims.points.size() - 2];
  const std::size_t b = claims.points.back();
  Task<app::Result<bool>> judging = judge_through(engine, lines, marks, std::move(conclusion), line, a, b);
  app::Result<bool> judged = co_await judging;
  co_return judged;
}

Task<app::Result<std::optional<Product>>> product_of(Engine& engine, std::string reading, std::size_t line,
                                                     json::Value item, std::size_t threads) {
  const std::optional<std::vector<std::string>> factors = marking::forms::factors_of(reading);
  if (!factors) co_return std::nullopt;
  bool listed = false;
  const std::size_t held = items_in(engine, listed);
  // An unlisted notebook counts as empty. More than 100 held items means no room, tested first
  // because the unsigned subtraction would wrap: 98 held leaves 2, so three factors are refused.
  const std::size_t room = !listed ? kMostItems : held > kMostItems ? 0 : kMostItems - held;
  // A product is never put in part.
  if (room < factors->size()) co_return std::nullopt;
  Product product;
  for (const std::string& factor : *factors) {
    Task<app::Result<Given>> giving = engine.give(factor + "=0");
    app::Result<Given> given = co_await giving;
    if (!given) co_return std::unexpected(std::move(given.error()));
    // A factor for which the engine returns no item is passed over; a failed `give` ends the whole
    // product.
    if (given->item) product.factors.push_back(std::move(*given->item));
  }
  if (product.factors.empty()) co_return std::nullopt;
  product.item = std::move(item);
  product.line = line;
  product.thread = threads;
  co_return product;
}

std::optional<json::Value> cases_of(std::string_view premise, std::string_view judged, const notation::Notation& row) {
  const std::vector<std::string_view> pieces = split(judged, kOr);
  // A split needs at least two cases, each with exactly one "=", so "x=2 ∨ x=−2" goes on and "x=2"
  // does not.
  if (pieces.size() < 2) return std::nullopt;
  for (const std::string_view piece : pieces)
    if (std::count(piece.begin(), piece.end(), '=') != 1) return std::nullopt;

  // A premise "x²=9" becomes one "roots" link with the number 9 as `square`; the judged line is
  // the link's target as written.
  if (const std::optional<marking::Match> square = SQUARE().whole_match(premise)) {
    json::Value value = json::Value::object();
    value["square"] = row.number(square->groups[2]);
    return cases("two-roots", json::Value::array({link("roots", std::move(value), judged)}));
  }

  const std::optional<std::vector<std::string>> factors = marking::forms::factors_of(premise);
  if (!factors) return std::nullopt;
  std::string joined;
  for (const std::string& written : *factors) {
    std::string_view factor = marking::trim(written);
    // Outer brackets are dropped when none remain inside. "(x-2)" becomes "x-2", but "(x+1)(x-1)"
    // stays whole, since stripping it would leave "x+1)(x-1".
    if (factor.size() >= 2 && factor.front() == '(' && factor.back() == ')') {
      const std::string_view inner = factor.substr(1, factor.size() - 2);
      if (inner.find_first_of("()") == std::string_view::npos) factor = marking::trim(inner);
    }
    if (!joined.empty()) joined += kOr;
    joined.append(factor);
    joined += "=0";
  }
  json::Value links = json::Value::array();
  // For the factors "(x-2)" and "(x+3)", `joined` is "x-2=0 ∨ x+3=0". A judged line that says just
  // that needs one link; "x=2 ∨ x=−3" needs two, first to the factor equations and from there to
  // the solved cases.
  if (compared(joined) == compared(judged)) {
    links.push_back(link("factors", json::Value::object(), judged));
  } else {
    links.push_back(link("factors", json::Value::object(), joined));
    links.push_back(link("each", json::Value::object(), judged));
  }
  return cases("zero-product", std::move(links));
}

bool in_plane(std::string_view text, const notation::Notation& row) {
  const auto read = scalar::interpret(marking::reading::reading_in(text, row), "s");
  // The empty case is ruled out here because `all_of` holds for an empty range, which would let a
  // text without letters through. Whether the text is a relation is not tested; `relation_above`
  // does that beforehand.
  if (!read || read->symbols.empty()) return false;
  return std::all_of(read->symbols.begin(), read->symbols.end(),
                     [](const scalar::Symbol& symbol) { return symbol.name == "x" || symbol.name == "y"; });
}

// Lost "−3" with kept "3" gives true; lost "−3" with kept "−2" gives false, as does a slip of
// another kind or one whose values are not strings.
bool positive_root_kept(const json::Value& slip) {
  if (text_at(slip, {"kind"}) != "root-lost") return false;
  const json::Value& lost = at_ref(slip, {"values", "lost"});
  const json::Value& kept = at_ref(slip, {"values", "kept"});
  if (!lost.is_string() || !kept.is_string()) return false;
  return starts_negative(lost.get_ref<const std::string&>()) && !starts_negative(kept.get_ref<const std::string&>());
}

std::optional<std::pair<std::string, std::string>> interval_written(std::string_view text) {
  std::vector<std::size_t> separators;
  for (std::size_t at = 0; at < text.size();) {
    const marking::Character c = marking::character_at(text, at);
    if (c.code == U',' || c.code == U';' || c.code == U'\u2227') separators.push_back(at);
    at += c.size;
  }
  // Tries separators from the right, because an interval may hold one itself. In "x=3, x∈[0;5]"
  // the ";" leaves "5]", which has no "∈" and is skipped; the comma then leaves the restriction
  // "x∈[0;5]" and the claim "x=3".
  for (auto it = separators.rbegin(); it != separators.rend(); ++it) {
    const std::size_t size = marking::character_at(text, *it).size;
    const std::string_view restriction = marking::trim(text.substr(*it + size));
    if (restriction.find("\u2208") == std::string_view::npos && restriction.find("\\in") == std::string_view::npos)
      continue;
    if (!algebra::lines::periodic::within_of(restriction)) continue;
    const std::string_view claim = marking::trim(text.substr(0, *it));
    // A restriction with nothing before it ends the search instead of trying a separator further
    // left.
    if (claim.empty()) return std::nullopt;
    return std::pair{std::string(claim), std::string(restriction)};
  }
  return std::nullopt;
}

std::optional<std::pair<put_in::Key, std::string>> stated_value(std::string_view premise,
                                                                 std::string_view conclusion) {
  // If the premise is a symbol alone but the conclusion is no lone number, the list reading below
  // still gets its turn.
  if (std::optional<put_in::Key> key = put_in::symbol_alone(premise)) {
    if (std::optional<std::string> number = put_in::number_alone(conclusion))
      return std::pair{std::move(*key), std::move(*number)};
  }
  const auto offered = put_in::values_said(premise);
  const auto chosen = put_in::value_said(conclusion);
  // The symbols must agree and the premise must offer at least two values, so repeating a single
  // stated value is not a choice.
  if (!offered || !chosen || !(offered->first == chosen->first) || offered->second.size() < 2) return std::nullopt;
  if (std::find(offered->second.begin(), offered->second.end(), chosen->second) == offered->second.end())
    return std::nullopt;
  return chosen;
}

// The identifiers of all expressions go into one set, so a repeated symbol is tested once; no
// expressions gives false.
bool has_differential(const std::vector<scalar::Expr>& expressions) {
  std::set<std::string> ids;
  for (const scalar::Expr& expression : expressions) expression.symbols(ids);
  return std::any_of(ids.begin(), ids.end(), [](const std::string& id) { return calculus::is_differential(id); });
}

}  // namespace lumaro::service::marker
