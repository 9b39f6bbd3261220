// Writing and reading a large notebook view (100 strokes of 1,000 samples):
// the exact writer and the strict reader side by side with nlohmann's own
// dump() and parse() of the same value. Compare the bytes_per_second columns,
// like with like: each writer into a buffer it reuses (BM_ExactWrite,
// BM_NlohmannDumpReusedBuffer) and into a fresh string per call
// (BM_ExactWriteFreshBuffer, BM_NlohmannDump).
#include <benchmark/benchmark.h>

#include <random>

#include "app/model/view.hpp"
#include "bench/support/main.hpp"
#include "core/json/record.hpp"

namespace lumaro {
namespace {

// The generator's seed is fixed, so every call within one build gives an equal view.
// BM_ViewToValue depends on this: it converts a view of its own but takes its byte count from
// view_text(), which comes from a separate call.
model::NotebookView big_view() {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> coordinate(0, 1000), pressure(0, 1);
  model::NotebookView v;
  v.notebook = model::Notebook{"n-1", "Caderno", 16, 42, std::nullopt, "2026-12-16T10:00:00.000Z", "pt"};
  v.source_revision = model::SourceRevision{"s-1", std::nullopt, {}};
  for (int s = 0; s < 100; ++s) {
    model::Stroke stroke{"stroke-" + std::to_string(s), model::Surface{1000, 1400}, "pen", {}};
    double elapsed = 0;
    for (int i = 0; i < 1000; ++i) {
      // Time restarts with each stroke and grows by 7.5 per sample, so a stroke runs from 7.5 to
      // 7500. Multiples of 7.5 are exact in binary, so the sum gathers no rounding error.
      elapsed += 7.5;
      // Braces evaluate their elements left to right, which fixes the order of the random draws:
      // two coordinates, then the pressure. Parentheses would leave that order open.
      stroke.samples.push_back(model::Sample{coordinate(random), coordinate(random), elapsed, pressure(random)});
    }
    // The id has to be copied before the next statement moves the stroke away.
    v.source_revision.active_stroke_ids.push_back(stroke.id);
    v.strokes.push_back(std::move(stroke));
  }
  v.draft = model::DraftVersion{"d-1", "n-1", std::nullopt, "x^2+c", model::InputOrigin{}};
  v.question_draft = model::QuestionDraftVersion{guides::QuestionContext{}, "q-1", "n-1", std::nullopt, ""};
  v.paper_extent = model::Surface{1000, 1400};
  // Explicit empty containers are written as {} and [], where a default-constructed value would be
  // null.
  v.pages = json::Value::object();
  v.guides = json::Value::array();
  v.math_document = json::Value::object();
  return v;
}

// Built on the first call and shared from then on. The benchmarks that use it call it ahead of
// their loops, so building it is not timed.
const json::Value& view_value() {
  static const json::Value value = json::to_value(big_view());
  return value;
}
// Both parsers read this one text, so their byte counts match.
const std::string& view_text() {
  static const std::string text = json::write(view_value());
  return text;
}

void BM_ExactWrite(benchmark::State& state) {
  const json::Value& v = view_value();
  std::string out;
  for (auto _ : state) {
    // Clearing empties the string but in practice keeps its capacity, so later iterations need not
    // grow it again. The size read after the loop is then that of one document.
    out.clear();
    json::write(out, v);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_ExactWrite)->Unit(benchmark::kMillisecond);

void BM_NlohmannDump(benchmark::State& state) {
  const json::Value& v = view_value();
  std::size_t size = 0;
  for (auto _ : state) {
    std::string out = v.dump();
    // The string dies with its iteration, so its length is kept outside for the byte count;
    // allocating and freeing it are part of the time.
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond);

// The same buffer handling on both sides: each writer once into a buffer it
// reuses, once into a fresh string per call.
void BM_ExactWriteFreshBuffer(benchmark::State& state) {
  const json::Value& v = view_value();
  std::size_t size = 0;
  for (auto _ : state) {
    std::string out = json::write(v);
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_ExactWriteFreshBuffer)->Unit(benchmark::kMillisecond);

// dump() returns a new string on every call, so reusing a buffer means driving the library's
// internal serializer directly. It lives in the detail namespace, which is no stable interface, so
// a library upgrade may require changes here.
void BM_NlohmannDumpReusedBuffer(benchmark::State& state) {
  using Json = std::decay_t<decltype(view_value())>;
  const Json& v = view_value();
  std::string out;
  for (auto _ : state) {
    out.clear();
    nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char>(out), ' ');
    // No pretty-printing, no ASCII escaping and no indentation: the settings dump() uses by
    // default, so both nlohmann writers produce the same text.
    writer.dump(v, false, false, 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_NlohmannDumpReusedBuffer)->Unit(benchmark::kMillisecond);

void BM_StrictParse(benchmark::State& state) {
  const std::string& text = view_text();
  for (auto _ : state) {
    // Refusing repeated keys is switched on here, so this reader's time includes that check.
    auto v = json::parse(text, json::ParseOptions{.refuse_duplicates = true});
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_StrictParse)->Unit(benchmark::kMillisecond);

void BM_NlohmannParse(benchmark::State& state) {
  const std::string& text = view_text();
  for (auto _ : state) {
    auto v = json::Value::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

// The record side: building the view's value form, and writing the strokes'
// compact text straight from the records (what the store keeps).
void BM_ViewToValue(benchmark::State& state) {
  const model::NotebookView view = big_view();
  for (auto _ : state) {
    json::Value v = json::to_value(view);
    benchmark::DoNotOptimize(v);
  }
  // No text is written in the loop; the length of the view's full text serves as the measure,
  // which puts the rate on the same scale as the writers'. It is fetched after the loop, outside
  // the timing.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(view_text().size()));
}
BENCHMARK(BM_ViewToValue)->Unit(benchmark::kMillisecond);

void BM_StrokesCompactTextAndBack(benchmark::State& state) {
  const model::NotebookView view = big_view();
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string text = json::to_text(view.strokes);
    // One iteration writes and reads the text, but its bytes count once. If 1 MB took 2 ms to
    // write and 3 ms to read, the rate shown would be 200 MB/s.
    size = text.size();
    auto back = json::from_text<std::vector<model::Stroke>>(text);
    benchmark::DoNotOptimize(back);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_StrokesCompactTextAndBack)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
