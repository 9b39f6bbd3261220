/*
 * Turns the tutor's answer into a finished guide in one pass: decode the plan, build the cases,
 * run the steps over them, grade, then measure the size. One WorkBudget passes through the cases
 * and the steps, so early work leaves less for later work. The case vector is complete before the
 * first step runs, and its snapshots are trimmed only after the last.
 */
#include "app/guides/resolve.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/guides/decode.hpp"

namespace lumaro::guides {
namespace {

// The one profile whose saved cases lose a member: the data profile's case
// snapshots carry the imported table's local chunks, which the steps use but
// the saved guide must not repeat.
constexpr std::string_view kDataProfile = "finite-data-v1";
constexpr std::string_view kLocalChunks = "localChunks";

std::unexpected<model::AppError> stopped() {
  return std::unexpected(model::AppError("canceled", "Guide preparation stopped."));
}

}  // namespace

// Takes the number through two branches, as a JSON integer may be held unsigned or signed. 1 is
// accepted in either form; -1 fails the signed test, 4294967296 exceeds the 32-bit limit, and 1.0,
// a floating-point number, enters neither branch.
app::Result<std::uint32_t> checker_version(const json::Value& definitions) {
  const model::AppError unsupported("invalid_profile", "The mathematical profile has no supported checker version.");
  if (!definitions.is_object()) return std::unexpected(unsupported);
  const auto found = definitions.find("checkerVersion");
  if (found == definitions.end()) return std::unexpected(unsupported);
  const json::Value& value = *found;
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(v);
  } else if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v >= 0 && v <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(v);
  }
  return std::unexpected(unsupported);
}

app::Result<ResolvedGuide> resolve_with_budgets(std::string_view answer, const GuideAnchor& anchor,
                                                const CancelProbe& canceled, logic::Budget logic,
                                                algebra::Budget algebra, const ProfileTable& table) {
  // The profiles call the probe as it is; an empty one never cancels.
  const CancelProbe never = [] { return false; };
  // Both operands are const lvalues of one type, so this binds a reference and copies nothing;
  // `never` must therefore outlive the uses of `probe`.
  const CancelProbe& probe = canceled ? canceled : never;
  const auto ask = [&] { return probe(); };

  GuidePlan plan = LUMARO_TRY(decode(answer, anchor, table));
  const MathematicalProfile& profile = *LUMARO_TRY(table.choose(plan.profile));
  WorkBudget budget(std::move(logic), std::move(algebra));

  std::vector<GuideCase> cases;
  cases.reserve(plan.cases.size() + 1);
  const CaseProposal current{std::string(kCurrentCase), json::Value::object()};
  // One index covers both sources: with two planned cases, i = 0 builds "current", and i = 1 and 2
  // read plan.cases[0] and plan.cases[1].
  for (std::size_t i = 0; i <= plan.cases.size(); ++i) {
    if (ask()) return stopped();
    cases.push_back(LUMARO_TRY(profile.case_(anchor, i == 0 ? current : plan.cases[i - 1], budget)));
  }

  std::vector<GuideStep> steps;
  steps.reserve(plan.steps.size());
  for (const StepProposal& proposal : plan.steps) {
    if (ask()) return stopped();
    steps.push_back(profile.step(proposal, cases, budget, probe));
  }
  if (ask()) return stopped();

  ResolvedGuide guide;
  guide.status = std::string(grade(steps));
  guide.definitions = profile.definitions();
  guide.checker_version = LUMARO_TRY(checker_version(guide.definitions));
  // The comparison must precede the move of plan.profile below, and the erase must follow the
  // steps, which read these same cases.
  if (plan.profile.id == kDataProfile) {
    for (GuideCase& c : cases)
      if (c.snapshot.is_object()) c.snapshot.erase(std::string(kLocalChunks));
  }
  guide.profile = std::move(plan.profile);
  guide.title = std::move(plan.title);
  guide.cases = std::move(cases);
  guide.steps = std::move(steps);

  // Measured after the chunks are gone, in bytes and not characters; a text of exactly
  // kMaxGuideBytes still passes.
  if (json::to_text(guide).size() > kMaxGuideBytes)
    return std::unexpected(model::AppError("guide_result_limit", "The prepared guide exceeds the saved result limit."));
  return guide;
}

}  // namespace lumaro::guides
