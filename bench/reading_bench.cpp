// Reading written work: the choice of exercises and lines over whole page
// readings, the one spelling and the reading of written lines for the engine,
// and pages shaped to drive the text patterns into long runs.
//
// items_per_second is written lines per second on one core: records of a page
// for the choice, lines for the readers. The target is at least 50,000.
//
// The hostile pages hold one record of n bytes: regions of mathematics
// between openings that never close ("$$\(" repeated), nested fractions,
// nested brackets after letters, long chains of rows. Their time per byte
// must stay flat as n grows (the Complexity line reads O(N)).
//
// The REGION lines compare the regions read in one pass (the readers' way)
// with the same pattern searched match after match, by RE2 and by PCRE2 (a
// backtracking engine, JIT-compiled; built when Debian's libpcre2-dev is
// installed). Searched one match at a time, both engines look for the closing
// of every "\(" to the end of the line before they may answer the "$$" region
// after it, so the whole line costs time quadratic in its length.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/main.hpp"
#include "core/json/json.hpp"
#include "core/notation/notation.hpp"
#include "core/reading/characters.hpp"
#include "core/reading/choose.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/reading.hpp"
#include "core/reading/spelling.hpp"

#ifdef LUMARO_HAVE_PCRE2
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#endif

namespace lumaro {
namespace {

json::Value fixture(const char* name) {
  const std::string path = std::string(LUMARO_BENCH_DIR "/../tests/cases/reading/") + name + ".json";
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str()).value();
}

const std::vector<json::Value>& pages() {
  static const std::vector<json::Value> readings = [] {
    std::vector<json::Value> out;
    for (const char* name : {"clean_page", "labelled_page", "alternatives_page"})
      out.push_back(fixture(name).at("reading"));
    return out;
  }();
  return readings;
}

std::size_t records(const std::vector<json::Value>& readings) {
  std::size_t count = 0;
  for (const json::Value& reading : readings) count += reading.at("lines").size();
  return count;
}

// The lines the marker hands to the reader: every chosen line of the pages,
// and the written forms the reader rewrites.
const std::vector<std::string>& written_lines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> out;
    for (const char* name : {"clean_page", "labelled_page", "alternatives_page"})
      for (const json::Value& exercise : fixture(name).at("chosen").at("exercises"))
        for (const json::Value& line : exercise.at("lines")) out.push_back(line.at("text").get<std::string>());
    for (const char* line : {"A = (2; −1)", "(1,5; 2)", "x_V = 2", "y_{V}=-1", "x = 2 ± 3", "x = 1 ∨ x = 2",
                             "1 < x <= 3", "x(x+1) = 0", "2x(x-1) = 3,5", "mmc (4,6) + 0,5", "f(x) = 2x + 1",
                             "x = 30 + 360k ∨ x = 150 + 360k", "3,14·r^2", "-2 ≤ x < 5", "sen(x) = 1/2"})
      out.emplace_back(line);
    return out;
  }();
  return lines;
}

const std::vector<std::string>& recorded_texts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> out;
    for (const json::Value& reading : pages())
      for (const json::Value& line : reading.at("lines"))
        if (line.contains("text") && line.at("text").is_string()) out.push_back(line.at("text").get<std::string>());
    return out;
  }();
  return texts;
}

void BM_ChooseWholePages(benchmark::State& state) {
  const auto& readings = pages();
  for (auto _ : state)
    for (const json::Value& reading : readings) benchmark::DoNotOptimize(marking::choice::choose(reading));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records(readings)));
}
BENCHMARK(BM_ChooseWholePages)->Unit(benchmark::kMicrosecond);

void BM_SpellRecordedTexts(benchmark::State& state) {
  const auto& texts = recorded_texts();
  for (auto _ : state)
    for (const std::string& text : texts) benchmark::DoNotOptimize(marking::spelling::spell(text));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_SpellRecordedTexts)->Unit(benchmark::kMicrosecond);

void BM_ReadWrittenLines(benchmark::State& state) {
  const auto& lines = written_lines();
  const notation::Notation& row = notation::Notation::portuguese();
  for (auto _ : state)
    for (const std::string& line : lines) benchmark::DoNotOptimize(marking::reading::reading_in(line, row));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_ReadWrittenLines)->Unit(benchmark::kMicrosecond);

std::string repeated(std::string_view piece, std::size_t bytes) {
  std::string out;
  while (out.size() + piece.size() <= bytes) out += piece;
  return out;
}

json::Value one_record(std::string text, const char* type) {
  return {{"lines", {{{"type", type}, {"text", std::move(text)}, {"included", true}}}}};
}

// One text record of regions between openings that never close.
void BM_HostileOpenings(benchmark::State& state) {
  const json::Value reading = one_record(repeated("$$\\(", static_cast<std::size_t>(state.range(0))), "text");
  for (auto _ : state) benchmark::DoNotOptimize(marking::choice::choose(reading));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_HostileOpenings)->RangeMultiplier(4)->Range(1 << 10, 1 << 17)->Complexity()->Unit(benchmark::kMicrosecond);

// One mathematics record of fractions nested inside one another.
void BM_HostileNestedFractions(benchmark::State& state) {
  const std::size_t depth = static_cast<std::size_t>(state.range(0)) / 16;
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "\\frac{1+";
  text += "x";
  for (std::size_t i = 0; i < depth; ++i) text += "}{2}";
  const json::Value reading = one_record(text, "math");
  for (auto _ : state) benchmark::DoNotOptimize(marking::choice::choose(reading));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_HostileNestedFractions)->RangeMultiplier(4)->Range(1 << 10, 1 << 15)->Complexity()->Unit(benchmark::kMicrosecond);

// One line of brackets after letters, each holding the next («a(b(c(…)))»)
// with letters that never come back inside.
void BM_HostileBracketsAfterLetters(benchmark::State& state) {
  std::string text;
  const std::size_t count = static_cast<std::size_t>(state.range(0)) / 6;
  for (std::size_t i = 0; i < count; ++i) {
    text += "+";
    marking::append_character(text, static_cast<char32_t>(0x4E00 + i % 20000));
    text += "(";
  }
  text += "1";
  text += std::string(count, ')');
  const notation::Notation& row = notation::Notation::portuguese();
  for (auto _ : state) benchmark::DoNotOptimize(marking::reading::reading_in(text, row));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_HostileBracketsAfterLetters)->RangeMultiplier(4)->Range(1 << 10, 1 << 17)->Complexity()->Unit(benchmark::kMicrosecond);

// A mathematics record of many rows, each going on from the one above with "=".
void BM_LongChainOfRows(benchmark::State& state) {
  const std::size_t rows = static_cast<std::size_t>(state.range(0));
  std::string text = "x";
  for (std::size_t i = 0; i < rows; ++i) text += " \\\\ = x + " + std::to_string(i);
  const json::Value reading = one_record(text, "math");
  for (auto _ : state) benchmark::DoNotOptimize(marking::choice::choose(reading));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows));
  state.SetComplexityN(static_cast<std::int64_t>(rows));
}
BENCHMARK(BM_LongChainOfRows)->RangeMultiplier(4)->Range(1 << 6, 1 << 12)->Complexity()->Unit(benchmark::kMicrosecond);

// The same with rows that go on because the row above ends with "+": each row
// needs the spelling of the whole statement above it.
void BM_LongChainOfOpenRows(benchmark::State& state) {
  const std::size_t rows = static_cast<std::size_t>(state.range(0));
  std::string text;
  for (std::size_t i = 0; i < rows; ++i) text += "x_" + std::to_string(i) + " + \\\\ ";
  text += "1";
  const json::Value reading = one_record(text, "math");
  for (auto _ : state) benchmark::DoNotOptimize(marking::choice::choose(reading));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows));
  state.SetComplexityN(static_cast<std::int64_t>(rows));
}
BENCHMARK(BM_LongChainOfOpenRows)->RangeMultiplier(4)->Range(1 << 6, 1 << 12)->Complexity()->Unit(benchmark::kMicrosecond);

const std::string hostile_regions(std::int64_t bytes) { return repeated("$$\\(", static_cast<std::size_t>(bytes)); }

// The regions read in one pass.
void BM_RegionsOnePass(benchmark::State& state) {
  const std::string text = hostile_regions(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(marking::spelling::regions(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RegionsOnePass)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity()->Unit(benchmark::kMicrosecond);

// The same regions, the pattern searched match after match by RE2.
void BM_RegionOpeningsRe2(benchmark::State& state) {
  const std::string text = hostile_regions(state.range(0));
  for (auto _ : state) {
    std::size_t found = 0;
    marking::spelling::REGION().each(text, [&](const marking::Match&) { ++found; });
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RegionOpeningsRe2)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity()->Unit(benchmark::kMicrosecond);

#ifdef LUMARO_HAVE_PCRE2
// The same pattern and text under PCRE2 with UTF and Unicode properties, JIT
// compiled, searched left to right the same way.
void BM_RegionOpeningsPcre2(benchmark::State& state) {
  const std::string text = hostile_regions(state.range(0));
  const char* pattern = R"((?s)\\\((.*?)\\\)|\\\[(.*?)\\\]|\$\$(.*?)\$\$|\$([^$\n]+)\$)";
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF | PCRE2_UCP,
                                   &error, &offset, nullptr);
  if (code == nullptr) throw std::runtime_error("PCRE2 refused the pattern");
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  for (auto _ : state) {
    std::size_t found = 0;
    PCRE2_SIZE from = 0;
    while (from <= text.size() &&
           pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from, 0, data, nullptr) >= 0) {
      const PCRE2_SIZE* bounds = pcre2_get_ovector_pointer(data);
      ++found;
      from = bounds[1] > bounds[0] ? bounds[1] : bounds[1] + 1;
    }
    benchmark::DoNotOptimize(found);
  }
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RegionOpeningsPcre2)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity()->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
