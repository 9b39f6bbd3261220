// Real-function specifications: a learner's declared function (one
// expression, or up to sixteen pieces on interval domains) or a function
// measured from a plane construction (a coordinate of one of its points, or
// the distance between two, as a function of its driving parameter) becomes
// a new function item, or the next version of one, in a prepared change.
//
// The learner writes names; the item stores ids. The bound input of the
// function with item id F and argument x is "F:argument:x", and every name of
// the shared group's context stands for that symbol's id, so a call f(x) of a
// function shared in the group is stored as a call of the group's symbol.
//
// Before the change is handed back it is laid over a copy of the snapshot and
// checked there as the store would hold it: the dependency graph has no
// cycle, the function resolves through whatever it calls or measures, and its
// exact analysis (shown by the review) can be made.
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/records/connected/records.hpp"
#include "app/foundation/geometry/graph.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/merge.hpp"
#include "app/foundation/geometry/operations/inputs.hpp"
#include "app/foundation/geometry/resolve.hpp"
#include "app/foundation/geometry/review.hpp"
#include "app/foundation/versions.hpp"
#include "core/functions/parser.hpp"
#include "core/functions/properties.hpp"
#include "core/geometry/coordinates.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/scalar/item.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::geometry::review {
namespace {

using connected::invalid_data;
using connected::invalid_request;
using connected::present;
using connected::member_or_null;
using json::member;
using operations::engine;

constexpr std::string_view kArgumentInfix = ":argument:";

// An item reference member, looked up exactly as a request naming an item.
app::Result<const Item*> named_item(const Snapshot& snapshot, const json::Value& reference) {
  return item_for(snapshot, json::Value{{"item", reference}});
}

bool lists(const Document& document, const ItemRef& reference) {
  return std::find(document.items.begin(), document.items.end(), reference) != document.items.end();
}

bool is_member(const Construction& construction, const ItemRef& reference) {
  return std::find(construction.members.begin(), construction.members.end(), reference) != construction.members.end();
}

// The function's bound input and the names its bodies are read with.
struct Input {
  std::string id;  // <itemId>:argument:<name>
  Bindings names;
};

// The input is named by the symbol its name part reads as, so that " x " or
// "{x}" binds the x the body is written in.
app::Result<Input> bound_input(const std::string& item_id, const std::string& argument, const Context& context) {
  const std::string written = scalar::name(argument);
  core::Result<Expr> parsed = functions::parser::parse(written);
  const auto* symbol = parsed ? std::get_if<Expr::Symbol>(&*parsed) : nullptr;
  if (symbol == nullptr) return invalid_request("Choose a valid input identifier.");
  const std::string name = symbol->id;
  Input input;
  input.id = item_id + std::string(kArgumentInfix) + name;
  for (const scalar::Symbol& shared : context.symbols) input.names.insert_or_assign(shared.name, Expr::symbol(shared.id));
  for (const std::string& key : {name, written, argument}) input.names.insert_or_assign(key, Expr::symbol(input.id));
  return input;
}


// The measured body, in the function's bound input, and the construction it
// measures.
struct Measured {
  Measurement measurement;
  const Construction* construction = nullptr;
  Expr body;
};

app::Result<Measured> measured_body(const Snapshot& snapshot, const json::Value& value, const std::string& input,
                                    algebra::Budget& budget) {
  Measured made;
  made.measurement = LUMARO_TRY(connected::read(Measurement::from_value(value)));
  const Measurement& m = made.measurement;
  made.construction =
      LUMARO_TRY(active(snapshot, json::Value{{"constructionRef", json::to_value(m.construction_ref)}}));
  const Construction& construction = *made.construction;
  if (!is_member(construction, m.object_ref) ||
      (m.second_object_ref && !is_member(construction, *m.second_object_ref)))
    return invalid_request("Choose measured points in this construction.");
  if (std::none_of(construction.parameters.begin(), construction.parameters.end(),
                   [&](const Parameter& parameter) { return parameter.id == m.parameter_id; }))
    return invalid_request("Choose the construction's driving parameter.");

  const std::vector<lumaro::geometry::Object> objects = LUMARO_TRY(geometry::objects(snapshot, construction));
  ResolutionPath path;
  const FunctionTable table = LUMARO_TRY(measurement_functions(snapshot, construction, m, budget, path));

  Expr body;
  if (m.selector == "distance") {
    if (!m.second_object_ref) return invalid_request("Choose a second point.");
    body = LUMARO_TRY(distance(objects, m.object_ref, *m.second_object_ref, table, budget));
  } else {
    body = LUMARO_TRY(coordinate(objects, m.object_ref, m.selector, table, budget));
  }
  made.body = body.substitute(Bindings{{m.parameter_id, Expr::symbol(input)}});
  return made;
}

// A written body: sixteen pieces at most, else one expression.
app::Result<Expr> written_body(const json::Value& specification, const Input& input, algebra::Budget& budget) {
  const json::Value* pieces = member(specification, "pieces");
  if (pieces != nullptr && pieces->is_array()) {
    if (pieces->size() > kMaxPieces) return invalid_request("Use at most sixteen interval pieces.");
    Expr::Piecewise piecewise;
    piecewise.cases.reserve(pieces->size());
    for (const json::Value& piece : *pieces) {
      functions::domain::RealDomain where = LUMARO_TRY(domain(member_or_null(piece, "domain"), budget));
      Expr value = LUMARO_TRY(raw_body(member_or_null(piece, "expression"), input.names));
      piecewise.cases.push_back(functions::expression::Piece{input.id, std::move(where), std::move(value)});
    }
    return Expr(std::move(piecewise));
  }
  if (const json::Value* expression = member(specification, "expression")) return raw_body(*expression, input.names);
  return raw_body(member_or_null(specification, "body"), input.names);
}

// The body's symbols that nothing binds, in ascending order.
app::Status bound(const Expr& body, const Context& context, const std::string& input,
                  const Construction* measured) {
  std::set<std::string, std::less<>> known{input};
  for (const scalar::Symbol& symbol : context.symbols) known.insert(symbol.id);
  if (measured != nullptr)
    for (const Parameter& parameter : measured->parameters) known.insert(parameter.id);
  std::string unbound;
  for (const std::string& symbol : body.symbols()) {
    if (known.contains(symbol)) continue;
    if (!unbound.empty()) unbound += ", ";
    unbound += symbol;
  }
  if (unbound.empty()) return {};
  return connected::refusal("unbound_symbols", "Review shared bindings for " + unbound + ".");
}

// Where the new version's sources come from: the studied item, the revised
// version, or the lines of the open review it is accepted out of.
app::Result<std::vector<json::Value>> sources_of(const Snapshot& snapshot, const json::Value& payload,
                                                 const Document& document, const Item* revised, bool from_draft) {
  if (const json::Value* source = present(payload, "sourceItem")) {
    const Item* studied = LUMARO_TRY(named_item(snapshot, *source));
    if (!lists(document, studied->reference()) || studied->interpretation_diagnostic)
      return invalid_request("Review the current source item before studying it as a function.");
    return studied->sources;
  }
  if (revised != nullptr) return revised->sources;
  std::vector<json::Value> sources;
  if (from_draft && snapshot.batch) {
    for (const json::Value& line : snapshot.batch->items) {
      const json::Value* held = member(line, "sources");
      if (held == nullptr || !held->is_array()) continue;
      sources.insert(sources.end(), held->begin(), held->end());
    }
  }
  return sources;
}

}  // namespace

app::Result<Reviewed> function_prepare(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget) {
  Fresh start = LUMARO_TRY(fresh(snapshot, payload));
  Prepared& prepared = start.prepared;
  Document& document = start.document;

  ChosenScope group = LUMARO_TRY(chosen_scope(snapshot, payload, prepared, document));
  const bool changed = LUMARO_TRY(givens(payload, group.context, budget));

  const Item* revised = nullptr;
  std::string item_id;
  if (const json::Value* replaced = present(payload, "replaceItem")) {
    revised = LUMARO_TRY(named_item(snapshot, *replaced));
    if (!is_function(*revised))
      return invalid_request("Create a function specification from this item before editing it.");
    if (!lists(document, revised->reference()))
      return std::unexpected(model::AppError("stale_item", "Review the current item."));
    item_id = revised->item_id;
  } else {
    item_id = foundation::id();
  }

  const json::Value& proposal = member_or_null(payload, "specification");
  functions::FunctionSpec specification;
  specification.name = std::string(LUMARO_TRY(foundation::value(proposal, "name")));
  const std::string argument(LUMARO_TRY(foundation::value(proposal, "argument")));
  const Input input = LUMARO_TRY(bound_input(item_id, argument, group.context));
  specification.argument = input.id;

  std::optional<Measured> measured;
  if (const json::Value* measurement = present(payload, "measurement")) {
    measured = LUMARO_TRY(measured_body(snapshot, *measurement, input.id, budget));
    specification.body = std::move(measured->body);
  } else {
    specification.body = LUMARO_TRY(written_body(proposal, input, budget));
  }
  specification.domain = LUMARO_TRY(domain(member_or_null(proposal, "domain"), budget));
  specification.codomain = LUMARO_TRY(domain(member_or_null(proposal, "codomain"), budget));
  LUMARO_CHECK(engine(specification.validate(budget)));
  LUMARO_CHECK(bound(specification.body, group.context, input.id, measured ? measured->construction : nullptr));

  publish_scope(prepared, document, group.scope, group.context, group.created, changed);

  const json::Value* draft = member(payload, "fromDraft");
  const bool from_draft = draft != nullptr && draft->is_boolean() && draft->get<bool>();
  std::vector<json::Value> sources = LUMARO_TRY(sources_of(snapshot, payload, document, revised, from_draft));

  const json::Value measurement_value = measured ? measured->measurement.to_value() : json::Value(nullptr);
  const ScopeRef scope_ref = group.scope.reference();
  json::Value meaning_payload = json::to_value(specification);
  meaning_payload["scopeRef"] = json::to_value(scope_ref);
  meaning_payload["measurement"] = measurement_value;

  Item item;
  item.id = foundation::id();
  item.notebook_id = snapshot.notebook_id;
  item.item_id = item_id;
  if (revised != nullptr) item.parent_version_id = revised->id;
  item.authored_text = specification.notation();
  item.sources = sources;
  item.scope_id = group.scope.scope_id;
  item.meaning = json::Value{{"family", function_family()}, {"payload", std::move(meaning_payload)}};
  item.context_version_id = group.context.id;

  const ItemRef reference = item.reference();
  const auto held = std::find_if(document.items.begin(), document.items.end(),
                                 [&](const ItemRef& listed) { return listed.item_id == item_id; });
  if (held != document.items.end()) {
    *held = reference;
  } else {
    document.items.push_back(reference);
  }

  if (from_draft) {
    document.review_batch_id = snapshot.batch ? std::optional<std::string>(snapshot.batch->id) : std::nullopt;
    prepared.batch = snapshot.batch;
  }

  prepared.source_checks.push_back(std::move(sources));
  prepared.items.push_back(item);
  prepared.document = std::move(document);

  const Snapshot merged = merge(snapshot, prepared);
  LUMARO_CHECK(check_graph(merged, budget));
  const ResolvedFunction resolved = LUMARO_TRY(resolved_function(merged, item, budget));
  const functions::properties::FunctionAnalysis analysis =
      LUMARO_TRY(engine(functions::properties::analyse(resolved.specification, resolved.environment, budget)));
  LUMARO_CHECK(check_graph(merged, budget));

  json::Value review{{"notation", item.authored_text},
                     {"specification", json::to_value(specification)},
                     {"scopeRef", json::to_value(scope_ref)},
                     {"symbols", json::to_value(group.context.symbols)},
                     {"measurement", measurement_value},
                     {"analysis", json::to_value(analysis)}};
  return Reviewed{std::move(prepared), std::move(review)};
}

}  // namespace lumaro::foundation::geometry::review
