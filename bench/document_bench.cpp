// Reading and writing mathematical document records at the largest size a
// document version reaches (100 items, 100 working steps), side by side with
// nlohmann's own parse() and dump() of the same text. Compare the
// bytes_per_second columns.
//
// Each "document" here is the stored text of the whole set: the Document row,
// its 100 item rows, its 100 step rows and the items' contexts, as the store
// reads them back for one edit. The peers parse and dump the same bytes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/foundation/context.hpp"
#include "app/foundation/document.hpp"
#include "app/foundation/item.hpp"
#include "app/foundation/step.hpp"
#include "bench/support/main.hpp"
#include "core/json/record.hpp"

namespace lumaro::foundation {
namespace {

// Item count drives three loops that must agree: the build in big_document(), and the item and
// context passes in BM_RecordsRead. One context is made per item, so it is the context count too.
constexpr int kItems = 100;
constexpr int kSteps = 100;

// Both parts are stored as decimal strings, and nothing is reduced: rational(3, 3) keeps "3" over
// "3", and rational(0, 3) keeps its denominator.
json::Value rational(int numerator, int denominator) {
  json::Value r = json::Value::object();
  r["numerator"] = std::to_string(numerator);
  r["denominator"] = std::to_string(denominator);
  return r;
}

json::Value symbol(const std::string& id) {
  json::Value s = json::Value::object();
  s["kind"] = "symbol";
  s["id"] = id;
  return s;
}

// The meaning of a quadratic relation a*x^2 + b*x = c in the scalar family.
json::Value meaning(const std::string& scope, int i) {
  json::Value square = json::Value::object();
  square["kind"] = "integerPower";
  square["base"] = symbol(scope + ":x");
  square["exponent"] = 2;
  json::Value left = json::Value::object();
  left["kind"] = "add";
  left["terms"] = json::Value::array();
  // The two passes build the quadratic and the linear term, with coefficients i/3 and (i+1)/3. For
  // i = 4 that gives 4/3 times the square and 5/3 times x, and the right side below becomes 4/1,
  // which agrees with the authored text "4/3 x^2 + 5/3 x = 4".
  for (int k = 0; k < 2; ++k) {
    json::Value factor = json::Value::object();
    factor["kind"] = "multiply";
    factor["factors"] = json::Value::array({json::Value::object({{"kind", "rational"}, {"value", rational(i + k, 3)}}),
                                            k == 0 ? square : symbol(scope + ":x")});
    left["terms"].push_back(factor);
  }
  json::Value payload = json::Value::object();
  payload["kind"] = "relation";
  payload["operator"] = "eq";
  payload["left"] = left;
  payload["right"] = json::Value::object({{"kind", "rational"}, {"value", rational(i, 1)}});
  json::Value m = json::Value::object();
  m["family"] = json::Value::object({{"id", "scalar-v1"}, {"version", 1}});
  m["payload"] = payload;
  return m;
}

// items and contexts run in parallel: contexts[i] carries the id named by
// items[i].context_version_id. The document holds references to the items and the ids of the
// steps, in the same order as the vectors.
struct Records {
  Document document;
  std::vector<Item> items;
  std::vector<Context> contexts;
  std::vector<Step> steps;
};

// Every value comes from the loop index or a literal, so each run builds the same records and the
// byte counts stay comparable between runs. Items come first because the steps take their premises
// from the document's item references.
Records big_document() {
  Records r;
  r.document.id = "9d3c5d0e-4a55-4c7e-9d7b-1f2a3b4c5d6e";
  r.document.notebook_id = "notebook-1";
  r.document.parent_id = "5b1e2c3d-0000-4000-8000-000000000001";
  for (int i = 0; i < kItems; ++i) {
    const std::string n = std::to_string(i);
    const std::string scope = "scope-" + n;
    Item item;
    item.id = "item-version-" + n;
    item.notebook_id = r.document.notebook_id;
    item.item_id = "item-" + n;
    item.authored_text = n + "/3 x^2 + " + std::to_string(i + 1) + "/3 x = " + n;
    json::Value source = json::Value::object();
    source["kind"] = "typed";
    source["draftVersionId"] = "draft-" + n;
    item.sources.push_back(source);
    item.scope_id = scope;
    item.meaning = meaning(scope, i);
    item.context_version_id = "context-" + n;
    item.created_at = "2026-03-04T05:06:07.089Z";

    Context context;
    // The optional is dereferenced without a check, which holds because context_version_id was
    // assigned a few lines above.
    context.id = *item.context_version_id;
    context.notebook_id = r.document.notebook_id;
    context.scope_id = scope;
    context.symbols.push_back(scalar::Symbol{scope + ":x", "x", "scalar"});
    context.symbols.push_back(scalar::Symbol{scope + ":c", "c", "scalar"});
    // The symbol c gets the value i/7 here, in the context alone; the relation from meaning()
    // refers only to x.
    json::Value given = json::Value::object();
    given["symbolId"] = scope + ":c";
    given["value"] = rational(i, 7);
    given["sources"] = json::Value::array();
    context.given_values.push_back(given);
    context.target_symbol_id = scope + ":x";

    // The reference has to be taken before the item is moved into r.items, since the moved-from
    // item no longer has dependable contents.
    r.document.items.push_back(item.reference());
    r.items.push_back(std::move(item));
    r.contexts.push_back(std::move(context));
  }
  for (int i = 0; i < kSteps; ++i) {
    const std::string n = std::to_string(i);
    Step step;
    step.id = "step-" + n;
    step.notebook_id = r.document.notebook_id;
    // The remainder keeps the index inside the item list if kSteps is raised above kItems: step
    // 103 would use item 3. With both at 100, step i simply uses item i.
    step.premises.push_back(r.document.items[static_cast<std::size_t>(i % kItems)]);
    step.conclusion = json::Value::object({{"kind", "expression"}, {"text", "x = " + n}});
    step.context_version_id = "context-" + std::to_string(i % kItems);
    step.relation = "equivalent";
    step.explanation = "Divide both sides by the leading coefficient.";
    step.evidence_ids.push_back("evidence-" + n);
    // The id is copied into the document before the step is moved away.
    r.document.working_step_ids.push_back(step.id);
    r.steps.push_back(std::move(step));
  }
  return r;
}

// Built once, on the first call, and kept until the program ends, so the references handed out
// stay valid across benchmarks.
const Records& records() {
  static const Records r = big_document();
  return r;
}

// The stored rows, one per record.
const std::vector<std::string>& rows() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> out;
    const Records& r = records();
    out.push_back(r.document.to_text());
    for (const Item& item : r.items) out.push_back(item.to_text());
    for (const Context& context : r.contexts) out.push_back(context.to_text());
    for (const Step& step : r.steps) out.push_back(step.to_text());
    return out;
  }();
  return texts;
}

std::int64_t total_bytes() {
  std::int64_t n = 0;
  for (const std::string& row : rows()) n += static_cast<std::int64_t>(row.size());
  return n;
}

void BM_RecordsRead(benchmark::State& state) {
  // Fetching the rows before the loop keeps building and serialising them out of the measured
  // time.
  const std::vector<std::string>& texts = rows();
  for (auto _ : state) {
    // The cursor restarts on each iteration and moves through all 301 rows, one from_text per row.
    std::size_t at = 0;
    auto document = Document::from_text(texts[at++]);
    // The parsed result is otherwise unused; this keeps the compiler from discarding the work
    // being measured.
    benchmark::DoNotOptimize(document);
    for (int i = 0; i < kItems; ++i) {
      auto item = Item::from_text(texts[at++]);
      benchmark::DoNotOptimize(item);
    }
    for (int i = 0; i < kItems; ++i) {
      auto context = Context::from_text(texts[at++]);
      benchmark::DoNotOptimize(context);
    }
    for (int i = 0; i < kSteps; ++i) {
      auto step = Step::from_text(texts[at++]);
      benchmark::DoNotOptimize(step);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * total_bytes());
}
BENCHMARK(BM_RecordsRead)->Unit(benchmark::kMicrosecond);

void BM_NlohmannParse(benchmark::State& state) {
  const std::vector<std::string>& texts = rows();
  for (auto _ : state) {
    for (const std::string& text : texts) {
      auto value = json::Value::parse(text);
      benchmark::DoNotOptimize(value);
    }
  }
  // The same byte total as in BM_RecordsRead, so the two rates differ only through time.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * total_bytes());
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMicrosecond);

void BM_RecordsWrite(benchmark::State& state) {
  const Records& r = records();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    // Reset on each pass, so that after the loop it holds the size of one pass, which is then
    // multiplied by the iteration count. Without the reset the iterations would be counted twice
    // over.
    bytes = 0;
    std::string text = r.document.to_text();
    bytes += static_cast<std::int64_t>(text.size());
    benchmark::DoNotOptimize(text.data());
    for (const Item& item : r.items) {
      text = item.to_text();
      bytes += static_cast<std::int64_t>(text.size());
      benchmark::DoNotOptimize(text.data());
    }
    for (const Context& context : r.contexts) {
      text = context.to_text();
      bytes += static_cast<std::int64_t>(text.size());
      benchmark::DoNotOptimize(text.data());
    }
    for (const Step& step : r.steps) {
      text = step.to_text();
      bytes += static_cast<std::int64_t>(text.size());
      benchmark::DoNotOptimize(text.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_RecordsWrite)->Unit(benchmark::kMicrosecond);

// nlohmann dumps values already parsed from the same rows (its key order, not
// ours: the comparison is of speed only).
void BM_NlohmannDump(benchmark::State& state) {
  // Parsing happens ahead of the loop, so only dump() is timed. The rate uses the bytes dump()
  // itself produced, not total_bytes().
  std::vector<json::Value> values;
  for (const std::string& text : rows()) values.push_back(json::Value::parse(text));
  std::int64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const json::Value& value : values) {
      std::string text = value.dump();
      bytes += static_cast<std::int64_t>(text.size());
      benchmark::DoNotOptimize(text.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMicrosecond);

// The document's value form, as the projection for the front end builds it.
void BM_DocumentValue(benchmark::State& state) {
  const Document& document = records().document;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    // Times building the value and writing it together, for the document row alone: its item
    // references and step ids, without the item, context or step records. Its time therefore does
    // not compare directly with the whole-set benchmarks.
    const std::string text = json::write(document.to_value());
    bytes = static_cast<std::int64_t>(text.size());
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_DocumentValue)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumaro::foundation

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
