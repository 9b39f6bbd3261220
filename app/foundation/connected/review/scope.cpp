/*
 * Turns selected lines, together with the learner's choice for each, into a proposed group
 * version, context version and set of item versions. prepare_scope starts from a copy of the
 * current group or from an empty one, fetches the inputs, and passes them one by one to line,
 * which parses the text and hands it to given_line or member_line. These share one Building, so a
 * later line sees the symbols, members and given values left by earlier ones, and line order
 * affects the result. Payload settings are applied after the lines, and the whole is then
 * validated and graphed. review_scope runs the same preparation and returns it as JSON.
 */
#include "app/foundation/connected/review/scope.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/base/text.hpp"
#include "app/foundation/connected/graph.hpp"
#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/connected/publish.hpp"
#include "app/foundation/connected/review/rules.hpp"
#include "app/foundation/connected/review/steps.hpp"
#include "app/foundation/typed.hpp"
#include "app/foundation/versions.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/interpret/statement.hpp"
#include "core/json/record.hpp"
#include "core/notation/notation.hpp"
#include "core/scalar/polynomial.hpp"
#include "core/support/result.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::foundation::connected::review {
namespace {

using algebra::Meaning;
using NameMapping = std::map<std::string, std::string>;

constexpr std::size_t kMaxGroupTitle = 120;
constexpr std::string_view kGroupTitle = "Connected algebra";
constexpr std::string_view kModes[] = {"acceptMeaning", "definition", "given", "retainDraft", "keepText"};

const std::string* text_of(const json::Value& object, std::string_view key) {
  const json::Value& value = member_or_null(object, key);
  return value.is_string() ? &value.get_ref<const std::string&>() : nullptr;
}

// Puts a symbol's name under the given group, whatever group its id came from: with group "g1" and
// the name "x" the result is "g1:x".
std::string scoped(const std::string& group, std::string_view id) { return group + ":" + std::string(algebra::name(id)); }

// Everything one proposal builds as its lines are read.
struct Building {
  // Held by reference, so the snapshot must outlive the proposal being built.
  const Snapshot& snapshot;
  // True when a current group is being changed; line then accepts replacements only for items of
  // that group.
  bool existing = false;
  ScopeProposal out;
  // One record per line, in line order. given_line also searches it to learn which symbols were
  // given a value by earlier lines of this same proposal.
  json::Value records = json::Value::array();
};

// An "items" array takes precedence, and the batch is consulted only without one. A batch must
// match in id, base document and, if it records one, draft version, so that lines reviewed against
// older content are not accepted.
app::Result<std::vector<json::Value>> input_lines(const Snapshot& snapshot, const json::Value& payload) {
  const json::Value& items = member_or_null(payload, "items");
  if (items.is_array()) {
    if (items.empty() || items.size() > kMaxAcceptedItems) return invalid_request("Select between one and 32 items.");
    return raw_inputs(items, snapshot);
  }
  const std::string* batch_id = text_of(payload, "batchId");
  if (!snapshot.batch || batch_id == nullptr || *batch_id != snapshot.batch->id)
    return invalid_request("Prepare the source for review first.");
  // Comparing optionals lets a batch prepared without a document match as long as there still is
  // none; once a document exists, that batch is stale.
  const std::optional<std::string> document =
      snapshot.document ? std::optional<std::string>(snapshot.document->id) : std::nullopt;
  if (snapshot.batch->base_document_id != document)
    return refusal("stale_document", "Review this source against the current document.");
  if (snapshot.batch->draft_version_id && *snapshot.batch->draft_version_id != snapshot.draft.id)
    return refusal("stale_draft", "The source text changed. Review its current version.");
  if (snapshot.batch->items.empty()) return invalid_request("Add mathematical content before connecting it.");
  return snapshot.batch->items;
}

// Builds a renaming between full symbol ids. In group "g1" the choice {"x": "t"} becomes "g1:x" to
// "g1:t". A missing or non-object "symbols" gives an empty map, which callers treat as no
// renaming.
app::Result<NameMapping> symbol_mapping(const std::string& group, const json::Value& choice) {
  NameMapping mapping;
  const json::Value& symbols = member_or_null(choice, "symbols");
  if (!symbols.is_object()) return mapping;
  for (const auto& [key, letter] : symbols.items()) {
    const bool one_letter = letter.is_string() && letter.get_ref<const std::string&>().size() == 1 &&
                            std::isalpha(static_cast<unsigned char>(letter.get_ref<const std::string&>()[0])) != 0;
    if (!one_letter) return invalid_request("Map symbols to one Latin letter.");
    mapping[scoped(group, key)] = group + ":" + letter.get<std::string>();
  }
  return mapping;
}

// Lists every role in the meaning, bound arguments included, because these records describe the
// line itself and not the symbols the group shares.
json::Value symbol_records(const Meaning& meaning) {
  json::Value list = json::Value::array();
  for (const auto& [symbol, role] : meaning.roles())
    list.push_back(json::Value{{"id", symbol}, {"name", std::string(algebra::name(symbol))}, {"role", role}});
  return list;
}

// Adds the line's symbols to the shared context. A symbol already held must have the same role,
// whether it came from the current context or from an earlier line; otherwise the proposal is
// refused.
app::Status enter_symbols(Context& context, const Meaning& meaning) {
  for (const auto& [symbol, role] : meaning.roles()) {
    // A bound argument belongs to its own definition, so it neither enters the shared list nor
    // conflicts with a symbol there.
    if (role == "boundArgument") continue;
    const auto held = std::find_if(context.symbols.begin(), context.symbols.end(),
                                   [&](const scalar::Symbol& s) { return s.id == symbol; });
    if (held == context.symbols.end()) {
      context.symbols.push_back(scalar::Symbol{symbol, std::string(algebra::name(symbol)), role});
    } else if (held->role != role) {
      return refusal("symbol_role_conflict", "Choose one role for " + std::string(algebra::name(symbol)) + ".");
    }
  }
  return {};
}

// Turns a line into an entry of the context's given values and creates no item or member for it.
// The left side must be a lone symbol and the right side must reduce to a constant: "a = 2" stores
// 2 for a, while "2 = a" is refused.
app::Status given_line(Building& b, std::size_t index, const std::string& mode, const std::string& text,
                       const Meaning& meaning, const json::Value& choice, const std::vector<json::Value>& sources) {
  const auto* relation = std::get_if<Meaning::Relation>(&meaning);
  const auto* symbol = relation != nullptr ? std::get_if<scalar::Expr::Symbol>(&relation->left) : nullptr;
  if (symbol == nullptr) return invalid_request("Use an equality such as a = 2 for a given value.");
  if (relation->operator_ != "eq") return invalid_request("Use an equality for a given value.");
  core::Result<Rational> value = scalar::constant_value(relation->right);
  if (!value) return std::unexpected(model::math_error(value.error()));

  std::vector<json::Value>& given = b.out.context.given_values;
  const auto names = [&](const json::Value& g) {
    const json::Value& id = member_or_null(g, "symbolId");
    return id.is_string() && id.get_ref<const std::string&>() == symbol->id;
  };
  if (std::any_of(given.begin(), given.end(), names)) {
    const bool confirmed = member_or_null(choice, "replaceGiven") == json::Value(true);
    // Confirmation covers a value from the current context or one carried in with an item, but not
    // one set by an earlier given line here. With "a = 2" followed by "a = 3" in one proposal, the
    // second line is refused even if "replaceGiven" is true.
    const bool earlier = std::any_of(b.records.begin(), b.records.end(),
                                     [&](const json::Value& r) { return names(member_or_null(r, "given")); });
    if (!confirmed || earlier)
      return refusal("conflicting_given",
                     "This symbol already has a given value. Confirm replacement in this line's review.");
    std::erase_if(given, names);
  }
  json::Value record = json::Value::object();
  record["symbolId"] = symbol->id;
  record["value"] = value->json_value();
  record["sources"] = json::Value(sources);
  // The context takes a copy first, because the next statement moves the record into the review.
  given.push_back(record);
  b.records.push_back(json::Value{{"index", index}, {"mode", mode}, {"text", text}, {"given", std::move(record)}});
  return {};
}

// Creates the new item version, puts it in the group and brings along the values given in the
// line's previous context. The symbols must already be in the context, which line sees to before
// calling.
app::Status member_line(Building& b, std::size_t index, const std::string& mode, const std::string& text,
                        const Meaning& meaning, const std::string& item_id, const std::optional<std::string>& parent,
                        const json::Value& input, const NameMapping& mapping, const std::vector<json::Value>& sources) {
  Scope& scope = b.out.scope;
  Item item;
  item.id = id();
  item.notebook_id = b.snapshot.notebook_id;
  item.item_id = item_id;
  item.parent_version_id = parent;
  item.authored_text = text;
  item.sources = sources;
  item.scope_id = scope.scope_id;
  item.meaning = envelope(meaning);

  const std::string* defined = nullptr;
  if (const auto* f = std::get_if<Meaning::FunctionDefinition>(&meaning)) defined = &f->function;
  if (const auto* s = std::get_if<Meaning::ScalarDefinition>(&meaning)) defined = &s->symbol;
  if (defined != nullptr) {
    // Dropping the same symbol and item pair first keeps a definition that is accepted again from
    // being bound twice. Bindings of the symbol to other items stay.
    std::erase_if(scope.bindings,
                  [&](const Binding& binding) { return binding.symbol_id == *defined && binding.provider_item_id == item_id; });
    scope.bindings.push_back(Binding{*defined, item_id});
  }

  const ItemRef reference = item.reference();
  // A replaced item keeps its position among the members; only its reference moves to the new
  // version. An item not yet in the group goes to the end.
  const auto held = std::find_if(scope.members.begin(), scope.members.end(),
                                 [&](const ItemRef& m) { return m.item_id == item_id; });
  if (held != scope.members.end())
    *held = reference;
  else
    scope.members.push_back(reference);

  // Values from the item's former context are moved to this group's symbol ids, and then through
  // the line's renaming. A value for "x" from another group lands on "g1:x", or on "g1:t" if the
  // learner mapped x to t.
  const json::Value& previous = member_or_null(input, "previousContext");
  const json::Value& carried = member_or_null(previous, "givenValues");
  if (previous.is_object() && carried.is_array()) {
    std::vector<json::Value>& given = b.out.context.given_values;
    for (const json::Value& g : carried) {
      const std::string_view old_id = LUMARO_TRY(foundation::value(g, "symbolId"));
      const std::string key = scoped(scope.scope_id, old_id);
      const auto mapped = mapping.find(key);
      const std::string target = mapped != mapping.end() ? mapped->second : key;
      const auto same = std::find_if(given.begin(), given.end(), [&](const json::Value& held_value) {
        const json::Value& named = member_or_null(held_value, "symbolId");
        return named.is_string() && named.get_ref<const std::string&>() == target;
      });
      // The first value for a symbol is kept and an equal one adds nothing. Two items that carry 2
      // and 3 for the same symbol are refused, since the group can hold just one value for it.
      if (same == given.end()) {
        json::Value copy = g;
        copy["symbolId"] = target;
        given.push_back(std::move(copy));
      } else if (!json::equal(member_or_null(*same, "value"), member_or_null(g, "value"))) {
        return refusal("conflicting_given",
                       "The selected items give different values to " + std::string(algebra::name(old_id)) + ".");
      }
    }
  }

  json::Value record = json::Value::object();
  record["index"] = index;
  record["mode"] = mode;
  record["text"] = text;
  record["notation"] = meaning.latex();
  record["meaning"] = item.meaning ? *item.meaning : json::Value(nullptr);
  record["item"] = json::to_value(reference);
  record["symbols"] = symbol_records(meaning);
  b.records.push_back(std::move(record));
  // Each member line overwrites this, so the last one ends up selected.
  b.out.prepared.selected_item_id = item_id;
  b.out.prepared.items.push_back(std::move(item));
  return {};
}

// Handles one line from choice to record. A choice that is not an object counts as empty, which
// means the default mode and the input's own text.
app::Status line(Building& b, std::size_t index, const json::Value& input, const json::Value& choice_value) {
  static const json::Value kNoKeys = json::Value::object();
  const json::Value& choice = choice_value.is_object() ? choice_value : kNoKeys;
  const std::string* mode_text = text_of(choice, "mode");
  const std::string mode = mode_text != nullptr ? *mode_text : "acceptMeaning";
  if (std::find(std::begin(kModes), std::end(kModes), mode) == std::end(kModes))
    return invalid_request("Choose a mathematical role.");
  // Leaves before any text is read or parsed, so a line that is not valid mathematics can stay in
  // the draft without blocking the others. Its sources are not collected either.
  if (mode == "retainDraft") {
    b.records.push_back(json::Value{{"index", index}, {"mode", mode}, {"text", member_or_null(input, "text")}});
    return {};
  }
  const std::string* text = text_of(choice, "text");
  if (text == nullptr) text = text_of(input, "text");
  if (text == nullptr) return invalid_request("Supply the reviewed text.");

  const std::string& group = b.out.scope.scope_id;
  // The choice wins whenever it has the key, even with null: an explicit null makes the line a new
  // item although the input names one to replace.
  const json::Value& replaced = choice.contains("replaceItem") ? choice["replaceItem"] : member_or_null(input, "replaceItem");
  std::string item_id;
  std::optional<std::string> parent;
  if (!replaced.is_null()) {
    const Item* found = LUMARO_TRY(item_for(b.snapshot, json::Value{{"item", replaced}}));
    if (b.existing && found->scope_id != group) return invalid_request("Replace an item in the selected group.");
    // Keeping the itemId while recording the old version as parent makes this a new version of the
    // same item. The id has to be settled before parsing, which receives it as part of the
    // ":bound" argument.
    item_id = found->item_id;
    parent = found->id;
  } else {
    item_id = id();
  }

  // Read in the notebook's notation; the line keeps its text as typed.
  const std::string reading = typed_reading(*text, notation::Notation::of(b.snapshot.notation));
  core::Result<Meaning> parsed = algebra::parse(reading, group, item_id + ":bound", mode == "definition");
  if (!parsed) return std::unexpected(model::math_error(parsed.error()));
  const NameMapping mapping = LUMARO_TRY(symbol_mapping(group, choice));
  // Renaming comes before symbols are entered, so the context sees only the mapped ids and role
  // conflicts are judged on those.
  const Meaning meaning = mapping.empty() ? std::move(*parsed) : parsed->remap(mapping);

  const std::vector<json::Value> sources =
      LUMARO_TRY(read(json::from_value<std::vector<json::Value>>(member_or_null(input, "sources"))));
  // Sources are collected for given lines as well as member lines, so values without an item of
  // their own still have theirs listed.
  b.out.prepared.source_checks.push_back(sources);
  LUMARO_CHECK(enter_symbols(b.out.context, meaning));

  if (mode == "keepText") return invalid_request("Retain this line in the draft or accept it separately as text.");
  if (mode == "given") return given_line(b, index, mode, *text, meaning, choice, sources);
  return member_line(b, index, mode, *text, meaning, item_id, parent, input, mapping, sources);
}

}  // namespace

// Works on local copies, so a failure at any step drops the whole proposal and leaves the snapshot
// as it was.
app::Result<ScopeProposal> prepare_scope(const Snapshot& snapshot, const json::Value& payload) {
  Building b{snapshot};
  Scope& scope = b.out.scope;
  const Scope* current = nullptr;
  if (present(payload, "scope") != nullptr) {
    current = LUMARO_TRY(active_scope(snapshot, payload));
    b.existing = true;
    scope = *current;
    // The copy keeps the group's scope_id and takes a fresh version id, with the version it was
    // copied from as its parent.
    scope.id = id();
    scope.parent_id = current->id;
  } else {
    scope.scope_id = id();
    scope.id = id();
    scope.notebook_id = snapshot.notebook_id;
    scope.title = std::string(kGroupTitle);
  }

  if (const std::string* title = text_of(payload, "title")) {
    // The length is counted in characters on the title as sent, surrounding white space included;
    // the trimmed text is what gets stored.
    const std::string_view trimmed = base::trim_white_space(*title);
    if (trimmed.empty() || core::utf8_scalar_count(*title) > kMaxGroupTitle)
      return invalid_request("Give the group a title of 1–120 characters.");
    scope.title = std::string(trimmed);
  }

  Context& context = b.out.context;
  if (current != nullptr) {
    context = *LUMARO_TRY(context_for_scope(snapshot, *current));
    // The old id must be saved as the parent before the next line overwrites it.
    context.parent_id = context.id;
    context.id = id();
  } else {
    context.id = id();
    context.notebook_id = snapshot.notebook_id;
    context.scope_id = scope.scope_id;
    context.domain = Domain::Real;
  }
  scope.context_version_id = context.id;

  const std::vector<json::Value> inputs = LUMARO_TRY(input_lines(snapshot, payload));
  const json::Value& choices = member_or_null(payload, "choices");
  // Choices are paired with inputs by position, so the counts have to match; a line without
  // special wishes still needs an entry, which may be null.
  if (!choices.is_array() || choices.size() != inputs.size()) return invalid_request("Confirm the role of every line.");
  for (std::size_t i = 0; i < inputs.size(); ++i) LUMARO_CHECK(line(b, i, inputs[i], choices[i]));

  // Runs after the lines because given values may name symbols that those lines have just
  // introduced. A "givenValues" list in the payload therefore replaces everything collected from
  // the lines.
  LUMARO_CHECK(context_givens(context, payload));
  // The new items exist only in the proposal so far. Validation and the graph look members up in a
  // snapshot, so they get one combined with the proposed items, scope and context.
  const Snapshot working = working_snapshot(snapshot, b.out.prepared, scope, context);
  LUMARO_CHECK(validate_context(working, scope, context));
  json::Value graph_value = LUMARO_TRY(graph(working, scope));
  b.out.review = json::Value{{"graph", std::move(graph_value)}, {"items", std::move(b.records)}};
  return std::move(b.out);
}

// Only the JSON view leaves this function; the prepared items are dropped. The payload is returned
// as "proposal", and "baseDocumentId" is null when there is no current document.
app::Result<json::Value> review_scope(const Snapshot& snapshot, const json::Value& payload) {
  ScopeProposal proposal = LUMARO_TRY(prepare_scope(snapshot, payload));
  json::Value answer = std::move(proposal.review);
  answer["scope"] = proposal.scope.to_value();
  answer["context"] = proposal.context.to_value();
  answer["baseDocumentId"] = snapshot.document ? json::Value(snapshot.document->id) : json::Value(nullptr);
  answer["proposal"] = payload;
  answer["mappingRequiresConfirmation"] = true;
  return answer;
}

}  // namespace lumaro::foundation::connected::review
