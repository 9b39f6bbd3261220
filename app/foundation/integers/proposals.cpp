// Proposed Numbers investigations and their review: the rows a proposal
// gives (explicit, or read from the learner's text), the line it replaces,
// the shared group its links read from, and one value copied out of another
// item's calculation.
#include <algorithm>
#include <utility>

#include "app/base/text.hpp"
#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/connected/operations/operation.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/integers/common.hpp"
#include "app/foundation/integers/investigation.hpp"
#include "app/foundation/integers/review.hpp"
#include "app/foundation/topic/recalculate.hpp"
#include "app/foundation/versions.hpp"
#include "core/integers/bounds.hpp"
#include "core/integers/literal.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/numbers/rational.hpp"
#include "core/support/result.hpp"
#include "core/support/text.hpp"

namespace lumaro::foundation::integers::review {
namespace {

namespace engine = ::lumaro::integers;
using json::member;
using model::AppError;

bool lists(const Snapshot& snapshot, const Item& item) { return topic::current(snapshot, item); }

// The result of copy_value: value is the integer's decimal text, which proposed writes into the
// single input row, and record is the account of where it came from, which ends up on that row's
// binding.
struct Copied {
  std::string value;
  json::Value record;  // the binding's "copiedFrom"
};

// Runs the source item's calculation again and takes the value found at the given path, so the
// number comes from a fresh result and not from anything the caller says it is. The value must
// come down to an exact rational that is an integer; each other outcome is returned as a refusal
// or an error.
app::Result<Copied> copy_value(const Snapshot& snapshot, const json::Value& source) {
  const Item* item =
      LUMARO_TRY(item_for(snapshot, json::Value{{"item", connected::member_or_null(source, "item")}}));
  if (!lists(snapshot, *item)) return refused("Copy a value from the current source item.");
  const json::Value* arguments = member(source, "operationArguments");
  if (arguments == nullptr || !arguments->is_object())
    return refused("Supply the calculation that produced the selected value.");
  json::Value request = *arguments;
  // The item is overwritten with the reference of the item just looked up, so the arguments cannot
  // point the calculation at another one. The same request is later stored in the record.
  request["item"] = json::to_value(item->reference());
  const json::Value result = LUMARO_TRY(recalculate(snapshot, *item, request, NumbersSources::Excluded));

  const std::string path(LUMARO_TRY(value(source, "resultValuePath")));
  if (path.size() > MAX_RESULT_PATH_BYTES) return refused("Choose a bounded exact result path.");
  const json::Value* chosen = topic::pointer(result, path);
  if (chosen == nullptr) return refused("The selected value is absent from this calculation.");

  // A working copy, because the chosen cell may come in several shapes that the next steps bring
  // to one numerator and denominator record.
  json::Value picked = *chosen;
  const auto as_record = [](const std::string& text) {
    return json::Value{{"numerator", text}, {"denominator", "1"}};
  };
  // A bare text "12" becomes numerator "12" over denominator "1". An exact cell whose value is the
  // text "12" becomes the same record.
  if (picked.is_string()) {
    picked = as_record(picked.get<std::string>());
  } else if (const std::string* status = json::text_member(picked, "status"); status != nullptr && *status == "exact") {
    if (const std::string* text = json::text_member(picked, "value")) picked = as_record(*text);
  }
  // This sees only exact cells whose value was not text, such as one holding a numerator and
  // denominator record, and unwraps them. A value converted above no longer has a status, so it
  // passes by unchanged.
  if (const std::string* status = json::text_member(picked, "status"); status != nullptr && *status == "exact")
    picked = connected::member_or_null(picked, "value");
  json::Result<Rational> exact = json::from_value<Rational>(picked);
  if (!exact || picked.is_null()) return refused("Choose an exact rational result cell.");
  // A fraction is refused and never rounded: 7 over 2 stops here, while 12 over 1 goes on.
  if (!exact->is_integer()) return refused("The selected value is not an integer.");
  core::Result<mpz_class> read = engine::integer(exact->numerator());
  if (!read) return std::unexpected(model::math_error(std::move(read.error())));

  Copied copied;
  copied.value = engine::decimal(*read);
  copied.record = json::Value::object();
  copied.record["contextVersionId"] =
      item->context_version_id ? json::Value(*item->context_version_id) : json::Value(nullptr);
  copied.record["item"] = json::to_value(item->reference());
  // The request is moved only now, after the calculation has used it, and it already carries the
  // item reference.
  copied.record["operationArguments"] = std::move(request);
  copied.record["resultValuePath"] = path;
  copied.record["value"] = copied.value;
  return copied;
}

// Gives null both when nothing is being replaced and when the input is new, so the caller needs
// one test for the two cases. The pointer leads into the context and lives no longer than it does.
const InputBinding* first_binding(const IntegerContext* context, const std::string& input) {
  if (context == nullptr) return nullptr;
  for (const InputBinding& b : context->bindings)
    if (b.input_id == input) return &b;
  return nullptr;
}

// The identity of a row: the replaced investigation's input it continues, or
// a new one.
app::Result<std::string> identity(const json::Value& row, const std::string& name, const Specification* prior) {
  const json::Value* asked = member(row, "id");
  // An explicit null asks for a new identity even when an earlier input has the same name; leaving
  // the id out would continue that input instead.
  if (asked != nullptr && asked->is_null()) return foundation::id();
  if (prior != nullptr) {
    for (const NamedInput& input : prior->inputs) {
      // With an id only the id is compared, so a row may rename its input and keep its identity.
      // Without one the name decides, so a renamed row becomes a new input.
      const bool same = asked != nullptr ? (asked->is_string() && asked->get_ref<const std::string&>() == input.id)
                                         : input.name == name;
      if (same) return input.id;
    }
  }
  // An id that matches no earlier input is refused and not adopted, so callers cannot choose
  // identities of their own.
  if (asked != nullptr) return refused("Retain a declared input identity or omit it for a new input.");
  return foundation::id();
}

app::Result<Binding> binding_of(const Snapshot& snapshot, const json::Value& row,
                                const std::optional<ScopeRef>& scope) {
  // A symbol is looked at first: a row that names one becomes a link, and its value member is not
  // read.
  if (const std::string* symbol = json::text_member(row, "scalarSymbolId")) {
    if (!scope) return refused("Select the shared group for this binding.");
    const connected::Scope* group =
        LUMARO_TRY(connected::scope_for(snapshot, json::Value{{"scope", json::to_value(*scope)}}));
    // The symbol is looked up in the context version the group points to now, and the scope id
    // must match too, so a symbol known only to some other version does not count.
    const auto held = std::find_if(snapshot.contexts.begin(), snapshot.contexts.end(), [&](const Context& c) {
      return c.id == group->context_version_id && c.scope_id == group->scope_id;
    });
    if (held == snapshot.contexts.end()) return std::unexpected(topic::kGroupContextUnavailable.error());
    const bool known = std::any_of(held->symbols.begin(), held->symbols.end(),
                                   [&](const scalar::Symbol& s) { return s.id == *symbol; });
    if (!known) return refused("Select a symbol from this shared group.");
    return Binding(ScalarBinding{*symbol});
  }
  const json::Value* written = member(row, "value");
  // A missing, null or empty value is no error: the input stays in the investigation with a local
  // binding that holds no value.
  if (written == nullptr || written->is_null()) return Binding(LocalBinding{});
  if (!written->is_string()) return refused("Use exact integer text.");
  const std::string& text = written->get_ref<const std::string&>();
  if (text.empty()) return Binding(LocalBinding{});
  // The binding keeps the canonical text that the literal reader returns, not the text as typed.
  core::Result<std::string> canonical = engine::literal(text);
  if (!canonical) return std::unexpected(model::math_error(std::move(canonical.error())));
  return Binding(LocalBinding{std::move(*canonical)});
}

}  // namespace

// Builds rows in the same shape as explicit inputs, with only a name and a value, so identity
// matches them by name and binding_of makes them local. Nothing is refused here; text that is no
// integer fails later in binding_of. For example "\begin{aligned}a&=3\\b&=-4\end{aligned}" becomes
// "a=3", a line break and "b=-4", which gives a with 3 and b with -4.
json::Value text_rows(std::string_view text) {
  std::string cleaned(text);
  for (std::string_view wrapper : {"\\begin{aligned}", "\\end{aligned}", "\\begin{gathered}", "\\end{gathered}"})
    core::replace_all(cleaned, wrapper, "");
  core::replace_all(cleaned, "\\\\", "\n");
  core::replace_all(cleaned, "&", "");

  json::Value rows = json::Value::array();
  std::size_t number = 0;
  std::size_t start = 0;
  // When start equals the size there is one last empty piece, which is skipped, and start then
  // moves past the size and ends the loop. Empty text therefore gives no rows.
  while (start <= cleaned.size()) {
    // A list is written with "," or, where the decimal mark is a comma, with
    // ";": neither can stand inside an integer, so both separate.
    const std::size_t end = std::min(cleaned.find_first_of("\n,;", start), cleaned.size());
    const std::string_view piece = std::string_view(cleaned).substr(start, end - start);
    start = end + 1;
    if (base::trim_white_space(piece).empty()) continue;
    // Only pieces with content are counted, but named ones count too: "a = 1,, 5" gives a and then
    // n2.
    ++number;
    // Only the first equals sign splits, so "a = b = 3" gives the name a and the value "b = 3".
    const std::size_t equals = piece.find('=');
    json::Value row = json::Value::object();
    if (equals != std::string_view::npos) {
      row["name"] = std::string(base::trim_white_space(piece.substr(0, equals)));
      row["value"] = std::string(base::trim_white_space(piece.substr(equals + 1)));
    } else {
      row["name"] = "n" + std::to_string(number);
      row["value"] = std::string(base::trim_white_space(piece));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Checks run in a fixed order and the first failure is returned: text size, replaced item, shared
// group, rows, copied value, row count, each row, then the whole specification.
app::Result<Proposal> proposed(const Snapshot& snapshot, const json::Value& proposal) {
  const std::string* text = json::text_member(proposal, "text");
  if (text != nullptr && text->size() > MAX_REVIEW_BYTES) return std::unexpected(kTopic.review_limit.error());

  const IntegerContext* replaced = nullptr;
  std::optional<Specification> prior;
  if (const json::Value* replace = given(proposal, "replaceItem")) {
    const Item* item = LUMARO_TRY(item_for(snapshot, json::Value{{"item", *replace}}));
    if (!lists(snapshot, *item)) return std::unexpected(AppError("stale_item", "Review the current Numbers item."));
    replaced = LUMARO_TRY(integers::context(snapshot, *item));
    prior = LUMARO_TRY(specification(*item));
  }

  std::optional<ScopeRef> scope;
  if (const json::Value* asked = given(proposal, "scopeRef")) {
    json::Result<ScopeRef> ref = json::from_value<ScopeRef>(*asked);
    if (!ref) return std::unexpected(topic::invalid_data());
    // The whole reference must equal one listed in the document; without a document nothing is
    // listed and the scope counts as stale.
    const bool listed = snapshot.document && std::find(snapshot.document->algebra_scopes.begin(),
                                                       snapshot.document->algebra_scopes.end(),
                                                       *ref) != snapshot.document->algebra_scopes.end();
    if (!listed) return std::unexpected(AppError("stale_scope", "Select the current shared group."));
    LUMARO_CHECK(connected::scope_for(snapshot, json::Value{{"scope", json::to_value(*ref)}}));
    scope = std::move(*ref);
  }

  json::Value rows;
  // The inputs member takes precedence over the text, and the text is then only carried along in
  // the proposal. A null here is refused and does not fall back to the text.
  if (const json::Value* listed = member(proposal, "inputs")) {
    if (!listed->is_array()) return refused("Supply named input rows.");
    rows = *listed;
  } else {
    rows = text_rows(text != nullptr ? *text : std::string());
  }

  std::optional<Copied> copied;
  if (const json::Value* source = given(proposal, "sourceValue")) {
    copied = LUMARO_TRY(copy_value(snapshot, *source));
    if (rows.size() != 1) return refused("Copy one selected value into one named input.");
    if (!rows[0].is_object()) return refused("Missing name.");
    // Overwrites any value the row brought, before the rows are turned into bindings, so the
    // copied number passes through the same literal check as a typed one.
    rows[0]["value"] = copied->value;
  }

  if (rows.empty() || rows.size() > 16) return refused("Supply one to sixteen named inputs.");

  Specification spec;
  spec.kind = "integerInvestigation";
  std::vector<InputBinding> bindings;
  for (const json::Value& row : rows) {
    const std::string name(LUMARO_TRY(value(row, "name")));
    const std::string input_id = LUMARO_TRY(identity(row, name, prior ? &*prior : nullptr));
    Binding binding = LUMARO_TRY(binding_of(snapshot, row, scope));
    InputBinding bound{input_id, std::move(binding), {}, std::nullopt};
    const InputBinding* before = first_binding(replaced, input_id);
    // Sources and the copy record survive only while the binding stays equal. An input that held 5
    // keeps them if the row gives 5 again and loses them if it gives 6. A copy made in this
    // proposal replaces the earlier copy record in either case.
    if (before != nullptr && json::equal(json::to_value(before->binding), json::to_value(bound.binding))) {
      bound.sources = before->sources;
      bound.copied_from = copied ? std::optional<json::Value>(copied->record) : before->copied_from;
    } else if (copied) {
      bound.copied_from = copied->record;
    }
    spec.inputs.push_back(NamedInput{input_id, name});
    bindings.push_back(std::move(bound));
  }
  const std::string* named = json::text_member(proposal, "name");
  // The default applies only when no name text is given. A name of blanks is trimmed to empty text
  // and left to validate.
  spec.name = named != nullptr ? std::string(base::trim_white_space(*named)) : std::string("Numbers");
  LUMARO_CHECK(spec.validate());

  // The scope is moved away here, so this must stay after the loop, where binding_of still reads
  // it.
  IntegerContext context = topic::proposed_context(kTopic, snapshot, replaced, std::move(scope));
  context.bindings = std::move(bindings);
  return Proposal{std::move(spec), std::move(context), text != nullptr ? *text : std::string()};
}

app::Result<json::Value> review(const Snapshot& snapshot, const json::Value& proposal) {
  const json::Value current = LUMARO_TRY(topic::reviewed_base(snapshot, proposal));
  Proposal checked = LUMARO_TRY(proposed(snapshot, proposal));
  algebra::Budget budget = algebra::Budget::default_();
  // The cells are computed from the proposed context, which is not part of the snapshot yet.
  json::Value cells = LUMARO_TRY(values(snapshot, checked.context, budget));
  return topic::review_answer(snapshot, current, checked.text, checked.context.to_value(),
                              checked.specification.notation(checked.context), checked.specification.to_value(),
                              std::move(cells));
}

}  // namespace lumaro::foundation::integers::review
