// The logic formula language on a formula of the full 1,024 characters: lexing,
// parsing against a signature and validating, as the proof foundation does for
// every formula a learner types. The goal is at most 50 µs per parse and
// validation on one core.
//
// Two texts of exactly 1,024 characters, both valid under every limit of the
// language: one in LaTeX commands (all 25 rewriting passes have work to do) and
// one in Unicode signs and keywords, both over long identifiers (the limit is
// 128 syntax nodes, so a long text needs long names). Also timed: the display
// printer and alpha-equivalence of the parsed formula against a second parse.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/main.hpp"
#include "core/logic/syntax/alpha.hpp"
#include "core/logic/syntax/display.hpp"
#include "core/logic/syntax/parser.hpp"
#include "core/logic/syntax/validate.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::logic::syntax {
namespace {

const Signature& signature() {
  static const Signature s = {
      {"relation", "Relation_between_two_objects_ab", Role::Predicate, 2},
      {"property", "Property_of_one_object_in_dom", Role::Predicate, 1},
      {"sentence", "Sentence_letter_without_args", Role::Predicate, 0},
      {"origin", "Distinguished_origin_constant", Role::Constant, 0},
      {"successor", "Successor_function_of_object", Role::Function, 1},
      {"pairing", "Pairing_function_of_two_things", Role::Function, 2},
      {"free", "Free_variable_of_the_argument", Role::FreeVariable, 0},
  };
  return s;
}

// Quantified blocks joined by conjunctions and disjunctions, padded with
// spaces to exactly 1,024 characters.
std::string formula_text(bool latex) {
  const std::string forall = latex ? "\\forall " : "∀";
  const std::string exists = latex ? "\\exists " : "exists ";
  const std::string land = latex ? " \\wedge " : " ∧ ";
  const std::string lor = latex ? " \\lor " : " or ";
  const std::string to = latex ? " \\rightarrow " : " → ";
  const std::string neg = latex ? "\\neg " : "¬";
  std::string text;
  for (int block = 0; block < 3; ++block) {
    const std::string x = "object_x" + std::to_string(block);
    const std::string y = "object_y" + std::to_string(block);
    std::string part = "(" + forall + x + ". " + exists + y + ". (Relation_between_two_objects_ab(" + x +
                       ", Successor_function_of_object(" + y + "))" + land + neg +
                       "Property_of_one_object_in_dom(Pairing_function_of_two_things(" + x +
                       ", Distinguished_origin_constant)))" + to + "Sentence_letter_without_args)";
    text += block == 0 ? part : (block == 1 ? land : lor) + part;
  }
  text += land + "Free_variable_of_the_argument = Distinguished_origin_constant";
  if (core::utf8_scalar_count(text) > 1'024) {
    std::fprintf(stderr, "the benchmark formula has %zu characters\n", core::utf8_scalar_count(text));
    std::abort();
  }
  text.append(1'024 - core::utf8_scalar_count(text), ' ');
  return text;
}

void require_valid(const std::string& text) {
  auto f = parse(text, signature(), {}, "bench");
  if (!f || !validate_formula(*f, signature(), {}).has_value()) {
    std::fprintf(stderr, "the benchmark formula is refused: %s\n", f ? "validation" : f.error().message.c_str());
    std::abort();
  }
}

void parse_and_validate(benchmark::State& state, bool latex) {
  const std::string text = formula_text(latex);
  require_valid(text);
  const ParameterIds none;
  for (auto _ : state) {
    auto f = parse(text, signature(), {}, "bench");
    benchmark::DoNotOptimize(f);
    auto valid = validate_formula(*f, signature(), none);
    benchmark::DoNotOptimize(valid);
  }
  state.counters["characters"] = static_cast<double>(core::utf8_scalar_count(text));
  state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_ParseAndValidateLatex(benchmark::State& state) { parse_and_validate(state, true); }
void BM_ParseAndValidateUnicode(benchmark::State& state) { parse_and_validate(state, false); }

void BM_LexLatex(benchmark::State& state) {
  const std::string text = formula_text(true);
  for (auto _ : state) {
    auto tokens = lex(text);
    benchmark::DoNotOptimize(tokens);
  }
}

void BM_Display(benchmark::State& state) {
  const Formula f = *parse(formula_text(false), signature(), {}, "bench");
  for (auto _ : state) {
    auto text = display(f, signature(), {});
    benchmark::DoNotOptimize(text);
  }
}

void BM_AlphaEquivalence(benchmark::State& state) {
  const Formula a = *parse(formula_text(false), signature(), {}, "left");
  const Formula b = *parse(formula_text(true), signature(), {}, "right");
  if (!alpha_eq(a, b)) std::abort();
  for (auto _ : state) benchmark::DoNotOptimize(alpha_eq(a, b));
}

BENCHMARK(BM_ParseAndValidateLatex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseAndValidateUnicode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LexLatex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Display)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlphaEquivalence)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumaro::logic::syntax

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
