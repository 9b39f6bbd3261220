// Judging a first-order argument semantically.
//
// evaluate_argument evaluates the premises and the optional goal in one given
// interpretation (validated first) and says whether it is a countermodel:
// every premise true and the goal false. find_countermodel tries every
// interpretation over domains of one, two and three objects, in a fixed order
// (symbols in signature order, the last digit of the candidate's layout
// changing fastest), within 10,000 candidates and the caller's budget (one
// charge per candidate plus the evaluation's). Nothing is pruned. The first
// countermodel found is reported; a search stopped by a limit or a
// cancellation still reports how far it got. Only invalid input is a failure.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/json/record.hpp"
#include "core/logic/budget.hpp"
#include "core/logic/error.hpp"
#include "core/logic/model/interpretation.hpp"
#include "core/logic/syntax/formula.hpp"

namespace lumaro::logic::model {

struct ModelResult {
  std::string kind = "logicModel";
  std::vector<bool> premises;
  std::optional<bool> goal;
  bool countermodel = false;

  static const json::Record& json_record();
};

struct SearchResult {
  std::string kind = "logicSearch";
  std::vector<std::uint64_t> completedSizes;
  std::uint64_t attemptedInterpretations = 0;
  std::uint64_t nodeVisits = 0;
  std::optional<std::uint64_t> incompleteSize;
  std::string stopReason = "no_countermodel_within_bounds";
  std::optional<Interpretation> model;
  std::optional<ModelResult> evaluation;

  static const json::Record& json_record();
};

inline constexpr std::uint64_t kMaxCandidates = 10'000;
inline constexpr std::size_t kMaxSearchSize = 3;

// The argument tuples of arity k over n objects, first entry most significant.
std::vector<Tuple> tuples(std::size_t n, std::size_t k);

Result<ModelResult> evaluate_argument(std::span<const syntax::Formula> premises,
                                      const std::optional<syntax::Formula>& goal,
                                      std::span<const syntax::Symbol> signature, const Interpretation& model,
                                      Budget& budget);

Result<SearchResult> find_countermodel(std::span<const syntax::Formula> premises,
                                       const std::optional<syntax::Formula>& goal,
                                       std::span<const syntax::Symbol> signature, Budget& budget);

}  // namespace lumaro::logic::model
