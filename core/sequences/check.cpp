// Formula checking: request reading, the general proof, enumeration and the
// "formulaCheck" record.
#include "core/sequences/check.hpp"

#include <limits>
#include <optional>
#include <string>

#include "core/json/members.hpp"
#include "core/sequences/parsing.hpp"
#include "core/sequences/proof.hpp"
#include "core/support/result.hpp"

namespace lumaro::sequences::checking {

namespace {

// Decides whether a candidate formula agrees with a sequence by reading the claim, fixing its
// domain, and then proving or enumerating. The request is settled first, so a malformed one fails
// before any term is evaluated. A declared-domain check tries prove and returns at once on
// success; otherwise it falls through to the same comparison loop that a finite range uses, with
// start, count and spot telling the loop and the closing records what to cover. Proof and loop
// share one Work, so visits spent on a failed proof reduce what the enumeration has left.
std::unexpected<MathError> check_fail(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

// Passed to eval as the list of earlier terms: a closed formula has none, so a reference to a
// previous term in a candidate would fail instead of reading a value.
const std::vector<Rational> kNothingEarlier;

json::Value diagnostic(const MathError& error) {
  return json::Value{{"code", std::string(error.code)}, {"message", error.message}};
}

}  // namespace

core::Result<json::Value> check_formula(const Specification& specification, const Values& values,
                                        const json::Value& arguments, algebra::Budget& budget) {
  LUMARO_CHECK(specification.validate());
  const std::string* claim = json::text_member(arguments, "claim");
  if (!claim || (*claim != "term" && *claim != "prefixSum"))
    return check_fail("invalid_claim", "Choose a term or prefix-sum claim.");
  const bool term = *claim == "term";
  // A prefix-sum claim is a formula in the number of terms, not in the sequence's index, so its
  // variable is m whatever the specification calls its index.
  const std::string variable = term ? specification.index : std::string("m");
  const std::string* candidate_text = json::text_member(arguments, "candidate");
  if (!candidate_text) return check_fail("invalid_claim", "Enter a candidate formula.");

  const Expr candidate = LUMARO_TRY(parsing::parse_expression(*candidate_text, variable, specification.name, 0));
  std::size_t nodes = 0;
  LUMARO_CHECK(inspect(candidate, 0, nodes, variable, 0, false));
  // The candidate may use fewer parameters than the sequence but no others, because values are
  // supplied for the sequence's own parameters and a foreign name would leave the claim open.
  const std::set<std::string> own = specification.parameters();
  for (const std::string& name : parameters(candidate))
    if (!own.contains(name)) return check_fail("invalid_claim", "The candidate contains an additional free parameter.");

  const std::string* scope = json::text_member(arguments, "scope");
  if (!scope || (*scope != "finiteRange" && *scope != "declaredDomain"))
    return check_fail("invalid_claim", "Choose the scope of this check.");

  // The claim's domain: indices first..last, or counts 0..N.
  const std::int64_t domain_first = term ? specification.first : 0;
  // Stays empty for an unbounded sequence. For a prefix-sum claim the last index becomes a number
  // of terms: indices 3 to 7 give 7 - 3 + 1 = 5, so the counts run from 0 to 5.
  std::optional<std::int64_t> domain_last;
  if (specification.last) domain_last = term ? *specification.last : *specification.last - specification.first + 1;

  json::Value conclusion = json::Value::object();
  conclusion["name"] = specification.name;
  conclusion["claim"] = *claim;
  conclusion["candidate"] = *candidate_text;
  conclusion["candidateLatex"] = latex(candidate, variable, specification.name);
  conclusion["variable"] = variable;
  conclusion["scope"] = *scope;
  conclusion["domain"] = json::Value{{"first", domain_first},
                                     {"last", domain_last ? json::Value(*domain_last) : json::Value(nullptr)}};
  json::Value given = json::Value::object();
  for (const auto& [name, value] : values) given[name] = value.json_value();
  conclusion["values"] = std::move(given);

  json::Value out = json::Value::object();
  out["kind"] = "formulaCheck";

  Work work(budget);
  std::int64_t start = domain_first;
  std::uint64_t count = 0;
  bool spot = false;
  std::string reason;

  if (*scope == "finiteRange") {
    const json::Value* range = json::member(arguments, "range");
    // A missing range object and a missing or non-integer key both give an empty optional, so the
    // two reads below need no separate test for the range.
    const auto whole = [range](std::string_view key) {
      return range ? json::int64_member(*range, key) : std::nullopt;
    };
    auto from = whole(term ? "fromIndex" : "fromCount");
    if (!from) return check_fail("invalid_index", "Choose the first index or count for this check.");
    auto how_many = whole("count");
    if (!how_many || *how_many < 0 || static_cast<std::uint64_t>(*how_many) > kMaxCheckedIndices)
      return check_fail("computation_limit", "Check at most 4,096 indices or counts.");
    start = *from;
    count = static_cast<std::uint64_t>(*how_many);
    // One past the last checked index, computed in 128 bits so that a start near the 64-bit
    // maximum cannot overflow before it is compared. Start 5 with count 3 gives end 8, which fits
    // a domain whose last index is 7.
    const __int128 end = static_cast<__int128>(start) + static_cast<__int128>(count);
    if (start < domain_first || end > std::numeric_limits<std::int64_t>::max() ||
        (domain_last && end - 1 > *domain_last))
      return check_fail("outside_domain", "The check range is outside the claim's domain.");
    // The conclusion must state only what was checked, so the window replaces the declared domain.
    // An empty window shows a last index one below its first: start 5 with count 0 gives 5 and 4.
    conclusion["domain"] = json::Value{{"first", start}, {"last", static_cast<std::int64_t>(end - 1)}};
  } else {
    bool complete = true;
    // A sequence without parameters counts as complete. With a value missing, the proof is skipped
    // but the enumeration below still runs and reports the missing input if a term needs it.
    for (const std::string& name : own) complete = complete && values.contains(name);
    if (complete) {
      auto proof = prove(specification, values, candidate, *claim, work);
      if (proof) {
        out["outcome"] = "established";
        out["conclusion"] = std::move(conclusion);
        out["certificate"] = std::move(*proof);
        return out;
      }
      // Cancellation ends the whole call. Other proof failures only mean that no general proof was
      // found, so their message is kept for the spot-check diagnostic and checking goes on.
      if (proof.error().code == "canceled") return std::unexpected(proof.error());
      reason = proof.error().message;
    } else {
      reason = "Supply the missing parameters before checking a general formula.";
    }
    // The difference is one less than the number of indices: 0 to 4,095 differ by 4,095 and are
    // enumerated whole, while 0 to 4,096 are 4,097 indices and get the spot check.
    if (domain_last && *domain_last - domain_first < static_cast<std::int64_t>(kMaxCheckedIndices)) {
      count = *domain_last < domain_first ? 0 : static_cast<std::uint64_t>(*domain_last - domain_first + 1);
    } else {
      count = kSpotCheck;
      spot = true;
    }
  }
  // Moved only now because the finite-range branch may still rewrite its domain; the proof branch
  // has its own move and returns.
  out["conclusion"] = std::move(conclusion);

  Evaluation evaluation(specification, values, work);
  json::Value checked = json::Value::array();
  for (std::uint64_t step = 0; step < count; ++step) {
    const std::int64_t i = start + static_cast<std::int64_t>(step);
    const TermResult actual = term ? evaluation.term(i) : evaluation.prefix_sum(static_cast<std::uint64_t>(i));
    const TermResult proposed = eval(candidate, i, values, kNothingEarlier, work);
    // An undefined candidate is let through here only when the sequence has a value, so that the
    // next test can refute it. Another candidate failure, such as a limit, says nothing about the
    // formula and ends the check as unavailable.
    if (!actual || (!proposed && proposed.error().code != "undefined_expression")) {
      const MathError& error = !actual ? actual.error() : proposed.error();
      if (error.code == "canceled") return std::unexpected(error);
      out["outcome"] = "unavailable";
      out["diagnostic"] = diagnostic(error);
      out["checked"] = std::move(checked);
      return out;
    }
    // The order of the tests matters: proposed is dereferenced only once it is known to hold a
    // value, and actual certainly holds one by now. The comparison is between exact rationals, so
    // there is no tolerance.
    if (!proposed || *proposed != *actual) {
      out["outcome"] = "refuted";
      out["counterexample"] = json::Value{{"index", i}, {"actual", cell(actual)}, {"candidate", cell(proposed)}};
      return out;
    }
    checked.push_back(json::Value{{"index", i}, {"value", actual->json_value()}});
  }
  // An empty range never enters the loop, so this charge of zero makes cancellation and budget
  // limits count before a result is declared.
  LUMARO_CHECK(budget.charge(0));

  // Reaching this point means the first 64 indices agreed, which proves nothing about the rest.
  // The diagnostic therefore carries the reason why the general proof was not obtained.
  if (spot) {
    out["outcome"] = "unavailable";
    out["diagnostic"] = json::Value{{"code", "check_unavailable"}, {"message", reason}};
    out["checkedRange"] = json::Value{{"from", domain_first}, {"count", kSpotCheck}};
    out["checked"] = std::move(checked);
    return out;
  }
  json::Value certificate = json::Value::object();
  certificate["rule"] = "finite-enumeration-v1";
  certificate["from"] = start;
  certificate["count"] = count;
  // Tells a claim that holds because there was nothing to check from one that was compared at some
  // index.
  certificate["vacuous"] = count == 0;
  certificate["checked"] = std::move(checked);
  out["outcome"] = "established";
  out["certificate"] = std::move(certificate);
  return out;
}

}  // namespace lumaro::sequences::checking
