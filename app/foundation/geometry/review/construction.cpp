// Construction edits: a proposed plane construction becomes the next version
// of its record (or a new construction), one new item per object, the moved
// references of the document and the shared group it reads, evaluated exactly
// over the pending change; and the read-only review that shows such a change
// without keeping it.
//
// The steps run in a fixed order and the first refusal ends the edit; the
// snapshot is never changed and whatever was prepared is dropped with the
// failure.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/base/text.hpp"
#include "app/foundation/records/connected/records.hpp"
#include "app/foundation/connected/review/rules.hpp"
#include "app/foundation/geometry/graph.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/merge.hpp"
#include "app/foundation/geometry/operations/evaluation.hpp"
#include "app/foundation/geometry/operations/inputs.hpp"
#include "app/foundation/geometry/resolve.hpp"
#include "app/foundation/geometry/review.hpp"
#include "app/foundation/geometry/values.hpp"
#include "app/foundation/versions.hpp"
#include "core/functions/parser.hpp"
#include "core/geometry/validate.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::foundation::geometry::review {
namespace {

using connected::invalid_data;
using connected::invalid_request;
using connected::present;
using connected::refusal;
using json::member;
using lumaro::geometry::Constructor;
using lumaro::geometry::Object;
using operations::engine;

// Held by a new construction whose payload brings no title; a revision starts from a copy and
// keeps the title it had.
constexpr std::string_view kDefaultTitle = "Construction";

// The constructor fields that hold expressions the learner writes.
constexpr std::string_view kExpressionFields[] = {"x", "y", "radius", "angle", "input", "factor"};

// The title as sent must count at most 120 characters, surrounding white space
// included, and keep something once that is trimmed; the trimmed text is kept.
app::Status apply_title(const json::Value& payload, Construction& working) {
  const std::string* title = json::text_member(payload, "title");
  if (title == nullptr) return {};
  const std::string_view trimmed = base::trim_white_space(*title);
  // The length is counted in Unicode scalars of the untrimmed text, not in bytes. A title of 119
  // letters between two spaces counts 121 and is refused, although 119 would remain after
  // trimming.
  if (trimmed.empty() || core::utf8_scalar_count(*title) > kMaxTitleLength)
    return invalid_request("Give the construction a title of 1–120 characters.");
  working.title = std::string(trimmed);
  return {};
}

// A parameter name is one symbol of the function notation, once per list.
app::Status check_parameter_name(std::string_view name, const std::vector<Parameter>& earlier) {
  // Parsing is the test for a usable name: text the parser rejects fails with the parser's error,
  // while text such as "a+1" parses to something other than a symbol and is refused below.
  const Expr parsed = LUMARO_TRY(engine(functions::parser::parse(name)));
  const bool repeated =
      std::any_of(earlier.begin(), earlier.end(), [&](const Parameter& held) { return held.name == name; });
  if (std::get_if<Expr::Symbol>(&parsed) == nullptr || repeated)
    return invalid_request("Choose distinct parameter identifiers.");
  return {};
}

// The payload's parameter list, when it has one, replaces the construction's.
app::Status apply_parameters(const json::Value& payload, Construction& working, algebra::Budget& budget) {
  // The new list is built apart and moved into the construction only once each entry has passed. A
  // missing or non-array member keeps the present parameters, whereas an empty array removes them
  // all.
  const json::Value* list = member(payload, "parameters");
  if (list == nullptr || !list->is_array()) return {};
  if (list->size() > kMaxParameters) return invalid_request("Use at most eight construction parameters.");
  std::vector<Parameter> parameters;
  parameters.reserve(list->size());
  for (const json::Value& element : *list) {
    const std::string name(LUMARO_TRY(value(element, "name")));
    LUMARO_CHECK(check_parameter_name(name, parameters));
    const std::string* given_id = json::text_member(element, "id");
    Parameter parameter;
    // A sent id is taken unchecked here; check_identities tests it later. The derived id needs
    // construction_id, which the caller has therefore set before this runs.
    parameter.id = given_id != nullptr ? *given_id : parameter_id(working.construction_id, name);
    parameter.name = name;
    // A parameter without a domain passes null on, which the reader refuses as invalid data, so
    // there is no default domain.
    parameter.domain = LUMARO_TRY(domain(connected::member_or_null(element, "domain"), budget));
    parameters.push_back(std::move(parameter));
  }
  // Current values keyed by the replaced parameters' ids are still in place after this;
  // settle_current_values clears them.
  working.parameters = std::move(parameters);
  return {};
}

// Shared symbol names, then parameter names, to the ids they stand for.
app::Result<Bindings> names_for(const Context& context, const Construction& working) {
  // Written expressions use names, but the records hold ids, so this table is what turns one into
  // the other. It must be built after the parameters are final, or their names would be left
  // unreplaced.
  Bindings names;
  for (const scalar::Symbol& symbol : context.symbols) names.insert_or_assign(symbol.name, Expr::symbol(symbol.id));
  for (const Parameter& parameter : working.parameters) {
    // A shared symbol "t" and a parameter "t" would leave a written t with two meanings, so the
    // clash is refused instead of letting one hide the other.
    if (names.contains(parameter.name))
      return invalid_request("A construction parameter needs a name distinct from the shared symbols.");
    names.insert_or_assign(parameter.name, Expr::symbol(parameter.id));
  }
  return names;
}

// The payload's current values, each naming its parameter by id or by name and
// lying inside that parameter's domain.
app::Status apply_current_values(const json::Value& payload, Construction& working, algebra::Budget& budget) {
  // Keys are looked up in the parameter list as this edit leaves it, so a value may be sent
  // together with the parameter it belongs to. Parameters that are not mentioned keep the value
  // they had.
  const json::Value* values = member(payload, "currentValues");
  if (values == nullptr || !values->is_object()) return {};
  for (const auto& [key, given] : values->items()) {
    // An id and a name lead to the same entry, because the value is stored under the parameter's
    // id whichever was sent. If an object holds both, the one met later replaces the other.
    const auto chosen = std::find_if(working.parameters.begin(), working.parameters.end(),
                                     [&](const Parameter& held) { return held.id == key || held.name == key; });
    if (chosen == working.parameters.end()) return invalid_request("Set a declared construction parameter.");
    // Null empties the value but keeps the entry, which differs from leaving the key out: that
    // would keep a revised construction's earlier value.
    if (given.is_null()) {
      working.current_values.insert_or_assign(chosen->id, std::nullopt);
      continue;
    }
    Expr exact = LUMARO_TRY(operations::exact(given, budget));
    // The answer has three outcomes: inside, outside or unsettled. With a domain from 0 to 1, an
    // input of 2 is outside and gives "outside_domain"; only a proven yes reaches the assignment.
    const std::optional<bool> inside = LUMARO_TRY(engine(chosen->domain.contains(exact.nominal(), budget)));
    // An order exact comparison cannot settle is no proof of membership.
    if (!inside)
      return refusal("membership_unavailable", "Exact domain membership is unresolved for this input.");
    if (!*inside) return refusal("outside_domain", "The construction input is outside its admitted domain.");
    working.current_values.insert_or_assign(chosen->id, std::move(exact));
  }
  return {};
}

// Parameter ids serve as symbols in the objects' expressions and as keys of the current values, so
// two parameters with one id would share a value. The construction's own id as prefix ties each of
// them to this construction.
app::Status check_identities(const Construction& working) {
  const std::string prefix = working.construction_id + std::string(kParameterInfix);
  for (std::size_t i = 0; i < working.parameters.size(); ++i) {
    const std::string& id = working.parameters[i].id;
    // Only the entries before i are compared, which meets each pair once; for the first parameter
    // the range is empty.
    const bool repeated = std::any_of(working.parameters.begin(), working.parameters.begin() + i,
                                      [&](const Parameter& earlier) { return earlier.id == id; });
    if (repeated || !id.starts_with(prefix))
      return invalid_request("Each construction parameter needs a distinct local identity.");
  }
  return {};
}

// Exactly one entry per parameter: values of parameters no longer declared go.
void settle_current_values(Construction& working) {
  // Stale entries go first, then missing ones are added empty; try_emplace leaves existing values
  // alone. With values a=1 and b=2 and parameters a and c, the result is a=1 and c without a
  // value.
  std::erase_if(working.current_values, [&](const auto& entry) {
    return std::none_of(working.parameters.begin(), working.parameters.end(),
                        [&](const Parameter& held) { return held.id == entry.first; });
  });
  for (const Parameter& parameter : working.parameters) working.current_values.try_emplace(parameter.id);
}

// One object of the payload, its written expressions read with the names of
// the group and the parameters.
app::Result<Object> read_object(const json::Value& element, const Bindings& names) {
  // This is the object's own copy of the constructor, so the payload stays as sent while the
  // fields are rewritten in place.
  json::Value constructor = connected::member_or_null(element, "constructor");
  if (constructor.is_object()) {
    // Each field is replaced by the JSON form of its checked expression, with ids for names,
    // before the constructor is read as a whole. Absent fields are skipped, so the same loop
    // serves constructors with different fields; whether a needed one is missing is left to the
    // reader below.
    for (const std::string_view field : kExpressionFields) {
      const auto found = constructor.find(std::string(field));
      if (found == constructor.end()) continue;
      *found = json::to_value(LUMARO_TRY(raw_body(*found, names)));
    }
  }
  std::string object_id(LUMARO_TRY(value(element, "id")));
  std::string label(LUMARO_TRY(value(element, "label")));
  // A reader failure is turned into the plain invalid-data refusal; its own detail is not passed
  // on.
  json::Result<Constructor> read = Constructor::read(constructor);
  if (!read) return invalid_data();
  return Object{std::move(object_id), std::move(label), std::move(*read)};
}

// A sent list stands for the whole construction: objects it leaves out are gone from the new
// version, and an empty array leaves none. Without a list, a revision reuses its recorded objects
// and a new construction starts empty.
app::Result<std::vector<Object>> read_objects(const Snapshot& snapshot, const json::Value& payload,
                                              const Construction* revised, const Bindings& names) {
  const json::Value* list = member(payload, "objects");
  if (list == nullptr || !list->is_array()) {
    if (revised == nullptr) return std::vector<Object>();
    return objects(snapshot, *revised);
  }
  std::vector<Object> read;
  read.reserve(list->size());
  for (const json::Value& element : *list) read.push_back(LUMARO_TRY(read_object(element, names)));
  return read;
}

// Compares symbols by id, not by name. A written name with no binding is left in place by the
// substitution and is caught here: with only t declared, a·t still holds a. Recorded objects are
// tested too, so dropping a parameter they still use is refused.
app::Status check_bound(const std::vector<Object>& objects, const Context& context, const Construction& working) {
  const auto declared = [&](const std::string& symbol) {
    return std::any_of(context.symbols.begin(), context.symbols.end(),
                       [&](const scalar::Symbol& held) { return held.id == symbol; }) ||
           std::any_of(working.parameters.begin(), working.parameters.end(),
                       [&](const Parameter& held) { return held.id == symbol; });
  };
  for (const Object& object : objects) {
    for (const Expr* expression : object.constructor.expressions()) {
      for (const std::string& symbol : expression->symbols()) {
        if (!declared(symbol))
          return refusal("unbound_symbols", "Declare every shared symbol or driving parameter before accepting.");
      }
    }
  }
  return {};
}

// The function item a point on a graph or a curve follows: an item the new
// document lists, and a real function.
app::Result<std::optional<ItemRef>> followed_function(const Snapshot& snapshot, const Document& document,
                                                      const Constructor& constructor) {
  // Stays null for constructors that follow no function, which is a success with an empty result
  // and not a failure.
  const std::string* function = nullptr;
  if (const auto* on = std::get_if<Constructor::PointOnFunction>(&constructor)) function = &on->function;
  if (const auto* curve = std::get_if<Constructor::FunctionCurve>(&constructor)) function = &curve->function;
  if (function == nullptr) return std::optional<ItemRef>();
  // The search runs over the pending document, and the entry found carries a version id, so the
  // object is tied to the exact function version that document lists.
  const auto listed = std::find_if(document.items.begin(), document.items.end(),
                                   [&](const ItemRef& held) { return held.item_id == *function; });
  if (listed == document.items.end()) return invalid_request("Choose an active function specification.");
  const Item* item = LUMARO_TRY(item_for(snapshot, json::Value{{"item", json::to_value(*listed)}}));
  if (!is_function(*item)) return invalid_request("Choose an explicit real function specification.");
  return std::optional<ItemRef>(*listed);
}

// Null for a new construction, for an object the revised version did not have, and when the
// snapshot holds no item with both ids. The pointer reaches into the snapshot and lasts no longer
// than it does.
const Item* previous_item(const Snapshot& snapshot, const Construction* revised, const std::string& object_id) {
  if (revised == nullptr) return nullptr;
  const auto member = std::find_if(revised->members.begin(), revised->members.end(),
                                   [&](const ItemRef& held) { return held.item_id == object_id; });
  if (member == revised->members.end()) return nullptr;
  // The item id alone is not enough, since versions of one item share it; the version id picks the
  // one the revised construction used.
  const auto found = std::find_if(snapshot.items.begin(), snapshot.items.end(), [&](const Item& item) {
    return item.item_id == member->item_id && item.id == member->version_id;
  });
  return found == snapshot.items.end() ? nullptr : &*found;
}

// A new item for every object, in object order, each the next version of the
// object's item in the revised construction when it had one.
app::Status object_items(const Snapshot& snapshot, const Construction* revised, const std::vector<Object>& objects,
                         const Context& context, const Document& document, Construction& working,
                         Prepared& prepared) {
  // A revision's working copy still lists the old members, which would otherwise stand beside the
  // new ones.
  working.members.clear();
  for (const Object& object : objects) {
    const Item* previous = previous_item(snapshot, revised, object.id);
    const std::optional<ItemRef> function = LUMARO_TRY(followed_function(snapshot, document, object.constructor));

    Item item;
    item.id = id();
    item.notebook_id = snapshot.notebook_id;
    item.item_id = object.id;
    // Sources carry over from the previous version, so revising an object does not lose them. An
    // object without a previous item starts with neither parent nor sources.
    if (previous != nullptr) {
      item.parent_version_id = previous->id;
      item.sources = previous->sources;
    }
    item.authored_text = object.label;
    // The construction's id as scope marks who owns the item; the ownership test below relies on
    // it.
    item.scope_id = working.construction_id;
    item.meaning = json::Value{
        {"family", geometry_family()},
        {"payload",
         {{"kind", "geometryObject"},
          {"label", object.label},
          {"constructor", json::to_value(object.constructor)},
          {"constructionId", working.construction_id},
          {"functionRef", function ? json::to_value(*function) : json::Value(nullptr)}}}};
    item.context_version_id = context.id;

    // Looks through all items in the snapshot, whether or not the document lists them. Earlier
    // versions of the same object pass because they share this construction's id as scope; the
    // same item id under another scope is refused.
    const bool owned_elsewhere = std::any_of(snapshot.items.begin(), snapshot.items.end(), [&](const Item& held) {
      return held.item_id == object.id && held.scope_id != working.construction_id;
    });
    if (owned_elsewhere) return invalid_request("An object already belongs to another construction or item.");

    // The reference is taken before the item is moved away, as the move may leave its ids empty.
    working.members.push_back(item.reference());
    prepared.items.push_back(std::move(item));
  }
  return {};
}

// The old members leave the document's items and the new ones go last; the
// construction's reference moves to the new version.
void update_document(const Construction* revised, const Construction& working, Document& document) {
  // Entries are matched by item id, so references to objects dropped from the construction leave
  // as well. With items f, A, B and new members A and C, the document ends with f, A, C, where A
  // points to its new version.
  if (revised != nullptr) {
    std::erase_if(document.items, [&](const ItemRef& held) {
      return std::any_of(revised->members.begin(), revised->members.end(),
                         [&](const ItemRef& old) { return old.item_id == held.item_id; });
    });
  }
  document.items.insert(document.items.end(), working.members.begin(), working.members.end());
  // An existing entry is overwritten where it stands, which keeps the order of constructions; a
  // new one goes last.
  const auto listed = std::find_if(document.constructions.begin(), document.constructions.end(),
                                   [&](const ConstructionRef& held) { return held.construction_id == working.construction_id; });
  if (listed != document.constructions.end()) {
    *listed = working.reference();
  } else {
    document.constructions.push_back(working.reference());
  }
}

}  // namespace

app::Result<Reviewed> construction_prepare(const Snapshot& snapshot, const json::Value& payload,
                                           algebra::Budget& budget) {
  Fresh opened = LUMARO_TRY(fresh(snapshot, payload));
  Prepared& prepared = opened.prepared;
  Document& document = opened.document;

  // Null means a new construction throughout the rest of the function; otherwise it points into
  // the snapshot, which stays unchanged.
  const Construction* revised = nullptr;
  if (present(payload, "constructionRef") != nullptr) revised = LUMARO_TRY(active(snapshot, payload));

  // A revision keeps its group unless the proposal names another.
  json::Value scoped = payload;
  if (revised != nullptr && scoped.is_object() && present(scoped, "scopeRef") == nullptr)
    scoped["scopeRef"] = json::to_value(revised->scope_ref);
  ChosenScope chosen = LUMARO_TRY(chosen_scope(snapshot, scoped, prepared, document));
  const bool changed = LUMARO_TRY(givens(payload, chosen.context, budget));
  // This must come before any reference to the group or its context is taken: changed givens can
  // give both new versions, and the construction and its items have to record those.
  publish_scope(prepared, document, chosen.scope, chosen.context, chosen.created, changed);
  const Context& context = chosen.context;

  Construction working;
  if (revised != nullptr) {
    // The copy keeps the construction's lasting id, title, parameters and values as starting
    // points; only the version id is new, with the old one as parent.
    working = *revised;
    working.parent_version_id = revised->id;
    working.id = id();
  } else {
    working.id = id();
    working.construction_id = id();
    // Only new constructions are counted: with eight listed a ninth is refused, while a revision
    // of one of the eight goes through.
    if (document.constructions.size() >= kMaxConstructions) return invalid_request("Use at most eight constructions.");
    working.notebook_id = snapshot.notebook_id;
    working.title = std::string(kDefaultTitle);
  }
  working.scope_ref = chosen.scope.reference();

  LUMARO_CHECK(apply_title(payload, working));
  // The order from here on matters: parameters come before the name table and the values that
  // refer to them, and the values are settled last, when the list of ids has been checked.
  LUMARO_CHECK(apply_parameters(payload, working, budget));
  const Bindings names = LUMARO_TRY(names_for(context, working));
  LUMARO_CHECK(apply_current_values(payload, working, budget));
  LUMARO_CHECK(check_identities(working));
  settle_current_values(working);

  std::vector<Object> objects = LUMARO_TRY(read_objects(snapshot, payload, revised, names));
  // Removal works on the sent list as well as on recorded objects, and an id that matches nothing
  // changes nothing. It precedes validation, so the remaining objects are judged without the
  // removed one.
  if (const std::string* removed = json::text_member(payload, "removeObjectId"))
    std::erase_if(objects, [&](const Object& object) { return object.id == *removed; });
  LUMARO_CHECK(engine(lumaro::geometry::validate(objects, budget)));
  LUMARO_CHECK(check_bound(objects, context, working));

  // This fills the working members, which update_document then lists and the staged construction
  // carries, so neither of those steps can move ahead of it.
  LUMARO_CHECK(object_items(snapshot, revised, objects, context, document, working, prepared));
  update_document(revised, working, document);
  prepared.geometry.selection =
      json::Value{{"constructionId", working.construction_id},
                  {"objectId", objects.empty() ? json::Value(nullptr) : json::Value(objects.front().id)}};
  prepared.geometry.stage(working);
  // The document is copied into the change only after its references have moved; later edits to
  // the local one would not reach it.
  prepared.document = document;

  // The checks below read the snapshot with the change laid over it, so the new construction
  // version and its new items are what gets tested, before anything is handed back.
  const Snapshot merged = merge(snapshot, prepared);
  LUMARO_CHECK(check_graph(merged, budget));
  const GroupValues inputs = LUMARO_TRY(values(merged, working, budget));
  const FunctionTable functions = LUMARO_TRY(functions_for(merged, working, budget));
  const operations::ConstructionEvaluation evaluated =
      LUMARO_TRY(operations::construction_evaluation(objects, inputs, functions, budget));
  // The first invalid object refuses the edit with its own message, or an empty one if it has no
  // diagnostic. Results with another status do not stop the edit and appear in the review.
  for (const lumaro::geometry::ObjectResult& result : evaluated.results) {
    if (result.status != lumaro::geometry::ObjectStatus::Invalid) continue;
    return refusal("invalid_geometry", result.diagnostic ? result.diagnostic->message : std::string());
  }

  // Built before the prepared change is moved into the result, from the same objects and
  // evaluation that were just checked, so the review shows what the change holds.
  json::Value review{{"construction", working.to_value()},
                     {"objects", json::to_value(objects)},
                     {"evaluation", LUMARO_TRY(operations::tag_evaluation(evaluated.results, evaluated.approximate))},
                     {"symbols", json::to_value(context.symbols)}};
  return Reviewed{std::move(prepared), std::move(review)};
}

// Runs the full preparation, so a proposal is refused here for the same reasons as a real edit.
// Only the review value is moved out; the prepared change ends with the local result.
app::Result<json::Value> review(const Snapshot& snapshot, const json::Value& payload, std::string_view command) {
  algebra::Budget budget = algebra::Budget::default_();
  Reviewed made = command == "review_function_specification" ? LUMARO_TRY(function_prepare(snapshot, payload, budget))
                                                              : LUMARO_TRY(construction_prepare(snapshot, payload, budget));
  return std::move(made.review);
}

}  // namespace lumaro::foundation::geometry::review
