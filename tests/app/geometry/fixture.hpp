// A small notebook for the tests: the group "g" (version "gv", context "c") of
// the connected-algebra fixture, plane constructions whose objects are
// geometry items, and real-function items read in that group, all listed in a
// current document "d".
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/geometry/items.hpp"
#include "app/foundation/records/geometry/records.hpp"
#include "core/budget/budget.hpp"
#include "core/functions/declared.hpp"
#include "core/geometry/constructor.hpp"
#include "core/json/record.hpp"
#include "tests/app/connected/fixture.hpp"
#include "tests/support/counted_budget.hpp"

namespace lumaro::foundation::geometry::testing {

using FExpr = functions::expression::Expr;
using lumaro::geometry::Constructor;

inline FExpr n(std::int64_t value) { return FExpr::rational(value, 1); }
inline FExpr s(const std::string& id) { return FExpr::symbol(id); }
inline FExpr fcall(const std::string& name, FExpr argument) {
  return FExpr(FExpr::FunctionCall{name, std::move(argument)});
}
inline FExpr free_x() { return s("x"); }

inline Constructor point(FExpr x, FExpr y) { return Constructor::FreePoint{std::move(x), std::move(y)}; }

struct Notebook : connected::testing::Group {
  Notebook() {
    Document document;
    document.id = "d";
    document.notebook_id = "n";
    document.algebra_scopes.push_back(scope().reference());
    snapshot.document = std::move(document);
  }

  Document& document() { return *snapshot.document; }

  // A group line, listed in the document too.
  ItemRef listed_line(const std::string& item, const connected::testing::M& meaning) {
    const ItemRef reference = line(item, meaning);
    document().items.push_back(reference);
    return reference;
  }

  // A construction "k" + id with version id + "v", in the group, listed.
  Construction& construction(const std::string& id, bool listed = true) {
    Construction made;
    made.id = id + "v";
    made.construction_id = id;
    made.notebook_id = "n";
    made.title = "Construction " + id;
    made.scope_ref = scope().reference();
    snapshot.geometry.constructions.push_back(std::move(made));
    if (listed) document().constructions.push_back(snapshot.geometry.constructions.back().reference());
    return snapshot.geometry.constructions.back();
  }
  Construction& find(const std::string& id) {
    for (Construction& c : snapshot.geometry.constructions)
      if (c.construction_id == id) return c;
    throw std::logic_error("no construction " + id);
  }

  // A parameter `name` of the construction with a current value.
  std::string parameter(const std::string& construction_id, const std::string& name, std::optional<FExpr> value) {
    Construction& c = find(construction_id);
    const std::string id = parameter_id(construction_id, name);
    c.parameters.push_back(Parameter{id, name, functions::domain::RealDomain::all()});
    c.current_values.insert_or_assign(id, std::move(value));
    return id;
  }

  // A geometry object item `item` (version item + "v") of the construction.
  ItemRef object(const std::string& construction_id, const std::string& item, const Constructor& constructor,
                 std::optional<ItemRef> function = std::nullopt) {
    Item made;
    made.id = item + "v";
    made.notebook_id = "n";
    made.item_id = item;
    made.scope_id = construction_id;
    made.authored_text = item;
    json::Value payload{{"label", item}, {"constructor", json::to_value(constructor)}};
    if (function) payload["functionRef"] = json::to_value(*function);
    made.meaning = json::Value{{"family", geometry_family()}, {"payload", std::move(payload)}};
    snapshot.items.push_back(std::move(made));
    const ItemRef reference = snapshot.items.back().reference();
    find(construction_id).members.push_back(reference);
    document().items.push_back(reference);
    return reference;
  }

  // A function item `item` named `name` with argument item:argument:x.
  ItemRef function(const std::string& item, const std::string& name, FExpr body,
                   std::optional<Measurement> measured = std::nullopt, const std::string& text = "") {
    functions::FunctionSpec spec;
    spec.name = name;
    spec.argument = item + ":argument:x";
    spec.body = std::move(body);
    spec.domain = functions::domain::RealDomain::all();
    spec.codomain = functions::domain::RealDomain::all();
    json::Value payload = json::to_value(spec);
    payload["scopeRef"] = json::to_value(scope().reference());
    payload["measurement"] = measured ? measured->to_value() : json::Value(nullptr);
    Item made;
    made.id = item + "v";
    made.notebook_id = "n";
    made.item_id = item;
    made.scope_id = "g";
    made.authored_text = text.empty() ? name + "(x)" : text;
    made.meaning = json::Value{{"family", function_family()}, {"payload", std::move(payload)}};
    snapshot.items.push_back(std::move(made));
    document().items.push_back(snapshot.items.back().reference());
    return snapshot.items.back().reference();
  }

  Item& item(const std::string& item_id) {
    for (Item& i : snapshot.items.edit())
      if (i.item_id == item_id) return i;
    throw std::logic_error("no item " + item_id);
  }
};

// On a clock that never moves: what these tests check is the answer, which a
// busy machine must not turn into a time limit.
inline algebra::Budget budget() { return lumaro::testing::counted_budget(); }

}  // namespace lumaro::foundation::geometry::testing
