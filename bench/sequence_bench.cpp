// Sequence calculations and formula checks per second, on one core, beside
// SymPy doing the same work its own way.
//
// Windows: a learner's window of 64 rows (term, difference from the previous
// term, prefix sum) for eight sequences, explicit rules and recurrences, all
// exact. SymPy computes the same rows with its exact Rationals: the rule
// substituted at each index, a recurrence's body substituted with the earlier
// terms, then the differences and the running sums.
//
// Proofs: a closed formula checked on the whole domain of its sequence: the
// engine proves it by induction, polynomial identity or the geometric form;
// SymPy solves the recurrence with rsolve (or sums the rule with summation)
// and simplifies the closed form it reaches. SymPy is never asked whether
// its closed form is the candidate: it answers what that form is worth at a
// few indexes, and each value is compared here with the sequence's own term
// (or prefix sum) there, worked out exactly by the engine.
//
// The goal is at least 100 times SymPy's rate on both.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/compare.hpp"
#include "bench/support/instructions.hpp"
#include "bench/support/main.hpp"
#include "bench/support/peer.hpp"
#include "bench/support/peer_answer.hpp"
#include "bench/support/sympy.hpp"
#include "bench/support/timing.hpp"
#include "core/sequences/calculate.hpp"
#include "core/sequences/check.hpp"
#include "core/sequences/parsing.hpp"

namespace lumaro {
namespace {

struct Sequence {
  const char* text;  // as a learner writes it
  const char* kind;
  std::int64_t first;
  // SymPy's side: the rule in n, or the seeds and the body in n and a1..a8
  // (the term one to eight places back).
  const char* rule;
  std::vector<const char*> seeds;
};

const std::vector<Sequence>& sequences() {
  static const std::vector<Sequence> list = {
      {"a_n = n^2 + 1", "explicit", 0, "n**2 + 1", {}},
      {"a_n = (2n - 1)/(n + 1)", "explicit", 1, "(2*n - 1)/(n + 1)", {}},
      {"a_n = 3 (1/2)^n", "explicit", 0, "3*Rational(1, 2)**n", {}},
      {"a_n = n^3 - 2n^2 + 5", "explicit", 2, "n**3 - 2*n**2 + 5", {}},
      {"a_0 = 1; a_{n+1} = 2a_n + 1", "recurrence", 0, "2*a1 + 1", {"1"}},
      {"a_0 = 0; a_1 = 1; a_{n+2} = a_{n+1} + a_n", "recurrence", 0, "a1 + a2", {"0", "1"}},
      {"a_1 = 2; a_n = a_{n-1}/2 + 1/n", "recurrence", 1, "a1/2 + 1/n", {"2"}},
      {"a_0 = 0; a_n = a_{n-1} + n^2", "recurrence", 0, "a1 + n**2", {"0"}},
  };
  return list;
}

struct Claim {
  const char* text;
  const char* kind;
  std::int64_t first;
  const char* claim;
  const char* candidate;
  // SymPy's side: "rsolve" with the equation in a(n) and its initial values
  // ("index:value" pairs joined by ","), or "summation" of the rule in n.
  const char* method;
  const char* sympy;
  const char* initial;
  const char* sympy_candidate;
};

const std::vector<Claim>& claims() {
  static const std::vector<Claim> list = {
      {"a_0 = 0; a_n = a_{n-1} + n^2", "recurrence", 0, "term", "n(n+1)(2n+1)/6", "rsolve", "a(n) - a(n-1) - n**2",
       "0:0", "n*(n+1)*(2*n+1)/6"},
      {"a_0 = 0; a_n = a_{n-1} + n^3", "recurrence", 0, "term", "(n(n+1)/2)^2", "rsolve", "a(n) - a(n-1) - n**3",
       "0:0", "(n*(n+1)/2)**2"},
      {"a_1 = 1; a_n = a_{n-1} + 3n - 2", "recurrence", 1, "term", "n(3n-1)/2", "rsolve", "a(n) - a(n-1) - 3*n + 2",
       "1:1", "n*(3*n-1)/2"},
      {"a_0 = 0; a_1 = 1; a_n = 2a_{n-1} - a_{n-2}", "recurrence", 0, "term", "n", "rsolve",
       "a(n) - 2*a(n-1) + a(n-2)", "0:0,1:1", "n"},
      {"a_0 = 3; a_n = 2a_{n-1}", "recurrence", 0, "term", "3 2^n", "rsolve", "a(n) - 2*a(n-1)", "0:3",
       "3*2**n"},
      {"a_n = n^4", "explicit", 1, "prefixSum", "m(m+1)(2m+1)(3m^2+3m-1)/30", "summation", "n**4", "",
       "m*(m+1)*(2*m+1)*(3*m**2+3*m-1)/30"},
      {"a_n = 2n - 1", "explicit", 1, "prefixSum", "m^2", "summation", "2*n - 1", "", "m**2"},
      {"a_n = 3 2^n", "explicit", 0, "prefixSum", "3(2^m - 1)", "summation", "3*2**n", "", "3*(2**m - 1)"},
  };
  return list;
}

std::vector<sequences::parsing::ParsedDefinition> parsed(const std::vector<const char*>& texts,
                                                         const std::vector<const char*>& kinds,
                                                         const std::vector<std::int64_t>& firsts) {
  std::vector<sequences::parsing::ParsedDefinition> out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto d = sequences::parsing::parse_definition(texts[i], "a", "n", firsts[i], std::nullopt, kinds[i]);
    if (!d) {
      std::fprintf(stderr, "not read: %s: %s\n", texts[i], d.error().message.c_str());
      std::exit(1);
    }
    out.push_back(std::move(*d));
  }
  return out;
}

const std::vector<sequences::parsing::ParsedDefinition>& window_definitions() {
  static const auto list = [] {
    std::vector<const char*> texts, kinds;
    std::vector<std::int64_t> firsts;
    for (const Sequence& s : sequences()) {
      texts.push_back(s.text);
      kinds.push_back(s.kind);
      firsts.push_back(s.first);
    }
    return parsed(texts, kinds, firsts);
  }();
  return list;
}

const std::vector<sequences::parsing::ParsedDefinition>& claim_definitions() {
  static const auto list = [] {
    std::vector<const char*> texts, kinds;
    std::vector<std::int64_t> firsts;
    for (const Claim& c : claims()) {
      texts.push_back(c.text);
      kinds.push_back(c.kind);
      firsts.push_back(c.first);
    }
    return parsed(texts, kinds, firsts);
  }();
  return list;
}

constexpr int kRows = 64;
// Where SymPy's closed form of each claim is held to the sequence: three
// places after its first index (a prefix sum's number of terms), from 2 to
// 20, drawn after SymPy made its closed forms (bench::fresh_places, the seed
// printed).
constexpr std::size_t kPlaces = 3;

bool window_once() {
  bool ok = true;
  for (const auto& d : window_definitions()) {
    auto budget = algebra::Budget::default_();
    auto r = sequences::calculate(d.specification, d.values, "sequence_terms",
                                  json::Value{{"fromIndex", d.specification.first}, {"count", kRows}}, budget);
    ok = ok && r && (*r)["rows"][kRows - 1]["prefixSum"]["status"] == "exact";
    benchmark::DoNotOptimize(r);
  }
  return ok;
}

bool prove_once() {
  bool ok = true;
  const auto& list = claims();
  const auto& definitions = claim_definitions();
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto budget = algebra::Budget::default_();
    auto r = sequences::checking::check_formula(
        definitions[i].specification, definitions[i].values,
        json::Value{{"claim", list[i].claim}, {"candidate", list[i].candidate}, {"scope", "declaredDomain"}}, budget);
    ok = ok && r && (*r)["outcome"] == "established";
    benchmark::DoNotOptimize(r);
  }
  return ok;
}

void BM_TermWindows(benchmark::State& state) {
  if (!window_once()) {
    state.SkipWithError("a window was not exact");
    return;
  }
  for (auto _ : state) window_once();
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sequences().size()));
}
BENCHMARK(BM_TermWindows)->Unit(benchmark::kMicrosecond);

void BM_ProveClosedForms(benchmark::State& state) {
  if (!prove_once()) {
    state.SkipWithError("a closed form was not established");
    return;
  }
  for (auto _ : state) prove_once();
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(claims().size()));
}
BENCHMARK(BM_ProveClosedForms)->Unit(benchmark::kMicrosecond);

// Items per second from a plain timed loop, for the side-by-side lines.
double rate(const std::function<bool()>& once, std::size_t items) {
  return bench::per_second([&] {
    once();
    return items;
  });
}

// Answers false when SymPy could not measure.
bool compare_with_sympy() {
  json::Value windows = json::Value::array();
  for (const Sequence& s : sequences()) {
    json::Value seeds = json::Value::array();
    for (const char* seed : s.seeds) seeds.push_back(seed);
    windows.push_back(json::Value{{"kind", s.kind}, {"first", s.first}, {"rule", s.rule}, {"seeds", seeds}});
  }
  json::Value proofs = json::Value::array();
  for (const Claim& c : claims())
    proofs.push_back(json::Value{{"method", c.method},
                                 {"first", c.first},
                                 {"equation", c.sympy},
                                 {"initial", c.initial},
                                 {"candidate", c.sympy_candidate}});
  bench::SympySession session("sympy_sequences.py", "--interleaved");
  const auto sympy =
      session.ask(json::Value{{"windows", windows}, {"rows", kRows}, {"proofs", proofs}, {"rounds", 3}});
  if (!sympy) return bench::sympy_failed();
  std::vector<std::string> proof_names, places;
  for (const Claim& c : claims()) proof_names.push_back(c.text);
  namespace shape = bench::shape;
  const bench::Shape answer = shape::object({
      {"ground", shape::text()},
      {"windows", shape::object({{"seconds", shape::number()},
                                 {"done", shape::number()},
                                 {"lastSums", shape::cases(window_definitions().size(), "window", shape::text())}})},
      {"proofs", shape::object({{"seconds", shape::number()}, {"done", shape::number()}})},
  });
  if (!bench::answer_fits("SymPy", *sympy, answer)) return false;
  // The places, drawn now that SymPy has made its closed forms.
  const std::vector<std::int64_t> after_first = bench::fresh_places(kPlaces, 2, 20);
  json::Value after = json::Value::array();
  for (const std::int64_t k : after_first) after.push_back(k), places.push_back(std::to_string(k) + " after the first");
  const auto weighed = session.ask(json::Value{{"after", after}});
  if (!weighed) return bench::sympy_failed();
  if (!bench::answer_fits("SymPy", *weighed,
                          shape::object({{"each", shape::cases(std::move(proof_names),
                                                               shape::or_null(shape::cases(places, shape::text())))}})))
    return false;
  const double windows_ours = rate(window_once, sequences().size());
  const double proofs_ours = rate(prove_once, claims().size());
  const auto per_second = [](const json::Value& side) {
    const double seconds = side["seconds"].get<double>();
    return seconds > 0 ? side["done"].get<double>() / seconds : 0.0;
  };
  const double windows_theirs = per_second((*sympy)["windows"]);
  const double proofs_theirs = per_second((*sympy)["proofs"]);
  // Both sides must reach the same last prefix sum of every window, and
  // prove the same claims.
  bench::Comparison windows_compared("SymPy (windows)");
  bench::Comparison proofs_compared("SymPy (proofs)");
  for (std::size_t i = 0; i < window_definitions().size(); ++i) {
    auto budget = algebra::Budget::default_();
    const auto& d = window_definitions()[i];
    auto r = sequences::calculate(d.specification, d.values, "sequence_terms",
                                  json::Value{{"fromIndex", d.specification.first + kRows - 1}, {"count", 1}}, budget);
    Rational last;
    const bool read = r && Rational::json_read((*r)["rows"][0]["prefixSum"]["value"], last);
    windows_compared.same_value("window " + std::to_string(i) + " last prefix sum", json::Value(read ? last.display() : "none"),
                          (*sympy)["windows"]["lastSums"][i]);
  }
  // Each claim: SymPy's closed form at each place beside the sequence's own
  // value there (its term, or the sum of that many terms), by the engine.
  const auto& list = claims();
  std::size_t reached = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& d = claim_definitions()[i];
    const json::Value& theirs = (*weighed)["each"][i];
    if (theirs.is_null()) {
      proofs_compared.known(list[i].text, "SymPy's rsolve or summation reaches no closed form");
      continue;
    }
    ++reached;
    const bool term = std::string_view(list[i].claim) == "term";
    for (std::size_t k = 0; k < after_first.size(); ++k) {
      auto budget = algebra::Budget::default_();
      const std::int64_t index = d.specification.first + (term ? after_first[k] : after_first[k] - 1);
      auto r = sequences::calculate(d.specification, d.values, "sequence_terms",
                                    json::Value{{"fromIndex", index}, {"count", 1}}, budget);
      Rational ours;
      const bool read = r && Rational::json_read((*r)["rows"][0][term ? "term" : "prefixSum"]["value"], ours);
      const std::string said = theirs[k].get<std::string>();
      const auto value = bench::fraction_of(said);
      proofs_compared.check(std::string(list[i].text) + " " + places[k], read && value && *value == ours,
                            read ? ours.display() : std::string("none"), said);
    }
  }
  const std::size_t agree = windows_compared.agreed();
  std::printf("windows of %d rows per second: engine %.0f; SymPy (number backend %s) %.1f, %.0fx "
              "(last prefix sums equal on %zu of %zu)\n",
              kRows, windows_ours, (*sympy)["ground"].get<std::string>().c_str(), windows_theirs,
              windows_theirs > 0 ? windows_ours / windows_theirs : 0.0, agree, sequences().size());
  std::printf("closed forms proved per second: engine %.0f; SymPy rsolve/summation + simplify %.1f, %.0fx "
              "(SymPy reached a closed form for %zu of %zu, each compared at %zu places)\n",
              proofs_ours, proofs_theirs, proofs_theirs > 0 ? proofs_ours / proofs_theirs : 0.0, reached,
              claims().size(), after_first.size());
  if (bench::instructions::counting()) {
    // One more round of each of the engine's sides, counted, beside SymPy's
    // timed work: instructions per window and per proof.
    bench::instructions::border();
    window_once();
    bench::instructions::border();
    const auto windowed = bench::instructions::last_call();
    bench::instructions::border();
    prove_once();
    bench::instructions::border();
    const auto proved = bench::instructions::last_call();
    const auto each = [](const json::Value& side) {
      return side["instructions"].is_number() && side["done"].get<double>() > 0
                 ? side["instructions"].get<double>() / side["done"].get<double>()
                 : 0.0;
    };
    if (windowed && proved) {
      const double ours_window = static_cast<double>(*windowed) / static_cast<double>(sequences().size());
      const double ours_proof = static_cast<double>(*proved) / static_cast<double>(claims().size());
      const double their_window = each((*sympy)["windows"]);
      const double their_proof = each((*sympy)["proofs"]);
      std::printf("by instructions (callgrind): a window engine %.0f, SymPy %.0f, %.0fx; a proof engine %.0f, SymPy "
                  "%.0f, %.0fx\n",
                  ours_window, their_window, their_window / ours_window, ours_proof, their_proof,
                  their_proof / ours_proof);
    }
  }
  const bool windows_agree = windows_compared.verdict();
  return proofs_compared.verdict() && windows_agree;
}

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv, 1, [](const lumaro::bench::Options&) { return lumaro::compare_with_sympy(); });
}
