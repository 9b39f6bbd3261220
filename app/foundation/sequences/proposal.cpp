// Proposed sequences: the learner's parameter values, the conversion of a
// real function into a sequence of its values at the integers, the check of
// a proposal and the review that previews it.
#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/geometry/resolve.hpp"
#include "app/foundation/geometry/values.hpp"
#include "app/foundation/sequences/common.hpp"
#include "app/foundation/sequences/review.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/foundation/versions.hpp"
#include "core/functions/evaluate.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/sequences/calculate.hpp"
#include "core/sequences/geometric.hpp"
#include "core/sequences/parsing.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::sequences {
namespace {

namespace engine = ::lumaro::sequences;
namespace fx = ::lumaro::functions::expression;
using json::member;
using model::AppError;

bool listed(const Snapshot& snapshot, const Item& item) { return topic::current(snapshot, item); }

// The exact rational an expression evaluates to without inputs, or `refusal`.
app::Result<Rational> exact_point(const fx::Expr& expression, algebra::Budget& budget, std::string_view refusal) {
  // Kept in a local because `exact` points into it; the value is copied out by the return before
  // it goes.
  const fx::Expr evaluated = LUMARO_TRY(checked(fx::evaluate(expression, {}, budget)));
  const auto* exact = std::get_if<fx::Expr::Rational>(&evaluated);
  if (exact == nullptr) return refused(std::string(refusal));
  return exact->value;
}

// Tells three answers apart: held, not held and undecided. An undecided membership is a
// mathematical error, not a plain refusal, so that "cannot tell" is not reported as "outside".
app::Status inside(const functions::domain::RealDomain& domain, std::int64_t index, algebra::Budget& budget) {
  const std::optional<bool> held = LUMARO_TRY(checked(domain.contains(fx::Expr::rational(index, 1), budget)));
  if (!held)
    return std::unexpected(model::math_error(
        MathError{"unsupported_operation", "The function's domain cannot be decided exactly at this index."}));
  if (!*held) return refused("The integer index domain extends outside the function's domain.");
  return {};
}

// Compares by the sign of b - a: for 3 and 5 the difference is 2, so true, and equal values give
// 0, also true. The subtraction itself can fail; then the answer is false and `failure` holds the
// error, so a caller must look at `failure` before it uses the answer.
bool at_most(const Rational& a, const Rational& b, app::Status& failure) {
  core::Result<Rational> difference = b.sub(a);
  if (!difference) {
    failure = std::unexpected(model::math_error(std::move(difference.error())));
    return false;
  }
  return !difference->is_negative();
}

// What a function yields as a sequence: the definition with its parameters still symbolic, and the
// values those parameters have in the function, kept apart so that the proposal can rebind them.
struct Converted {
  Specification specification;
  Values defaults;
};

// Renames the function's argument to the sequence index and leaves parameters as symbols. A body
// a*x with a = 3 and index n becomes the explicit rule a*n, with 3 as the default of a.
app::Result<Converted> convert(const Snapshot& snapshot, const json::Value& reference, const std::string& name,
                               const std::string& index, std::int64_t first, std::optional<std::int64_t> last) {
  const Item* item = LUMARO_TRY(item_for(snapshot, json::Value{{"item", reference}}));
  if (!listed(snapshot, *item)) return refused("Choose the current function.");
  algebra::Budget budget = algebra::Budget::default_();
  const geometry::ResolvedFunction resolved = LUMARO_TRY(geometry::resolved_function(snapshot, *item, budget));
  // Runs before the rule is built: the "established" outcome recorded below rests on this check
  // having passed for the same range.
  LUMARO_CHECK(domain_contains(resolved.specification, first, last, budget));

  fx::Bindings substitutions;
  substitutions.insert_or_assign(resolved.specification.argument, fx::Expr::symbol(index));
  Values defaults;
  for (const auto& [key, value] : resolved.environment) {
    // The parameter's name is the part of the key after its last colon, or the whole key without
    // one: "g:a" gives "a", and "a" stays "a".
    const std::size_t colon = key.rfind(':');
    const std::string parameter = colon == std::string::npos ? key : key.substr(colon + 1);
    const auto* exact = std::get_if<fx::Expr::Rational>(&value);
    // A default has to be a Rational to be stored in `defaults`, so one parameter with another
    // kind of value refuses the whole conversion.
    if (exact == nullptr) return refused("This conversion requires exact rational parameters.");
    // Substitutes by the full key, as the body is written with it, and puts the short name in its
    // place; the same short name keys `defaults`, which is how `proposed` finds the value later.
    substitutions.insert_or_assign(key, fx::Expr::symbol(parameter));
    defaults.insert_or_assign(parameter, exact->value);
  }
  const fx::Expr body = resolved.specification.body.substitute(substitutions);
  engine::Expr rule = LUMARO_TRY(checked(engine::parsing::from_function(body, index)));
  const ScopeRef scope = LUMARO_TRY(geometry::function_scope(*item));

  // The evidence that travels with the definition: which function, which domain, and which index
  // range was checked. A null "last" stands for a sequence without end.
  json::Value record = json::Value::object();
  record["domain"] = resolved.specification.domain.json_value();
  record["domainCheckEvidenceId"] = id();
  record["function"] = json::to_value(item->reference());
  record["indexDomain"] = json::Value{{"first", first}, {"last", last ? json::Value(*last) : json::Value(nullptr)}};
  record["outcome"] = "established";
  record["scope"] = json::to_value(scope);

  Specification spec;
  spec.name = name;
  spec.index = index;
  spec.first = first;
  spec.last = last;
  spec.definition = engine::definition::Explicit{std::move(rule)};
  spec.conversion = std::move(record);
  return Converted{std::move(spec), std::move(defaults)};
}

// The reader's own error is dropped; a definition of the wrong form is reported as invalid data in
// general.
app::Result<Specification> structured(const json::Value& value) {
  json::Result<Specification> read = engine::specification_from_json(value);
  if (!read) return std::unexpected(topic::invalid_data());
  return std::move(*read);
}

}  // namespace

// Null comes first because it is a valid answer, "no value yet", and not an error. A text is
// calculated exactly: with n taken as 0, "n + 2" gives 2.
app::Result<std::optional<Rational>> rational(const json::Value& value) {
  if (value.is_null()) return std::optional<Rational>();
  if (value.is_string()) {
    const engine::Expr expression =
        LUMARO_TRY(checked(engine::parsing::parse_expression(value.get_ref<const std::string&>(), "n", "a", 0)));
    algebra::Budget budget = algebra::Budget::default_();
    engine::Work work(budget);
    Rational exact = LUMARO_TRY(checked(engine::eval(expression, 0, Values{}, {}, work)));
    return std::optional<Rational>(std::move(exact));
  }
  json::Result<Rational> read = json::from_value<Rational>(value);
  if (!read) return std::unexpected(topic::invalid_data());
  return std::optional<Rational>(std::move(*read));
}

// Checks the ends of the range and not each index. In a single interval, when both ends are
// inside, what lies between them is inside too, apart from excluded points, which are then
// compared one by one. This is why several intervals or periodic exclusions are refused first.
app::Status domain_contains(const functions::FunctionSpec& function, std::int64_t first,
                            std::optional<std::int64_t> last, algebra::Budget& budget) {
  const functions::domain::RealDomain& domain = function.domain;
  if (domain.intervals.size() != 1 || !domain.periodic_exclusions.empty())
    return refused("Sequence conversion needs one interval and finite rational exclusions.");
  const functions::domain::Interval& interval = domain.intervals.front();
  // An absent bound means the interval is open-ended on that side and is skipped. The values are
  // not used here; the evaluation only establishes that the bounds are rational.
  for (const auto* end : {&interval.lower, &interval.upper})
    if (*end) LUMARO_TRY(exact_point(***end, budget, "Sequence conversion needs rational interval bounds."));
  LUMARO_CHECK(inside(domain, first, budget));
  if (last) LUMARO_CHECK(inside(domain, *last, budget));
  // With no final index there is no upper end to test, so the interval itself must have no upper
  // bound; the first index was tested above.
  if (!last && interval.upper) return refused("An unbounded sequence needs a function domain unbounded above.");
  const Rational low = Rational::from_integer(first);
  for (const fx::Expr& point : domain.excluded_points) {
    const Rational p = LUMARO_TRY(exact_point(point, budget, "Sequence conversion needs rational excluded points."));
    // Sequence indices are integers, so an excluded 7/2 cannot meet one and does no harm.
    if (!p.is_integer()) continue;
    app::Status failure;
    // With indices 0 to 5, an excluded 3 satisfies 0 <= 3 and 3 <= 5 and is refused, while an
    // excluded 7 fails the second comparison and is passed over.
    const bool from_first = at_most(low, p, failure);
    LUMARO_CHECK(failure);
    // Stays true for an unbounded sequence, where an excluded integer from `first` on is always
    // reached.
    bool to_last = true;
    if (last) {
      to_last = at_most(p, Rational::from_integer(*last), failure);
      LUMARO_CHECK(failure);
    }
    if (from_first && to_last) return refused("The function excludes an integer in the chosen sequence domain.");
  }
  return {};
}

// Settles the range and names first, then the replaced item and the shared group, then the
// definition, and last the parameters, which depend on the symbols the definition uses. The first
// failure ends the check and is the one reported.
app::Result<Proposal> proposed(const Snapshot& snapshot, const json::Value& arguments) {
  const std::optional<std::int64_t> first = json::int64_of(member(arguments, "first"));
  if (!first) return refused("Choose the starting index.");
  const json::Value* last_given = member(arguments, "last");
  // A missing "last" and a null one differ: missing means the learner has not decided and is
  // refused, null confirms a sequence without end.
  if (last_given == nullptr) return refused("Choose a final index or confirm an unbounded sequence.");
  std::optional<std::int64_t> last;
  if (!last_given->is_null()) {
    last = json::int64_of(last_given);
    if (!last) return refused("Choose an integer final index.");
  }
  const std::string name(LUMARO_TRY(value(arguments, "name")));
  const std::string index(LUMARO_TRY(value(arguments, "index")));

  // Stays null for a new sequence. When set, it supplies bindings for parameters that the request
  // leaves unmapped.
  const SequenceContext* replaced = nullptr;
  if (const json::Value* replace = given(arguments, "replaceItem")) {
    const Item* item = LUMARO_TRY(item_for(snapshot, json::Value{{"item", *replace}}));
    if (!listed(snapshot, *item)) return std::unexpected(AppError("stale_item", "Review the current sequence version."));
    replaced = LUMARO_TRY(sequences::context(snapshot, *item));
  }

  std::optional<ScopeRef> scope;
  if (const json::Value* asked = given(arguments, "scopeRef")) {
    json::Result<ScopeRef> ref = json::from_value<ScopeRef>(*asked);
    if (!ref) return std::unexpected(topic::invalid_data());
    // The reference must equal one the current document lists; without a document there is none to
    // match, so the request counts as stale.
    const bool current = snapshot.document && std::find(snapshot.document->algebra_scopes.begin(),
                                                        snapshot.document->algebra_scopes.end(),
                                                        *ref) != snapshot.document->algebra_scopes.end();
    if (!current) return std::unexpected(AppError("stale_scope", "Choose the current shared group."));
    // The group found is not needed here; the call is made so that a reference that cannot be
    // resolved fails before the definition is read.
    LUMARO_TRY(connected::scope_for(snapshot, json::Value{{"scope", json::to_value(*ref)}}));
    scope = std::move(*ref);
  }

  const std::string* typed = json::text_member(arguments, "text");
  std::string text = typed != nullptr ? *typed : std::string();

  Specification spec;
  Values defaults;
  // A source function takes precedence over the text, which is parsed only when neither a function
  // nor a structured definition is supplied.
  if (const json::Value* source = given(arguments, "sourceFunction")) {
    Converted converted = LUMARO_TRY(convert(snapshot, *source, name, index, *first, last));
    spec = std::move(converted.specification);
    defaults = std::move(converted.defaults);
  } else if (member(arguments, "specification") == nullptr) {
    const std::string mode(LUMARO_TRY(value(arguments, "mode")));
    engine::parsing::ParsedDefinition parsed =
        LUMARO_TRY(checked(engine::parsing::parse_definition(text, name, index, *first, last, mode)));
    spec = std::move(parsed.specification);
    defaults = std::move(parsed.values);
  }
  if (const json::Value* override_with = member(arguments, "specification")) {
    spec = LUMARO_TRY(structured(*override_with));
    // The separate fields are what the earlier checks used, so the structured form must repeat
    // them exactly. Two absent final indices agree; an absent one and 10 do not.
    const bool agrees = spec.first == *first && spec.last == last && spec.name == name && spec.index == index;
    if (!agrees) return refused("The structured definition must match its reviewed fields.");
    // Conversion evidence claims that a domain check was made. It may come only from `convert`,
    // which makes that check, and not from the request.
    if (spec.conversion) return refused("Function conversion evidence is created by the review operation.");
  }
  if (core::Result<void> valid = spec.validate(); !valid)
    return std::unexpected(model::math_error(std::move(valid.error())));

  static const json::Value kNone = json::Value::array();
  const json::Value* mappings = member(arguments, "parameters");
  // Anything other than an array is treated as no mappings, which leaves the parameters to the
  // fallbacks below.
  if (mappings == nullptr || !mappings->is_array()) mappings = &kNone;
  if (mappings->size() > 16) return refused("Use at most sixteen parameters.");
  const std::set<std::string> used = spec.parameters();
  // Holds pointers into `arguments`, which outlives this call's use of them.
  std::map<std::string, const json::Value*> mapped;
  for (const json::Value& entry : *mappings) {
    const std::string mapped_name(LUMARO_TRY(value(entry, "name")));
    // Refuses a name the definition does not use as well as a repeated one. A used name may be
    // left out; it then takes a fallback.
    if (!used.contains(mapped_name) || mapped.contains(mapped_name)) return refused("Map each used parameter once.");
    mapped.emplace(mapped_name, &entry);
  }

  std::vector<Parameter> parameters;
  // Walks a sorted set, so parameters come out in name order however the request listed them. For
  // each name the binding comes from the first source that has it: the request's mapping, the
  // definition's own default, the replaced sequence's binding, and finally a local binding without
  // a value.
  for (const std::string& u : used) {
    std::optional<Binding> binding;
    if (const auto entry = mapped.find(u); entry != mapped.end()) {
      // A symbol id wins over a "value" in the same entry. The symbol must belong to the selected
      // group and have the role "scalar".
      if (const std::string* symbol = json::text_member(*entry->second, "scalarSymbolId")) {
        if (!scope) return refused("Choose a shared group for this parameter.");
        const connected::Scope* group =
            LUMARO_TRY(connected::scope_for(snapshot, json::Value{{"scope", json::to_value(*scope)}}));
        const Context* scalar = LUMARO_TRY(connected::context_for_scope(snapshot, *group));
        const bool known = std::any_of(scalar->symbols.begin(), scalar->symbols.end(), [&](const scalar::Symbol& s) {
          return s.id == *symbol && s.role == "scalar";
        });
        if (!known) return refused("Choose a scalar symbol in the selected group.");
        binding = ScalarBinding{*symbol};
      } else {
        static const json::Value kNull;
        // A mapping with neither a symbol nor a value reads as null, which `rational` turns into a
        // local parameter without a value.
        const json::Value* supplied = member(*entry->second, "value");
        binding = LocalBinding{LUMARO_TRY(rational(supplied != nullptr ? *supplied : kNull))};
      }
    } else if (const auto found = defaults.find(u); found != defaults.end()) {
      binding = LocalBinding{found->second};
    } else if (replaced != nullptr) {
      const auto before = std::find_if(replaced->parameters.begin(), replaced->parameters.end(),
                                       [&](const Parameter& p) { return p.name == u; });
      binding = before != replaced->parameters.end() ? before->binding : Binding(LocalBinding{});
    } else {
      binding = LocalBinding{};
    }
    // Catches the binding carried over from the replaced sequence, which may point to a shared
    // symbol while this request names no group; mapped symbols were checked above.
    if (!binding->local() && !scope) return refused("Retain the selected shared group or choose a local value.");
    parameters.push_back(Parameter{u, u, std::move(*binding)});
  }

  SequenceContext context = topic::proposed_context(kTopic, snapshot, replaced, scope);
  context.parameters = std::move(parameters);
  return Proposal{std::move(spec), std::move(context), std::move(text)};
}

app::Result<json::Value> review(const Snapshot& snapshot, const json::Value& arguments) {
  const json::Value current = snapshot.document ? json::Value(snapshot.document->id) : json::Value(nullptr);
  // The check is made only when the request names a base document. A null base agrees with a
  // notebook that has no document yet.
  if (const json::Value* base = member(arguments, "baseDocumentId"); base != nullptr && !json::equal(*base, current))
    return std::unexpected(AppError("stale_document", "Review the current document."));
  const Proposal proposal = LUMARO_TRY(proposed(snapshot, arguments));
  algebra::Budget budget = algebra::Budget::default_();
  // Not passed on as a failure: parameters that give no values still leave a proposal worth
  // showing, so the error goes into the preview and the totality instead.
  app::Result<Values> table = values(snapshot, proposal.context, budget);

  const Specification& spec = proposal.specification;
  json::Value preview;
  json::Value totality;
  if (table) {
    // Previews at most six terms and does not run past the end: indices 2 to 4 give 4 - 2 + 1 = 3
    // terms, 0 to 100 gives 6.
    std::int64_t count = 6;
    if (spec.last) count = std::min<std::int64_t>(6, *spec.last - spec.first + 1);
    const json::Value asked{{"count", count}, {"fromIndex", spec.first}};
    core::Result<json::Value> terms = engine::calculate(spec, *table, "sequence_terms", asked, budget);
    // Terms that cannot be calculated become a diagnostic in the answer, and the totality is still
    // worked out.
    preview = terms ? std::move(*terms)
                    : json::Value{{"diagnostic", json::to_value(model::math_error(std::move(terms.error())))}};
    totality = engine::checking::totality(spec, *table, budget);
  } else {
    preview = json::Value{{"diagnostic", json::to_value(table.error())}};
    totality = json::Value{{"detail", table.error().message}, {"outcome", "unavailable"}};
  }

  json::Value answer = json::Value::object();
  answer["specification"] = engine::to_json(spec);
  answer["context"] = proposal.context.to_value();
  answer["notation"] = spec.notation();
  answer["authoredText"] = proposal.text;
  answer["preview"] = std::move(preview);
  answer["totality"] = std::move(totality);
  answer["baseDocumentId"] = current;
  answer["baseDraftId"] = snapshot.draft.id;
  return answer;
}

}  // namespace lumaro::foundation::sequences
