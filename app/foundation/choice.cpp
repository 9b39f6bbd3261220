/*
 * Prepares the choices offered for a reviewed line and turns a final choice into a new context.
 * The first step is lenient: it starts from the line's previous context, drops what no longer fits
 * the symbols of the current text, and lays the learner's choice on top. The second is strict and
 * answers an error for a target or value that does not fit the item. Both settle the target before
 * the given values, because a value may not be given for the target.
 */
#include "app/foundation/choice.hpp"

#include <algorithm>
#include <string>

#include "app/foundation/typed.hpp"
#include "app/foundation/versions.hpp"
#include "core/lines/lines.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation {
namespace {

model::AppError invalid_data() {
  return model::AppError(model::kInvalidData, std::string(model::kInvalidDataMessage));
}

model::AppError invalid_request(std::string message) { return model::AppError("invalid_request", std::move(message)); }

using json::member;

std::string text_or_empty(const json::Value* value) {
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

const scalar::Symbol* symbol_with_id(const scalar::Interpretation& interpretation, std::string_view id) {
  for (const scalar::Symbol& symbol : interpretation.symbols)
    if (symbol.id == id) return &symbol;
  return nullptr;
}

// Null for every other kind of item, which callers use as the test for a function definition.
const scalar::ScalarItem::FunctionDefinition* definition_of(const scalar::ScalarItem& item) {
  return std::get_if<scalar::ScalarItem::FunctionDefinition>(&item);
}

// A rational written as its JSON value; "invalid_data" when it is none.
app::Result<json::Value> rational_value(const json::Value* value) {
  if (value == nullptr) return std::unexpected(invalid_data());
  json::Result<Rational> read = json::from_value<Rational>(*value);
  if (!read) return std::unexpected(invalid_data());
  // Writing back the number that was read stores it in the form the writer gives it, however the
  // choice spelled it.
  return json::to_value(*read);
}

// Entries without sources get an empty array, so the stored record has the key either way.
json::Value sources_of(const json::Value& entry) {
  const json::Value* sources = member(entry, "sources");
  return sources != nullptr ? *sources : json::Value::array();
}

// Prefers the first scalar symbol that is not a family letter and falls back to the first scalar
// of all. With scalars a, x, y and the family letter a the answer is x; with a alone it is a.
// Without a scalar symbol there is no target.
std::optional<std::string> default_target(const scalar::Interpretation& interpretation) {
  if (const auto* definition = definition_of(interpretation.item)) return definition->argument;
  const std::vector<std::string> family = algebra::lines::family_letters(interpretation.item);
  const scalar::Symbol* first_scalar = nullptr;
  for (const scalar::Symbol& symbol : interpretation.symbols) {
    if (symbol.role != "scalar") continue;
    if (first_scalar == nullptr) first_scalar = &symbol;
    if (std::find(family.begin(), family.end(), symbol.id) == family.end()) return symbol.id;
  }
  if (first_scalar != nullptr) return first_scalar->id;
  return std::nullopt;
}

}  // namespace

// When the text cannot be interpreted, the previous context is passed on unfiltered, with the
// choice still laid over it.
json::Value review_choice(const json::Value& line, const json::Value& choice, const notation::Notation* row) {
  json::Value defaults = json::Value::object();
  if (const json::Value* previous = member(line, "previousContext"); previous != nullptr && previous->is_object())
    defaults = *previous;

  // A text in the choice wins even when it is empty; the line's own text is used only when the
  // choice has none.
  const json::Value* chosen_text = member(choice, "text");
  const std::string text = chosen_text != nullptr && chosen_text->is_string() ? chosen_text->get<std::string>()
                                                                               : text_or_empty(member(line, "text"));
  const std::string scope = text_or_empty(member(line, "scopeId"));
  core::Result<scalar::Interpretation> read = scalar::interpret(typed_reading(text, row), scope);
  if (read) {
    std::optional<std::string> target;
    if (const auto* definition = definition_of(read->item)) {
      target = definition->argument;
    } else if (const json::Value* before = member(defaults, "targetSymbolId");
               before != nullptr && before->is_string() && symbol_with_id(*read, before->get_ref<const std::string&>())) {
      // The previous target survives only if the new reading still has that symbol. Otherwise the
      // target becomes null, which leaves context_for to pick its default.
      target = before->get<std::string>();
    }
    const json::Value target_value = target ? json::Value(*target) : json::Value(nullptr);
    // This comparison must come before the new target is stored. An evaluation argument belongs to
    // the target it was given for: if the target was x and the new text has no x, the argument is
    // cleared too. A missing previous target counts as null, so null to null keeps the argument.
    const json::Value* before = member(defaults, "targetSymbolId");
    if (!json::equal(before != nullptr ? *before : json::Value(nullptr), target_value))
      defaults["evaluationArgument"] = nullptr;
    defaults["targetSymbolId"] = target_value;

    // Asking first matters, since indexing a missing key would add it to the defaults.
    if (json::Value* values = defaults.contains("givenValues") ? &defaults["givenValues"] : nullptr;
        values != nullptr && values->is_array()) {
      json::Value kept = json::Value::array();
      for (const json::Value& entry : *values) {
        const json::Value* symbol_id = member(entry, "symbolId");
        if (symbol_id == nullptr || !symbol_id->is_string()) continue;
        const std::string& id = symbol_id->get_ref<const std::string&>();
        const scalar::Symbol* symbol = symbol_with_id(*read, id);
        // Drops the entries context_for would refuse. With previous values for a, b and x, a
        // reading that has only a and x, and the target x, only the value for a is kept.
        if (symbol == nullptr || symbol->role != "scalar" || (target && *target == id)) continue;
        kept.push_back(entry);
      }
      *values = std::move(kept);
    }
  }
  // Each chosen key replaces the default whole: a chosen list of given values is not merged with
  // the previous one, nor filtered as that was.
  if (choice.is_object()) {
    for (const auto& [key, value] : choice.items()) defaults[key] = value;
  }
  return defaults;
}

app::Result<Context> context_for(std::string_view notebook_id, std::string_view scope_id,
                                 const scalar::Interpretation& interpretation, const json::Value& choice) {
  const json::Value* domain_member = member(choice, "domain");
  // A missing domain means the real one; a domain that is present but unreadable is an error, not
  // a reason to fall back.
  json::Result<Domain> domain =
      domain_member != nullptr ? json::from_value<Domain>(*domain_member) : json::Result<Domain>(Domain::Real);
  if (!domain) return std::unexpected(invalid_data());
  // Complex numbers have no order, so a relation such as "x < 2" is refused there, while
  // equalities, inequations with "ne" and items that are not relations pass.
  if (*domain == Domain::Complex) {
    if (const auto* relation = std::get_if<scalar::ScalarItem::Relation>(&interpretation.item);
        relation != nullptr && relation->operator_ != "eq" && relation->operator_ != "ne")
      return std::unexpected(invalid_request("Order relations require the real domain."));
  }

  Context context;
  context.id = id();
  context.notebook_id = std::string(notebook_id);
  context.scope_id = std::string(scope_id);
  context.domain = *domain;
  context.symbols = interpretation.symbols;

  // A target that is null or not text counts as not chosen, and the default takes its place.
  const json::Value* chosen_target = member(choice, "targetSymbolId");
  const std::optional<std::string> target = chosen_target != nullptr && chosen_target->is_string()
                                                ? std::optional<std::string>(chosen_target->get<std::string>())
                                                : default_target(interpretation);
  const auto* definition = definition_of(interpretation.item);
  // The default for a function is already its argument, so this fails only for a different target
  // chosen outright.
  if (definition != nullptr && (!target || *target != definition->argument))
    return std::unexpected(invalid_request("The target of this function is its declared argument."));
  if (target) {
    const scalar::Symbol* symbol = symbol_with_id(interpretation, *target);
    if (symbol == nullptr || symbol->role == "function")
      return std::unexpected(invalid_request("Choose a symbol belonging to this item."));
  }
  context.target_symbol_id = target;

  if (const json::Value* values = member(choice, "givenValues"); values != nullptr && values->is_array()) {
    for (const json::Value& entry : *values) {
      const std::string_view named = LUMARO_TRY(value(entry, "symbolId"));
      const scalar::Symbol* symbol = nullptr;
      for (const scalar::Symbol& candidate : interpretation.symbols) {
        // An entry may name its symbol by id or by name, and the first symbol matching either way
        // is taken. What is stored below is the id, the key given_values later reads.
        if (candidate.id == named || candidate.name == named) {
          symbol = &candidate;
          break;
        }
      }
      if (symbol == nullptr) return std::unexpected(invalid_request("The given symbol is absent from this item."));
      if (symbol->role != "scalar" || (target && *target == symbol->id))
        return std::unexpected(
            invalid_request("A given value cannot overwrite a function, its bound argument, or the selected target."));
      json::Value exact = LUMARO_TRY(rational_value(member(entry, "value")));
      // Comparing resolved ids also catches one symbol given twice under different spellings, once
      // by name and once by id. Without this check given_values would quietly let the later entry
      // win.
      for (const json::Value& accepted : context.given_values)
        if (accepted["symbolId"] == symbol->id) return std::unexpected(invalid_request("Choose one given value per symbol."));
      json::Value stored = json::Value::object();
      stored["sources"] = sources_of(entry);
      stored["symbolId"] = symbol->id;
      stored["value"] = std::move(exact);
      context.given_values.push_back(std::move(stored));
    }
  }

  // Null means no argument, as review_choice writes it when the target changes.
  if (const json::Value* argument = member(choice, "evaluationArgument"); argument != nullptr && !argument->is_null()) {
    const json::Value* inner = member(*argument, "value");
    // Accepts both an object with a "value" member and a bare rational; without that member the
    // whole argument is read as the number.
    json::Value exact = LUMARO_TRY(rational_value(inner != nullptr ? inner : argument));
    json::Value stored = json::Value::object();
    stored["sources"] = sources_of(*argument);
    stored["value"] = std::move(exact);
    context.evaluation_argument = std::move(stored);
  }

  // Anything but an array is ignored, yet one unreadable reference inside an array fails the whole
  // context. The references are not looked up here; calculate_with_assumptions does that.
  if (const json::Value* assumptions = member(choice, "assumptions"); assumptions != nullptr && assumptions->is_array()) {
    json::Result<std::vector<ItemRef>> refs = json::from_value<std::vector<ItemRef>>(*assumptions);
    if (!refs) return std::unexpected(invalid_data());
    context.assumptions = std::move(*refs);
  }
  return context;
}

}  // namespace lumaro::foundation
