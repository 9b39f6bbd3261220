// Derivative claims: one pass of the calculus engine over an exercise's lines.
//
// The pass keeps two things from line to line. The definitions grow with every
// line that derives nothing, so a function given on one line is known to the
// lines below it. The left side of the last claim is carried to the next line,
// because learners go on from «f'(x) = 3x² − 3» with «= 3(x² − 1)» alone; any
// line that is not a claim ends the carrying, so an «= …» never reaches back
// past a line the engine did not judge as a claim.
#include "app/marker/derivatives.hpp"

#include <set>
#include <string_view>
#include <utility>

#include "core/budget/budget.hpp"
#include "core/calculus/calculus.hpp"
#include "core/interpret/interpret.hpp"
#include "core/lines/lines.hpp"
#include "core/notation/notation.hpp"
#include "core/reading/reading.hpp"
#include "core/reading/spelling.hpp"
#include "core/scalar/derivative_notation.hpp"
#include "core/scalar/render.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::service::marker {
namespace {

using algebra::lines::Compared;

// The symbol prefix every claim reader interprets under.
constexpr std::string_view kPrefix = "s";

// The item of a text already read in; in the differentials mode the written
// differentials are first put in the form the interpreter reads.
std::optional<scalar::ScalarItem> item_of(std::string_view text, bool differentials) {
  const std::string read = differentials ? scalar::differentials(text) : std::string(text);
  auto interpreted = scalar::interpret(read, kPrefix);
  if (!interpreted) return std::nullopt;
  return std::move(interpreted->item);
}

// The text a line is read as: its reading, or, for a line that goes on with
// «= …» from a claim, the claim's left side joined to the rest.
std::string text_of(const LineIn& line, const std::optional<std::string>& carried, const notation::Notation& row) {
  std::string reading = marking::reading::reading_in(line.text, row);
  if (!carried) return reading;
  const std::size_t start = reading.find_first_not_of(" \t\n\r\f\v");
  if (start == std::string::npos || reading[start] != '=') return reading;
  return *carried + " = " + reading.substr(start + 1);
}

// The left side a claim hands on to the line below: the text up to its first
// "=", trimmed; none for a text without "=".
std::optional<std::string> left_of(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return std::string(marking::spelling::strip(text.substr(0, equals)));
}

bool holds_differential(const scalar::ScalarItem& item) {
  std::set<std::string> ids;
  for (const scalar::Expr& expression : item.expressions()) expression.symbols(ids);
  for (const std::string& id : ids)
    if (calculus::is_differential(id)) return true;
  return false;
}

bool states_derivative(const scalar::ScalarItem& item) {
  const auto* relation = std::get_if<scalar::ScalarItem::Relation>(&item);
  return relation != nullptr && std::holds_alternative<scalar::Expr::Derivative>(relation->left);
}

json::Value rational_value(const std::optional<Rational>& value) {
  return value ? value->json_value() : json::Value();
}

// A compared side at the tried value: its value as the residual, undefined
// where it has none.
Sides side_at(const algebra::lines::Sides& side) {
  Sides out;
  out.residual = rational_value(side.value);
  out.undefined = !side.value.has_value();
  return out;
}

// The witness of a wrong derivative. Only a comparison that tried exactly one
// value names a symbol and weighs the two sides; any other leaves them empty.
Witness witness_of(const Compared::Differs& differs, std::string derived, std::string derivative) {
  Witness witness;
  witness.derived = std::move(derived);
  witness.derivative = std::move(derivative);
  const auto* at = std::get_if<algebra::lines::Shown::At>(&*differs.witness);
  if (at == nullptr || at->values.size() != 1) return witness;
  const auto& [id, value] = at->values.front();
  witness.symbol = scalar::name(id);
  witness.value = value.json_value();
  witness.above = side_at(at->first_sides);
  witness.here = side_at(at->second_sides);
  return witness;
}

json::Value slip_record(const std::string& kind, const std::string& function, const std::string& right,
                        const std::string& wrong) {
  json::Value record = json::Value::object();
  record["kind"] = kind;
  record["right"] = right;
  record["values"] = json::Value{{"function", function}, {"right", right}, {"wrong", wrong}};
  return record;
}

DerivativeClaim claim_of(const calculus::Derived::Claimed& claimed) {
  if (std::holds_alternative<Compared::Same>(claimed.compared)) return DerivativeClaim::Right{};
  if (const auto* unavailable = std::get_if<Compared::Unavailable>(&claimed.compared))
    return DerivativeClaim::Unjudged{std::string(unavailable->code)};
  std::string function = slips::written(claimed.function);
  std::string right = slips::written(claimed.expected);
  std::optional<json::Value> slip;
  if (claimed.slip) slip = slip_record(*claimed.slip, function, right, slips::written(claimed.value));
  const auto& differs = std::get<Compared::Differs>(claimed.compared);
  return DerivativeClaim::Wrong{std::move(slip), witness_of(differs, std::move(function), std::move(right))};
}

}  // namespace

Mark DerivativeClaim::mark() const {
  Mark mark = Mark::blank();
  if (std::holds_alternative<Right>(*this)) {
    mark.verdict = Verdict::Ok;
    mark.derivative = true;
  } else if (const auto* wrong = std::get_if<Wrong>(this)) {
    mark.verdict = Verdict::Wrong;
    mark.derivative = true;
    mark.witness = wrong->witness;
    if (wrong->slip) mark.slip = *wrong->slip;
  } else {
    mark.code = std::get<Unjudged>(*this).code;
  }
  return mark;
}

DerivativeLines derivative_lines(const std::vector<LineIn>& lines, const std::optional<std::string>& practised,
                                 const notation::Notation& row) {
  bool differentials = false;
  for (const LineIn& line : lines)
    if (scalar::writes_differentials(line.text)) differentials = true;

  calculus::Definitions definitions;
  if (practised) {
    if (auto item = item_of(marking::reading::reading_in(*practised, row), differentials)) definitions.learn(*item);
  }

  DerivativeLines out;
  out.lines = lines;
  std::optional<std::string> carried;
  for (std::size_t j = 0; j < lines.size(); ++j) {
    const std::string text = text_of(lines[j], carried, row);
    carried.reset();
    const std::optional<scalar::ScalarItem> item = item_of(text, differentials);
    if (!item) continue;

    algebra::Budget budget = algebra::Budget::default_();
    auto answer = calculus::derived(*item, definitions, budget);
    if (!answer) {
      out.claims.emplace(j, DerivativeClaim::Unjudged{std::string(answer.error().code)});
      continue;
    }
    if (!answer->has_value()) {
      definitions.learn(*item);
      continue;
    }
    if (const auto* resolved = std::get_if<calculus::Derived::Resolved>(&(*answer)->outcome)) {
      if (differentials && calculus::item_has_derivative(*item) && holds_differential(*item)) {
        out.claims.emplace(j, DerivativeClaim::Unjudged{"needs_context"});
        continue;
      }
      if (states_derivative(*item)) out.stated.insert(j);
      out.lines[j].text = slips::written_item(resolved->item);
      continue;
    }
    out.claims.emplace(j, claim_of(std::get<calculus::Derived::Claimed>((*answer)->outcome)));
    carried = left_of(text);
  }
  return out;
}

}  // namespace lumaro::service::marker
