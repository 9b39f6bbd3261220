// A notebook holding one accepted table and, when asked, probability items
// beside it: the fixture of the data operation, membership and model-data
// comparison tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/foundation/edit/prepare.hpp"
#include "core/data/model/specification.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::data::testing {

// The function is inline because several test files include this header, and each would otherwise
// define it again.
inline json::Value Jo(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

// The id also serves as the name. It is copied into `id` first and moved into `name` afterwards;
// in the opposite order the id would be read after its text had been moved away.
inline lumaro::data::Column column(std::string id, lumaro::data::ColumnKind kind,
                                   std::vector<lumaro::data::Level> levels = {}) {
  lumaro::data::Column c;
  c.id = id;
  c.name = std::move(id);
  c.kind = kind;
  c.categoryLevels = std::move(levels);
  return c;
}

// score (numeric, "pt"), colour (r, g, b), even (Boolean), group (a, b), note (text).
inline lumaro::data::Specification throws_schema() {
  using lumaro::data::ColumnKind;
  lumaro::data::Specification s;
  s.kind = "dataInvestigation";
  s.name = "Throws";
  s.observationUnit = "one throw";
  // Score is built apart from the list because column() takes no unit.
  lumaro::data::Column score = column("score", ColumnKind::Numeric);
  score.unitLabel = "pt";
  s.columns = {score,
               column("colour", ColumnKind::Categorical, {{"r", "Red"}, {"g", "Green"}, {"b", "Blue"}}),
               column("even", ColumnKind::Boolean),
               column("group", ColumnKind::Categorical, {{"a", "A"}, {"b", "B"}}),
               column("note", ColumnKind::Text)};
  return s;
}

// A probability model over atoms o0..o(n-1) with the given exact weights; X
// gives each atom its value; the event E holds the atoms listed in `event`.
inline json::Value die_model(const std::vector<std::string>& weights, const std::vector<std::string>& values,
                             const std::vector<std::size_t>& event, std::vector<json::Value>& bindings) {
  // The loop runs over `weights` and reads `values` at the same index, so `values` must be at
  // least as long. Event indexes are not checked: one beyond the last weight would name an atom
  // that the space does not list.
  json::Value outcomes = json::Value::array();
  json::Value law = json::Value::array();
  json::Value table = json::Value::array();
  json::Value keys = json::Value::array();
  // The bindings are an output, and whatever the caller left in them is discarded.
  bindings.clear();
  for (std::size_t i = 0; i < weights.size(); ++i) {
    const std::string id = "o" + std::to_string(i);
    outcomes.push_back({{"id", id}, {"label", "Outcome " + std::to_string(i)}});
    const json::Value atom{{"id", id}, {"kind", "atom"}};
    law.push_back({{"inputId", "w" + std::to_string(i)}, {"outcome", atom}});
    table.push_back({{"inputId", "x" + std::to_string(i)}, {"outcome", atom}});
    // Each atom adds its weight and then its value, giving w0, x0, w1, x1 and so on. The weight of
    // atom i is therefore at index 2*i.
    bindings.push_back({{"binding", {{"kind", "local"}, {"value", weights[i]}}},
                        {"inputId", "w" + std::to_string(i)},
                        {"sources", json::Value::array()}});
    bindings.push_back({{"binding", {{"kind", "local"}, {"value", values[i]}}},
                        {"inputId", "x" + std::to_string(i)},
                        {"sources", json::Value::array()}});
  }
  // An event of {1, 3} becomes the keys o1 and o3; an empty list gives an event that holds no
  // atom.
  for (const std::size_t i : event) keys.push_back({{"id", "o" + std::to_string(i)}, {"kind", "atom"}});
  json::Value expression = json::Value::object();
  expression["keys"] = keys;
  expression["kind"] = "outcomes";
  json::Value one_event = json::Value::object();
  one_event["expression"] = expression;
  one_event["id"] = "E";
  one_event["name"] = "E";
  json::Value definition = json::Value::object();
  definition["entries"] = table;
  definition["kind"] = "valueTable";
  json::Value variable = json::Value::object();
  variable["definition"] = definition;
  variable["id"] = "X";
  variable["name"] = "Score";
  json::Value spec = json::Value::object();
  spec["events"] = json::Value::array();
  spec["events"].push_back(one_event);
  spec["experiment"] = "One throw";
  spec["kind"] = "probabilityInvestigation";
  // The law names its weights by input id only, and the numbers stay in the bindings. Two models
  // with as many atoms and the same event share one specification, whatever their weights.
  spec["law"] = json::Value{{"entries", law}, {"kind", "probabilities"}};
  spec["name"] = "Die";
  spec["parameters"] = json::Value::array();
  spec["space"] = json::Value{{"kind", "atoms"}, {"outcomes", outcomes}};
  spec["variables"] = json::Value::array();
  spec["variables"].push_back(variable);
  return spec;
}

// The snapshot moves forward with each successful edit, so a test can accept a table and then
// models on top of it, each edit building on the document the previous one left.
struct Throws {
  Snapshot snapshot;
  ItemRef item;
  std::vector<ItemRef> models;

  // The notebook, draft and source ids are set before the edit, because the edit hands the whole
  // snapshot to the preparation. If the table is refused, `item` stays at its default.
  explicit Throws(const std::string& csv, const lumaro::data::Specification& schema = throws_schema()) {
    snapshot.notebook_id = "n";
    snapshot.draft.id = "draft";
    snapshot.draft.notebook_id = "n";
    snapshot.source_revision_id = "src";
    const Prepared made = edit("accept_data", json::Value{{"mappingConfirmed", true},
                                                          {"text", csv},
                                                          {"specification", json::to_value(schema)}});
    if (!made.items.empty()) item = made.items.front().reference();
  }

  Prepared edit(std::string_view action, json::Value payload) {
    // Each edit names the current document as its base, overwriting any base in the payload; the
    // first edit has none and sends null.
    payload["baseDocumentId"] = snapshot.document ? json::Value(snapshot.document->id) : json::Value(nullptr);
    app::Result<Prepared> made = foundation::prepare(action, json::Value{{"payload", payload}}, snapshot);
    EXPECT_TRUE(made.has_value()) << action << ": " << (made ? "" : made.error().message);
    // The failure is already recorded, and the snapshot stays as it was. Callers recognise the
    // empty answer by its lack of items.
    if (!made) return {};
    snapshot.document = *made->document;
    // The list is rebuilt in the order of the new document, taking each item from the fresh ones
    // or those already held. After a model is accepted beside a table, the table comes from the
    // held items and the model from the fresh ones; a held item that the document no longer lists
    // drops out.
    SharedList<Item> items;
    for (const ItemRef& listed : snapshot.document->items) {
      for (const Item& fresh : made->items)
        if (fresh.reference() == listed) items.push_back(fresh);
      for (const Item& held : snapshot.items)
        if (held.reference() == listed) items.push_back(held);
    }
    snapshot.items = items;
    // New contexts and versions go to the end, which is what lets context() and version() answer
    // the latest by taking the last.
    for (const auto& c : made->data.contexts) snapshot.data.contexts.push_back(c);
    for (const auto& v : made->data.versions) snapshot.data.versions.push_back(v);
    for (const auto& [id, rows] : made->data.rows) snapshot.data.rows.emplace(id, rows);
    for (const auto& c : made->probability) snapshot.probability.contexts.push_back(c);
    // The result is moved out only here, after the loops above have finished reading it.
    return std::move(*made);
  }

  // Accepts a probability model and answers {"item", "contextId"} for a comparison's "model".
  json::Value accept_model(const json::Value& specification, const std::vector<json::Value>& bindings,
                           json::Value extra = json::Value::object()) {
    // The four members set here win over those of the same name in `extra`, which is left for
    // additional payload members.
    extra["mappingConfirmed"] = true;
    extra["text"] = "model";
    extra["specification"] = specification;
    extra["bindings"] = bindings;
    const Prepared made = edit("accept_probability", std::move(extra));
    // The answer is a default value when the model was refused; edit() has recorded the failure by
    // then.
    if (made.items.empty() || made.probability.empty()) return json::Value();
    models.push_back(made.items.front().reference());
    return json::Value{{"item", json::to_value(made.items.front().reference())},
                       {"contextId", made.probability.front().id}};
  }

  // The item and operation given here replace any that `extra` holds, so the arguments of an
  // analysis can be passed on whole.
  json::Value ask(std::string_view operation, json::Value extra = json::Value::object()) const {
    extra["item"] = json::to_value(item);
    extra["operation"] = std::string(operation);
    return extra;
  }

  // This needs an accepted table: before one there is no last context or version to refer to.
  const DataContext& context() const { return snapshot.data.contexts.back(); }
  const DataVersion& version() const { return snapshot.data.versions.back(); }
};

}  // namespace lumaro::foundation::data::testing
