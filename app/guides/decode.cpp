#include "app/guides/decode.hpp"

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "app/base/text.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::guides {
namespace {

constexpr std::string_view kFormat = "invalid_guide_format";

std::unexpected<model::AppError> refuse(std::string_view message) {
  return std::unexpected(model::AppError(kFormat, std::string(message)));
}

constexpr std::string_view kTooLong = "The guide exceeds the response limit.";
constexpr std::string_view kUnreadable = "The companion returned an invalid guide. You can request a new attempt.";
constexpr std::string_view kUnexpectedProfile = "The guide uses an unexpected mathematical profile or version.";
constexpr std::string_view kPlanShape = "Use a title, at most two cases and one to eight guide steps.";
constexpr std::string_view kCaseFields = "Guide cases need unique identities and explicit values.";
constexpr std::string_view kStepFields = "A guide step has invalid fields or case references.";

// 1 to 64 bytes, each an ASCII letter, digit, "-" or "_".
bool is_identity(std::string_view id) {
  if (id.empty() || id.size() > kMaxIdentityBytes) return false;
  return std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// Not blank once Unicode white space is trimmed, and at most 120 characters
// counted on the text as written.
bool is_title(std::string_view title) {
  return !base::trim_white_space(title).empty() && core::utf8_scalar_count(title) <= kMaxTitleChars;
}

bool step_is_valid(const StepProposal& step, const std::set<std::string, std::less<>>& cases,
                   std::set<std::string, std::less<>>& steps) {
  if (!is_identity(step.id) || !steps.insert(step.id).second) return false;
  if (!is_title(step.title) || core::utf8_scalar_count(step.explanation) > kMaxExplanationChars) return false;
  const Operation& operation = step.operation;
  if (!is_identity(operation.rule_id) || !operation.arguments.is_object()) return false;
  const std::vector<std::string>& ids = operation.case_ids;
  if (ids.empty() || ids.size() > kMaxStepCases) return false;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (std::find(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(i), ids[i]) !=
        ids.begin() + static_cast<std::ptrdiff_t>(i))
      return false;
    if (!cases.contains(ids[i])) return false;
  }
  return true;
}

// Whether the text has more than `limit` characters, looking at no more of it
// than it takes to tell: an answer of megabytes is refused after the first
// 64,000 characters or so.
bool longer_than(std::string_view text, std::size_t limit) {
  // Never more characters than bytes: counted in pieces of `limit` + 1 bytes,
  // the count passes `limit` within the piece where the text does.
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size() && count <= limit; at += limit + 1)
    count += core::utf8_scalar_count(text.substr(at, limit + 1));
  return count > limit;
}

}  // namespace

app::Status validate_envelope(const GuidePlan& plan) {
  if (plan.version != 1 || !is_title(plan.title) || plan.cases.size() > kMaxCases || plan.steps.empty() ||
      plan.steps.size() > kMaxSteps)
    return refuse(kPlanShape);

  std::set<std::string, std::less<>> cases{std::string(kCurrentCase)};
  for (const CaseProposal& proposal : plan.cases) {
    if (!is_identity(proposal.id) || !cases.insert(proposal.id).second || !proposal.values.is_object())
      return refuse(kCaseFields);
  }

  std::set<std::string, std::less<>> steps;
  for (const StepProposal& step : plan.steps) {
    if (!step_is_valid(step, cases, steps)) return refuse(kStepFields);
  }
  return {};
}

app::Result<GuidePlan> decode(std::string_view answer, const GuideAnchor& anchor, const ProfileTable& table) {
  // Counted before reading, so an oversized answer is never parsed.
  if (longer_than(answer, kMaxAnswerChars)) return refuse(kTooLong);
  auto read = read_plan(answer);
  if (!read) return refuse(kUnreadable);
  GuidePlan plan = std::move(*read);
  if (plan.version != 1 || plan.profile.version != anchor.profile.version || plan.profile.id != anchor.profile.id)
    return refuse(kUnexpectedProfile);
  LUMARO_CHECK(validate_envelope(plan));
  const MathematicalProfile* chosen = LUMARO_TRY(table.choose(plan.profile));
  LUMARO_CHECK(chosen->validate(plan));
  return plan;
}

}  // namespace lumaro::guides
