/*
 * Copies a group into an independent one and can carry a recalculated result into it. Two maps,
 * from old symbol ids and old item ids to new ones, are completed first and then applied to the
 * lines, bindings, context, conditions and systems. Adoption has two halves: the first runs before
 * the copying, on the origin's symbols, since it can add and remove conditions; the second runs
 * afterwards, since it may overwrite a copied line. The whole is checked as a working snapshot
 * before it is published.
 */
#include "app/foundation/connected/review/branch.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/base/text.hpp"
#include "app/foundation/connected/graph.hpp"
#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/connected/operations/operation.hpp"
#include "app/foundation/connected/publish.hpp"
#include "app/foundation/connected/review/rules.hpp"
#include "app/foundation/connected/review/steps.hpp"
#include "app/foundation/versions.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::foundation::connected::review {
namespace {

using algebra::Meaning;
using scalar::Expr;

constexpr std::size_t kMaxBranchTitle = 120;
constexpr std::string_view kBranchTitle = "A new branch";

// What the first half of an adoption hands to the second.
struct Adoption {
  // Empty when nothing is adopted or the result has no meaning payload; conditions of the result
  // may still have joined the branch.
  std::optional<Meaning> meaning;
  // The operation's whole answer, kept for its input closure, from which the second half gathers
  // sources.
  json::Value answer;
};

void append_list(std::vector<json::Value>& into, const json::Value& list) {
  if (list.is_array()) into.insert(into.end(), list.begin(), list.end());
}

// A negative, fractional, textual or absent index gives nothing, and the result is then adopted as
// a whole.
std::optional<std::size_t> case_index(const json::Value& request) {
  const json::Value& index = member_or_null(request, "caseIndex");
  if (index.is_number_unsigned()) return index.get<std::size_t>();
  if (index.is_number_integer() && index.get<std::int64_t>() >= 0)
    return static_cast<std::size_t>(index.get<std::int64_t>());
  return std::nullopt;
}

app::Result<Expr> expression(const json::Value& value) { return read(json::from_value<Expr>(value)); }

// A "ne" condition on the argument of an adopted function is folded into its
// body as the factor d/d, so the function has no value exactly there.
app::Status fold_exclusions(Meaning::FunctionDefinition& function, std::vector<json::Value>& conditions) {
  std::vector<json::Value> kept;
  for (json::Value& condition : conditions) {
    const Expr left = LUMARO_TRY(expression(member_or_null(condition, "left")));
    const Expr right = LUMARO_TRY(expression(member_or_null(condition, "right")));
    const Expr d = algebra::difference(left, right);
    std::set<std::string> symbols;
    d.symbols(symbols);
    const json::Value& op = member_or_null(condition, "operator");
    // The argument and the conditions both still carry the origin's symbol ids here, so they can
    // be compared directly. A condition with another operator, or one that does not involve the
    // argument, stays a condition of the branch.
    if (symbols.contains(function.argument) && op.is_string() && op.get_ref<const std::string&>() == "ne") {
      // For t ≠ 2, d is t - 2 and a body b becomes b · (t - 2)/(t - 2), which has no value at t =
      // 2 and equals b elsewhere. A further exclusion wraps this product again.
      function.body = Expr::Multiply{{std::move(function.body), Expr::Divide{d, d}}};
      continue;
    }
    kept.push_back(std::move(condition));
  }
  conditions = std::move(kept);
  return {};
}

// Runs the request on the origin and takes its established result (or one
// case of it): its conditions join the branch's, its meaning is adopted.
app::Result<Adoption> adopt_first(const Snapshot& snapshot, const Scope& origin, const json::Value& adopt,
                                  std::vector<json::Value>& conditions) {
  json::Value request = adopt;
  // The origin's reference replaces any scope in the request, so the result is recalculated on the
  // very version being branched.
  request["scope"] = json::to_value(origin.reference());
  algebra::Budget budget = algebra::Budget::default_();
  Adoption adoption;
  adoption.answer = LUMARO_TRY(operations::operation(snapshot, request, budget));
  const json::Value& outcome = member_or_null(adoption.answer, "outcome");
  if (!outcome.is_string() || outcome.get_ref<const std::string&>() != "established")
    return invalid_request("Recalculate an established result before adopting it.");
  json::Value result = member_or_null(adoption.answer, "result");
  // Conditions of the result as a whole apply to each of its cases too, so they join whether or
  // not a case is chosen.
  append_list(conditions, member_or_null(result, "conditions"));
  if (const std::optional<std::size_t> index = case_index(request)) {
    const json::Value& cases = member_or_null(result, "cases");
    // With two cases, indexes 0 and 1 pass and 2 is refused.
    if (!cases.is_array() || cases.size() <= *index) return invalid_request("Choose a case from this result.");
    // This has to be a copy: assigning to result below destroys the tree that cases points into.
    const json::Value chosen = cases[*index];
    append_list(conditions, member_or_null(chosen, "conditions"));
    result = member_or_null(chosen, "result");
  }
  const json::Value& payload = member_or_null(member_or_null(result, "meaning"), "payload");
  // A result without a meaning object still contributes its conditions; branch then skips the
  // second half.
  if (!payload.is_object()) return adoption;
  adoption.meaning = LUMARO_TRY(read(json::from_value<Meaning>(payload)));
  // Only a function has an argument of its own. A condition left on it would go to add_conditions,
  // which refuses symbols the context does not list.
  if (auto* function = std::get_if<Meaning::FunctionDefinition>(&*adoption.meaning))
    LUMARO_CHECK(fold_exclusions(*function, conditions));
  return adoption;
}

model::DraftVersion typed_draft(const Snapshot& snapshot, std::string text) {
  model::DraftVersion draft;
  draft.id = id();
  draft.notebook_id = snapshot.notebook_id;
  draft.text = std::move(text);
  draft.origin = model::InputOrigin(model::InputOrigin::Typed{});
  return draft;
}

// Names the draft by id only, so the code that uses this source also has to add the draft to the
// edit.
json::Value typed_source(const model::DraftVersion& draft) {
  return json::Value{{"kind", "typed"}, {"draftVersionId", draft.id}};
}

// A line the branch writes itself, with no earlier version.
Item authored_line(const Snapshot& snapshot, const Scope& group, const Meaning& meaning, const std::string& text,
                   std::vector<json::Value> sources) {
  Item line;
  line.id = id();
  line.notebook_id = snapshot.notebook_id;
  line.item_id = id();
  line.authored_text = text;
  line.sources = std::move(sources);
  line.scope_id = group.scope_id;
  line.meaning = envelope(meaning);
  return line;
}

// The pointer reaches into the given meaning and is valid only as long as that meaning lives.
// Meanings that define no name, such as relations, give null.
const std::string* defined_name(const Meaning& meaning) {
  if (const auto* f = std::get_if<Meaning::FunctionDefinition>(&meaning)) return &f->function;
  if (const auto* s = std::get_if<Meaning::ScalarDefinition>(&meaning)) return &s->symbol;
  return nullptr;
}

// Places the adopted meaning into the branch: a new last member, or the new
// meaning of the copy that publishes the same definition. Gives its itemId.
app::Result<std::string> adopt_second(const Snapshot& snapshot, const Scope& origin, const Adoption& adoption,
                                      const NameMap& symbols, Scope& group, Prepared& prepared, Document& document) {
  // Needs adoption.meaning to be set. The remap comes before the text is made and the name is
  // compared, so both use the branch's symbols.
  const Meaning rewritten = adoption.meaning->remap(symbols);
  LUMARO_CHECK(validate_authored_meaning(rewritten));
  model::DraftVersion draft = typed_draft(snapshot, rewritten.latex());
  // The new draft comes first, followed by the sources of the lines the result was derived from,
  // with equal sources entered once.
  std::vector<json::Value> sources{typed_source(draft)};
  const std::vector<ItemRef> closure = LUMARO_TRY(
      read(json::from_value<std::vector<ItemRef>>(member_or_null(member_or_null(adoption.answer, "inputs"), "closure"))));
  for (const ItemRef& reference : closure) {
    // The closure names versions in the origin, where the operation ran, so the lookup goes there
    // and not to the copies.
    const Item* input = LUMARO_TRY(member(snapshot, origin, reference));
    for (const json::Value& source : input->sources) {
      if (std::none_of(sources.begin(), sources.end(), [&](const json::Value& s) { return json::equal(s, source); }))
        sources.push_back(source);
    }
  }

  std::string adopted;
  // Adding a line for a name that a copy already defines would leave two definitions of it, so a
  // definition overwrites that copy. Other meanings become a new last member.
  if (const std::string* name = defined_name(rewritten)) {
    const auto publisher = std::find_if(prepared.items.begin(), prepared.items.end(), [&](const Item& item) {
      app::Result<Meaning> held = meaning(item);
      if (!held) return false;
      const std::string* held_name = defined_name(*held);
      return held_name != nullptr && *held_name == *name;
    });
    if (publisher == prepared.items.end()) return invalid_request("The result publisher is missing from the branch.");
    // The copy keeps its id and item_id, so the references already placed in the group and the
    // document still name it.
    publisher->meaning = envelope(rewritten);
    publisher->authored_text = draft.text;
    publisher->sources = std::move(sources);
    adopted = publisher->item_id;
  } else {
    Item line = authored_line(snapshot, group, rewritten, draft.text, std::move(sources));
    group.members.push_back(line.reference());
    document.items.push_back(line.reference());
    adopted = line.item_id;
    prepared.items.push_back(std::move(line));
  }
  prepared.drafts.push_back(std::move(draft));
  return adopted;
}

app::Result<std::string> branch_title(const json::Value& payload) {
  const json::Value& given = member_or_null(payload, "title");
  // An absent or non-string title takes the default. A blank string does not: it trims to length 0
  // and is refused.
  const std::string_view raw = given.is_string() ? std::string_view(given.get_ref<const std::string&>()) : kBranchTitle;
  const std::string_view trimmed = base::trim_white_space(raw);
  // Counted in Unicode scalars after trimming, so 120 two-byte letters pass although they take 240
  // bytes.
  const std::size_t length = core::utf8_scalar_count(trimmed);
  if (length == 0 || length > kMaxBranchTitle) return invalid_request("Give the branch a title of 1–120 characters.");
  return std::string(trimmed);
}

// The case's conditions as new lines of the branch and assumptions of its context.
app::Status add_conditions(const Snapshot& snapshot, const std::vector<json::Value>& conditions, const NameMap& symbols,
                           Scope& group, Context& context, Prepared& prepared, Document& document) {
  if (conditions.empty()) return {};
  // Inherited assumptions count too: 14 of them and 3 conditions make 17, which is refused before
  // any line is created.
  if (conditions.size() + context.assumptions.size() > kMaxAssumptions)
    return invalid_request("This branch exceeds sixteen assumptions.");
  for (const json::Value& condition : conditions) {
    // Rebuilt from three members with a fixed kind, so nothing else in the condition reaches the
    // reader.
    const json::Value relation{{"kind", "relation"},
                               {"operator", member_or_null(condition, "operator")},
                               {"left", member_or_null(condition, "left")},
                               {"right", member_or_null(condition, "right")}};
    const Meaning read_meaning = LUMARO_TRY(read(json::from_value<Meaning>(relation)));
    const Meaning rewritten = read_meaning.remap(symbols);
    LUMARO_CHECK(validate_authored_meaning(rewritten));
    // The context must already hold the branch's symbol ids when this runs, because the rewritten
    // relation uses them; before the renaming, shared symbols would look foreign.
    for (const auto& [symbol, role] : rewritten.roles()) {
      if (std::none_of(context.symbols.begin(), context.symbols.end(),
                       [&](const scalar::Symbol& s) { return s.id == symbol; }))
        return invalid_request("A case refers to a symbol outside the group.");
    }
    model::DraftVersion draft = typed_draft(snapshot, rewritten.latex());
    Item line = authored_line(snapshot, group, rewritten, draft.text, {typed_source(draft)});
    // One version serves as assumption, member and document item; its references are taken before
    // the record is moved away.
    context.assumptions.push_back(line.reference());
    group.members.push_back(line.reference());
    document.items.push_back(line.reference());
    prepared.items.push_back(std::move(line));
    prepared.drafts.push_back(std::move(draft));
  }
  return {};
}

// The origin's current systems, copied over the branch as new systems.
app::Status copy_systems(const Snapshot& snapshot, const Scope& origin, const NameMap& items, const NameMap& symbols,
                         const Scope& group, Prepared& prepared, Document& document) {
  for (const System& system : snapshot.connected.systems) {
    const auto& listed = document.algebra_systems;
    // The whole reference is compared, not just scope_id, so a system over an earlier version of
    // the origin is left out, as is one the document no longer lists.
    if (system.scope != origin.reference() ||
        std::find(listed.begin(), listed.end(), system.reference()) == listed.end())
      continue;
    // Filled field by field instead of copied from the origin's system, so parent_id is left unset
    // and the new system_id starts a separate history.
    System copy;
    copy.id = id();
    copy.system_id = id();
    copy.notebook_id = snapshot.notebook_id;
    copy.scope = group.reference();
    // Equations are resolved against the branch's members, so the group's member list has to be
    // complete by now.
    copy.equations = LUMARO_TRY(branch_equations(system.equations, items, group.members));
    copy.unknowns = LUMARO_TRY(branch_unknowns(system.unknowns, symbols));
    document.algebra_systems.push_back(copy.reference());
    prepared.connected.systems.push_back(std::move(copy));
  }
  return {};
}

}  // namespace

app::Status branch(const Snapshot& snapshot, const json::Value& payload, Prepared& prepared, Document& document) {
  const Scope* origin = LUMARO_TRY(active_scope(snapshot, payload));

  std::vector<json::Value> conditions;
  append_list(conditions, member_or_null(payload, "conditions"));
  Adoption adoption;
  if (const json::Value& adopt = member_or_null(payload, "adoptResult"); adopt.is_object())
    adoption = LUMARO_TRY(adopt_first(snapshot, *origin, adopt, conditions));

  // The copy holds the origin's members and bindings until they are rewritten below. The new
  // scope_id is needed early, as it is the prefix of the branch's symbol ids.
  Scope group = *origin;
  group.scope_id = id();
  group.id = id();
  group.parent_id.reset();
  group.branch_of = origin->reference();
  group.title = LUMARO_TRY(branch_title(payload));

  Context context = *LUMARO_TRY(context_for_scope(snapshot, *origin));
  context.id = id();
  context.parent_id.reset();
  context.scope_id = group.scope_id;
  group.context_version_id = context.id;

  NameMap symbols;
  // With origin g1 and branch g2, the symbol g1:x maps to g2:x.
  for (const scalar::Symbol& symbol : context.symbols) symbols[symbol.id] = group.scope_id + ":" + symbol.name;
  NameMap items;
  // This pass only fills the maps. Rewriting waits for the second pass, so that each line is
  // remapped with the complete symbol map, wherever in the list a function argument is declared.
  for (const ItemRef& reference : origin->members) {
    const Item* item = LUMARO_TRY(member(snapshot, *origin, reference));
    const std::string copy_id = id();
    items[item->item_id] = copy_id;
    const Meaning read_meaning = LUMARO_TRY(meaning(*item));
    if (const auto* function = std::get_if<Meaning::FunctionDefinition>(&read_meaning))
      symbols[function->argument] = copy_id + ":bound:" + std::string(algebra::name(function->argument));
  }

  group.members.clear();
  for (const ItemRef& reference : origin->members) {
    const Item* item = LUMARO_TRY(member(snapshot, *origin, reference));
    Item copy = *item;
    copy.id = id();
    copy.item_id = items.at(item->item_id);
    // Without a parent version the copy starts a history of its own, apart from the origin's line.
    copy.parent_version_id.reset();
    copy.scope_id = group.scope_id;
    copy.meaning = envelope(LUMARO_TRY(meaning(*item)).remap(symbols));
    group.members.push_back(copy.reference());
    document.items.push_back(copy.reference());
    prepared.items.push_back(std::move(copy));
  }

  // A symbol missing from the map gets the branch prefix and its own name, and a provider that is
  // not a member gets a fresh id, so no binding keeps pointing into the origin.
  for (Binding& binding : group.bindings) {
    const auto symbol = symbols.find(binding.symbol_id);
    binding.symbol_id = symbol != symbols.end() ? symbol->second
                                                : group.scope_id + ":" + std::string(algebra::name(binding.symbol_id));
    const auto provider = items.find(binding.provider_item_id);
    binding.provider_item_id = provider != items.end() ? provider->second : id();
  }

  // The lookup cannot fail, since the map was filled from this same list. Renaming any earlier
  // would lose the old ids that serve as keys.
  for (scalar::Symbol& symbol : context.symbols) symbol.id = symbols.at(symbol.id);
  for (json::Value& given : context.given_values) {
    const std::string_view old_id = LUMARO_TRY(foundation::value(given, "symbolId"));
    const auto renamed = symbols.find(std::string(old_id));
    // A given value names a symbol of its own context; anything else is damage.
    if (renamed == symbols.end()) return invalid_data();
    given["symbolId"] = renamed->second;
  }
  context.assumptions = LUMARO_TRY(branch_assumptions(context.assumptions, items, group.members));

  // Only a payload that has this key replaces the given values; without it the origin's values
  // stay, under their new symbol ids.
  if (payload.is_object() && payload.contains("givenValues"))
    LUMARO_CHECK(context_givens(context, json::Value{{"givenValues", payload["givenValues"]}}));

  LUMARO_CHECK(add_conditions(snapshot, conditions, symbols, group, context, prepared, document));

  std::optional<std::string> adopted;
  if (adoption.meaning)
    adopted = LUMARO_TRY(adopt_second(snapshot, *origin, adoption, symbols, group, prepared, document));

  // Made after the last line is added, so that the checks cover the conditions and the adopted
  // line as well as the copies.
  const Snapshot working = working_snapshot(snapshot, prepared, group, context);
  LUMARO_CHECK(validate_context(working, group, context));
  LUMARO_CHECK(graph(working, group));

  // Runs before publish, which takes the group away. The copies are not in the snapshot, and no
  // system there is over the new scope_id, so publish does not give them a second version.
  LUMARO_CHECK(copy_systems(snapshot, *origin, items, symbols, group, prepared, document));

  // Chosen before publish, which puts it into the view: the adopted line, else the first member,
  // else nothing.
  if (adopted)
    prepared.selected_item_id = *adopted;
  else if (!group.members.empty())
    prepared.selected_item_id = group.members.front().item_id;
  else
    prepared.selected_item_id.reset();

  publish(snapshot, prepared, document, std::move(group), std::move(context));
  return {};
}

}  // namespace lumaro::foundation::connected::review
