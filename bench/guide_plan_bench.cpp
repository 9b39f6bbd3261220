// Decoding the tutor's answer to a guide request: a typical plan, and hostile
// answers at the edge of the 64,000-character limit (deep nesting, huge
// numbers, as many steps or keys as fit, a lone surrogate at the end, and ten
// million bytes of steps that the length check refuses unread). The goal is
// every answer decided in at most 10 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/guides/decode.hpp"
#include "bench/support/main.hpp"

namespace lumaro::guides {
namespace {

// Accepts every plan; decoding is what is timed.
class PlainProfile final : public MathematicalProfile {
 public:
  ProfileId identity() const override { return {"finite-counting-v1", 1}; }
  json::Value definitions() const override { return json::Value::object(); }
  app::Status validate(const GuidePlan&) const override { return {}; }
  // The proposal's values are never read and no work is charged to the budget, so a case adds
  // almost nothing to the timing.
  app::Result<GuideCase> case_(const GuideAnchor&, const CaseProposal& p, WorkBudget&) const override {
    return GuideCase{p.id, p.id, json::Value::object(), {}};
  }
  GuideStep step(const StepProposal& p, std::span<const GuideCase>, WorkBudget&, const CancelProbe&) const override {
    return GuideStep{p.id, p.title, p.explanation, p.operation, "", {}, "passed", {}};
  }
  // Always an error, so no revision can come out of this profile.
  app::Result<model::MathRevision> apply(const GuideCase&, model::MathRevision) const override {
    return std::unexpected(model::AppError("review_required", "Review the case."));
  }
};

// kEntries keeps the address of kPlain, so the profile needs static storage. The id and version
// are repeated in identity(), kEntries, kHead and the anchor of BM_Decode; change them together.
const PlainProfile kPlain;
const ProfileEntry kEntries[] = {{"finite-counting-v1", &kPlain}};
const ProfileTable kTable{kEntries};

// Left open after a comma: whoever appends to it must add the cases and steps and close the
// object.
constexpr std::string_view kHead = R"({"version":1,"profile":{"id":"finite-counting-v1","version":1},"title":"T",)";
// One complete step of 119 bytes. Repeated 500 times with commas it makes 59,999 bytes, which
// still fits the limit together with the head; every copy has the same id.
constexpr std::string_view kStep =
    R"({"id":"s","title":"S","explanation":"","operation":{"ruleId":"r","ruleVersion":1,"caseIds":["current"],"arguments":{}}})";

// The separator goes only between pieces, so "{}" three times with "," gives "{},{},{}", and zero
// times gives an empty string.
std::string repeated(std::string_view piece, std::size_t times, std::string_view separator = "") {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) {
    if (i) out.append(separator);
    out.append(piece);
  }
  return out;
}

// The arguments are pasted in unescaped, so the caller must pass JSON text; the tail closes the
// operation, the step, the list and the plan.
std::string with_arguments(const std::string& arguments) {
  return std::string(kHead) +
         R"("cases":[],"steps":[{"id":"s","title":"S","explanation":"","operation":{"ruleId":"r","ruleVersion":1,"caseIds":["current"],"arguments":)" +
         arguments + "}}]}";
}

std::string typical_plan() {
  std::string steps;
  for (int i = 0; i < 8; ++i) {
    if (i) steps += ",";
    steps += R"({"id":"step)" + std::to_string(i) +
             R"(","title":"Count the arrangements","explanation":"With $n=5$ and $k=3$ there are \\frac{5!}{2!} of them.","operation":{"ruleId":"count","ruleVersion":1,"caseIds":["current","wide"],"arguments":{"k":3,"order":true}}})";
  }
  return std::string(kHead) + R"("cases":[{"id":"wide","values":{"n":"9"}},{"id":"narrow","values":{"n":"2"}}],"steps":[)" +
         steps + "]}";
}

struct Answer {
  const char* name;
  std::string text;
};

// Built once, on the first call. The position in the list is the benchmark's argument, so a new
// entry also needs a higher bound in DenseRange.
const std::vector<Answer>& answers() {
  static const std::vector<Answer> all = {
      {"typical_plan", typical_plan()},
      {"arrays_63000_deep", std::string(63'000, '[')},
      {"objects_12000_deep", repeated(R"({"a":)", 12'000)},
      {"integer_of_60000_digits", with_arguments(R"({"n":)" + std::string(60'000, '9') + "}")},
      {"steps_100000", std::string(kHead) + R"("cases":[],"steps":[)" + repeated(kStep, 100'000, ",") + "]}"},
      {"empty_steps_20000", std::string(kHead) + R"("cases":[],"steps":[)" + repeated("{}", 20'000, ",") + "]}"},
      {"real_steps_500", std::string(kHead) + R"("cases":[],"steps":[)" + repeated(kStep, 500, ",") + "]}"},
      {"many_keys_in_values", with_arguments("{" + repeated(R"("k":[1,2])", 6'000, ",") + "}")},
      {"lone_surrogate_at_60000", with_arguments(R"({"s":")" + std::string(60'000, 'x') + "\\ud800\"}")},
      {"long_array_plan", "[" + repeated("1", 30'000, ",") + "]"},
  };
  return all;
}

void BM_Decode(benchmark::State& state) {
  const Answer& answer = answers()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(answer.name);
  GuideAnchor anchor;
  anchor.profile = {"finite-counting-v1", 1};
  // The outcome is not checked: accepted and refused answers are timed alike.
  for (auto _ : state) benchmark::DoNotOptimize(decode(answer.text, anchor, kTable));
  // Counts the full text even when decoding stops early, so the byte rate of a refused answer is
  // not a parsing speed.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.text.size()));
}
// Both ends are included: 0 to 9 covers the ten answers, and a higher bound would index past the
// vector unchecked.
BENCHMARK(BM_Decode)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumaro::guides

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
