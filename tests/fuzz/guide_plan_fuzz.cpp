// Fuzz target: arbitrary bytes as the tutor's answer to a guide request. The
// plan reader, decoding and resolution must answer a plan, a guide or one of
// their fixed errors, never crash, leak or trip a sanitizer. What they accept
// must hold what they promise: a decoded plan lies inside the envelope, and a
// resolved guide starts with the case "current", has one to eight steps whose
// cases it holds, fits the saved bound, and reads back equal from its text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "app/guides/decode.hpp"
#include "app/guides/resolve.hpp"
#include "core/support/utf8.hpp"
#include "tests/fuzz/planted.hpp"

namespace {

using namespace lumaro;
using namespace lumaro::guides;

void check(bool condition) {
  if (!condition) std::abort();
}

// A profile with no mathematics of its own: one card per case a step names,
// a status taken from the arguments, one counted computation per case.
class EchoProfile final : public MathematicalProfile {
 public:
  ProfileId identity() const override { return {"finite-data-v1", 1}; }
  json::Value definitions() const override {
    json::Value d = json::Value::object();
    d["checkerVersion"] = 1;
    return d;
  }
  app::Status validate(const GuidePlan&) const override { return {}; }
  app::Result<GuideCase> case_(const GuideAnchor& anchor, const CaseProposal& proposal,
                               WorkBudget& budget) const override {
    LUMARO_CHECK(budget.count_computation());
    json::Value snapshot = anchor.snapshot;
    for (const auto& [key, value] : proposal.values.items()) snapshot[key] = value;
    return GuideCase{proposal.id, proposal.id, std::move(snapshot), {}};
  }
  GuideStep step(const StepProposal& proposal, std::span<const GuideCase> cases, WorkBudget& budget,
                 const CancelProbe&) const override {
    GuideStep out{proposal.id, proposal.title, proposal.explanation, proposal.operation, "echo", {}, "passed", {}};
    for (const std::string& id : proposal.operation.case_ids) {
      if (auto counted = budget.count_computation(); !counted) {
        out.diagnostic = counted.error();
        out.status = "unavailable";
        return out;
      }
      for (const GuideCase& c : cases)
        if (c.id == id) out.cards.push_back(MathCard{c.label, std::nullopt, std::nullopt, "passed", {}, c.snapshot});
    }
    const auto status = proposal.operation.arguments.find("status");
    if (status != proposal.operation.arguments.end() && status->is_string()) out.status = status->get<std::string>();
    return out;
  }
  app::Result<model::MathRevision> apply(const GuideCase&, model::MathRevision) const override {
    return std::unexpected(model::AppError("review_required", "Review the case."));
  }
};

const EchoProfile kEcho;
const ProfileEntry kEntries[] = {{"finite-data-v1", &kEcho}};
const ProfileTable kTable{kEntries};

void check_plan(const GuidePlan& plan) {
  check(plan.version == 1 && plan.profile == (ProfileId{"finite-data-v1", 1}));
  check(core::utf8_scalar_count(plan.title) <= kMaxTitleChars && plan.cases.size() <= kMaxCases);
  check(!plan.steps.empty() && plan.steps.size() <= kMaxSteps);
  std::set<std::string> cases{std::string(kCurrentCase)};
  for (const CaseProposal& c : plan.cases) check(cases.insert(c.id).second && c.values.is_object());
  for (const StepProposal& s : plan.steps) {
    check(!s.operation.case_ids.empty() && s.operation.case_ids.size() <= kMaxStepCases);
    check(s.operation.arguments.is_object());
    for (const std::string& id : s.operation.case_ids) check(cases.contains(id));
  }
  // The records write and read back unchanged.
  auto again = json::from_value<GuidePlan>(json::to_value(plan));
  check(again.has_value() && *again == plan);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumaro::fuzz::planted(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)read_plan(text);

  GuideAnchor anchor;
  anchor.profile = {"finite-data-v1", 1};
  anchor.snapshot = json::Value::object();
  anchor.snapshot["localChunks"] = json::Value::array();
  auto plan = decode(text, anchor, kTable);
  if (!plan) {
    check(plan.error().code == "invalid_guide_format");
    return 0;
  }
  check_plan(*plan);

  auto guide = resolve_with_budgets(text, anchor, CancelProbe{}, logic::Budget::default_(),
                                    algebra::Budget::default_(), kTable);
  if (!guide) {
    check(guide.error().code == "guide_result_limit" || guide.error().code == "guide_computation_limit");
    return 0;
  }
  check(!guide->cases.empty() && guide->cases.front().id == kCurrentCase);
  check(guide->steps.size() == plan->steps.size());
  for (const GuideCase& c : guide->cases) check(!c.snapshot.contains("localChunks"));
  const std::string stored = json::to_text(*guide);
  check(stored.size() <= kMaxGuideBytes);
  auto parsed = json::parse(stored);
  check(parsed.has_value());
  auto back = json::from_value<ResolvedGuide>(*parsed);
  check(back.has_value() && *back == *guide);
  check(json::to_text(*back) == stored);
  return 0;
}
