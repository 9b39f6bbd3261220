// What the profiles that run a topic foundation's operations share: the
// definitions document and the list of their registered rules, the check
// that a plan names only those rules, the first checks of a proposed case,
// the replacement of local input values in a captured context, and the step
// that runs one operation per case and grades each answer into a card.
//
// The foundation itself does the mathematics: a step hands it the restored
// snapshot of each case and the step's arguments, with the captured item and
// the rule id set by the profile, never by the tutor.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "app/digest/digest.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/guides/plan.hpp"
#include "app/guides/profile.hpp"
#include "app/guides/resolved.hpp"
#include "app/model/error.hpp"
#include "core/budget/budget.hpp"
#include "core/json/json.hpp"
#include "core/support/result.hpp"

namespace lumaro::guides::topic_profile {

inline model::AppError invalid(std::string message) { return {"invalid_guide_format", std::move(message)}; }

// The operations entry list of a definitions document: {id, version 1,
// arguments} for every rule id, in the order given.
json::Value operations(std::span<const std::string_view> rule_ids, json::Value (*arguments)(std::string_view));

// The definitions document of a profile whose case fields (`case_fields`, an
// object from field name to its description) are proposals for review:
// {"caseFields", "caseRule": `case_rule`, "checkerVersion": 1, "operations":
// the operations of `rule_ids`}.
json::Value definitions(json::Value case_fields, std::string_view case_rule, std::span<const std::string_view> rule_ids,
                        json::Value (*arguments)(std::string_view));

// The first checks of a proposed case, after counting its computation: its
// values are an object ("Supply case fields.") whose every member is one of
// `fields` ("Choose captured local inputs only.").
app::Status case_fields(const CaseProposal& proposal, WorkBudget& budget, std::initializer_list<std::string_view> fields);

// Every step of the plan names, at version 1, an id of the `operations` of
// `definitions`; the first that does not is refused with `message`.
app::Status registered(const GuidePlan& plan, const json::Value& definitions, std::string_view message);

// The member `key` of `value` when `value` is an object holding it, else null.
const json::Value& member(const json::Value& value, std::string_view key);
// Whether `value` is an object whose member `key` is the text `text`.
bool text_is(const json::Value& value, std::string_view key, std::string_view text);

// "Proposed case: <id>" when the values have a member, else `captured`.
std::string label(const CaseProposal& proposal, std::string_view captured);

// How a step reaches one topic's foundation.
struct Foundation {
  std::string_view family;  // the family id of the topic's items
  std::string_view absent;  // the refusal when a case holds no such item
  std::string_view lens;
  app::Result<foundation::Snapshot> (*restore)(const json::Value& view);
  app::Result<json::Value> (*operation)(const foundation::Snapshot& snapshot, const json::Value& arguments,
                                        algebra::Budget& budget);
  // The card status of an operation's `result` (null when it has none).
  std::string_view (*grade)(const json::Value& result);
};

// Runs the step's rule once per case it names, in order, until the first
// failure, which becomes the diagnostic; never fails.
GuideStep run_step(const Foundation& topic, const StepProposal& proposal, std::span<const GuideCase> cases,
                   WorkBudget& budget, const CancelProbe& canceled);

// The messages of one topic's input replacement.
struct InputRules {
  std::size_t most;           // the most members `inputs` may have
  std::string_view too_many;  // `inputs` not an object, or too many members
  std::string_view not_text;  // a value that is neither text nor null
};

// Sets the local values that `inputs` gives on the context that `snapshot`
// holds as its member `context`, and makes that context a new version, which
// `snapshot`'s item then reads. `Context` is a topic's context record, whose
// bindings name their input by the member `Key`; `literal` turns a text into
// its canonical exact value, or the engine's refusal.
template <class Context, auto Key, class Literal>
app::Status replace_inputs(json::Value& snapshot, const json::Value& inputs, const InputRules& rules,
                           Literal&& literal) {
  if (!inputs.is_object() || inputs.size() > rules.most) return std::unexpected(invalid(std::string(rules.too_many)));
  Context context = LUMARO_TRY(json::from_value<Context>(member(snapshot, "context")));
  for (const auto& [name, value] : inputs.items()) {  // objects hold their keys in ascending order
    auto found = context.bindings.begin();
    while (found != context.bindings.end() && (*found).*Key != name) ++found;
    if (found == context.bindings.end()) return std::unexpected(invalid("Choose a captured input."));
    if (!found->binding.local()) return std::unexpected(invalid("A guide case cannot replace a shared link."));
    using Local = std::variant_alternative_t<0, typename decltype(found->binding)::Base>;
    if (value.is_null()) {
      found->binding = Local{};
    } else if (value.is_string()) {
      app::Result<std::string> exact = literal(value.template get_ref<const std::string&>());
      if (!exact) return std::unexpected(std::move(exact.error()));
      found->binding = Local{std::move(*exact)};
    } else {
      return std::unexpected(invalid(std::string(rules.not_text)));
    }
  }
  context.parent_id = context.id;
  context.id = digest::uuid_v4();
  if (!snapshot["item"].is_object()) snapshot["item"] = json::Value::object();
  snapshot["item"]["contextVersionId"] = context.id;
  snapshot["context"] = context.to_value();
  return {};
}

// The refusal of applying a case of a topic whose changes go through review.
app::Result<model::MathRevision> review_required(std::string message);

}  // namespace lumaro::guides::topic_profile
