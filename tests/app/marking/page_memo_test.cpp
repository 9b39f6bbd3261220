// The service's memo of markings changes no marking: a corpus of pages (the
// pages the corrector writes line by line, the rows of the written-page tests,
// the photographed page's exercises and the lines of the marking cases) is
// marked by a service without a memo, one with a memo too small to hold a page,
// and one with the memo as built, and every answer's marking is the same byte
// for byte. Pages are kept a line at a time, as the corrector sends them, so
// that each keep meets the memo the shorter page left. And the memo holds no
// more than its bounds, forgetting the least recently used first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/base/connection.hpp"
#include "app/digest/digest.hpp"
#include "app/marker/parts.hpp"
#include "app/marker/remembering.hpp"
#include "app/marking/commands.hpp"
#include "app/runtime/memo.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "app/store/store.hpp"
#include "core/reading/choose.hpp"
#include "core/json/record.hpp"
#include "tests/app/marking/page_reading.hpp"
#include "tests/support/service_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::service::marking {
namespace page_memo_test {
namespace {

std::optional<std::string> no_environment(std::string_view) { return std::nullopt; }

// One service over its own folder with the memo given, and a notebook in it.
struct Writer {
  lumaro::testing::TempDir dir;
  Runtime runtime;
  std::shared_ptr<AppService> app;
  std::string notebook;
  int commands = 0;

  explicit Writer(std::shared_ptr<Memo> memo) {
    auto opened = AppService::open_with_provider_file(
        dir.path() / "data", std::nullopt, {},
        AppService::Base{.runtime = &runtime, .environment = no_environment, .arms = commands_table(), .memo = memo});
    if (!opened) throw std::runtime_error(opened.error().message);
    app = std::move(*opened);
    notebook = ok("create_notebook", {{"commandId", "create"}, {"title", "Escrita"}, {"notation", "pt"}})["notebook"]["id"]
                   .get<std::string>();
  }
  ~Writer() { app.reset(); }

  static std::shared_ptr<const arms::Table> commands_table() { return service::marking::commands(); }

  json::Value ok(const std::string& name, json::Value args) {
    Answer answer = app->run(name, std::move(args));
    if (!answer) ADD_FAILURE() << name << ": " << answer.error().code << " " << answer.error().message;
    return answer ? *answer : json::Value();
  }

  std::uint64_t revision() {
    auto guard = app->store();
    return static_cast<std::uint64_t>(*(*guard)->connection().query_row(
        "SELECT revision FROM notebooks WHERE id=?1", notebook,
        [](const base::Row& row) { return row.get<std::int64_t>(0); }));
  }

  // Keeps `rows` as the page, answering the marking's exercises and verdict as
  // written text.
  std::string write(const json::Value& rows) {
    const json::Value kept = ok("write_page", {{"commandId", "w-" + std::to_string(++commands)},
                                               {"notebookId", notebook},
                                               {"expectedRevision", revision()},
                                               {"payload", {{"lines", rows}}}});
    return json::write(json::Value::array({kept.value("exercises", json::Value()), kept.value("verdict", json::Value())}));
  }

  std::string mark_lines(const json::Value& args) { return json::write(ok("mark_lines", args)); }

  template <class T>
  T await(Task<T> task) {
    auto done = std::make_shared<std::promise<T>>();
    auto ready = done->get_future();
    auto pending = std::make_shared<std::optional<Task<T>>>(std::move(task));
    runtime.post([done, pending]() mutable {
      start<T>(std::move(**pending), [done](T value) { done->set_value(std::move(value)); });
    });
    return ready.get();
  }
};

json::Value hand_row(std::string read) {
  return json::Value{{"read", std::move(read)},
                     {"ink", {{"strokes", {"10 10 20 20 30 15"}}, {"width", 300}, {"height", 60}}},
                     {"confidence", 0.85}};
}

json::Value drawing_row(std::vector<std::string> strokes) {
  return json::Value{{"drawing",
                      {{"referencial", {{"x", {-5, 5}}, {"y", {-5, 5}}, {"step", 1}}},
                       {"ink", {{"strokes", strokes}, {"width", 100}, {"height", 100}}}}}};
}

// Pages as the corrector keeps them, one row more at each keep.
std::vector<json::Value> written_pages() {
  return {
      // The corrector's benchmark page: slips now and then, and lines that
      // come back to the track.
      json::Value::array({"2x + 3 = 7", "2x = 4", "x = 2", "2x = 4", "x = 2", "2x = 4", "x = 2", "x = 3", "x = 2"}),
      // A wrong first step carried on, then a check of the answer.
      json::Value::array({"5(x - 1) = 3x + 7", "5x - 5 = 3x + 7", "5x - 3x = 7 - 5", "2x = 2", "x = 1",
                          "x = 1 : 5(1 - 1) = 3 \\cdot 1 + 7"}),
      // Points written and drawn, then a handwritten line.
      json::Value::array({"A = (1; 3)", "B = (2; -3)", drawing_row({"80 40", "70 20"}), hand_row("y = 2x + 1")}),
      // A system, a quadratic's cases and a bare calculation.
      json::Value::array({"x + y = 5", "x - y = 1", "2x = 6", "x = 3", "y = 2"}),
      json::Value::array({"x^2 - 5x + 6 = 0", "(x - 2)(x - 3) = 0", "x = 2 \\lor x = 3", "3 + 4 \\cdot 2 = 14"}),
  };
}

// The "mark_lines" pages of the marking cases.
std::vector<json::Value> case_pages() {
  std::vector<json::Value> pages;
  const char* cases = std::getenv("LUMARO_CASES");
  if (cases == nullptr) return pages;
  std::ifstream in(std::string(cases) + "/service_marking.json");
  const json::Value table = json::Value::parse(in, nullptr, false);
  if (!table.is_object()) return pages;
  for (const json::Value& one : table["cases"])
    for (const json::Value& step : one["steps"]) {
      if (step.value("command", "") != "mark_lines" || !step["args"].contains("lines")) continue;
      const json::Value& lines = step["args"]["lines"];
      bool readable = lines.is_array() && !lines.empty();
      for (const json::Value& line : lines) readable = readable && line.is_object() && line.contains("text") && line["text"].is_string();
      if (readable) pages.push_back(step["args"]);
    }
  return pages;
}

// The photographed page's exercises and sentences, as "mark_page" hands them
// to the marker.
struct Photographed {
  std::vector<std::vector<marker::LineIn>> exercises;
  std::vector<std::vector<std::string>> sentences;
};

Photographed photographed() {
  Photographed page;
  const json::Value reading{{"lines", testing_support::page_lines()}, {"width", 48}, {"height", 32}};
  auto chosen = lumaro::marking::choice::choose(reading);
  if (!chosen) return page;
  for (const auto& exercise : chosen->exercises) {
    std::vector<marker::LineIn> lines;
    for (const auto& line : exercise.lines) lines.push_back(marker::LineIn{.text = line.text, .joined = line.joined});
    page.exercises.push_back(std::move(lines));
    std::vector<std::string> said;
    for (const auto& left : exercise.leftOut)
      if (left.why == "sentence") said.push_back(left.text);
    page.sentences.push_back(std::move(said));
  }
  return page;
}

TEST(MarkingMemo, MarksEveryPageOfTheCorpusAsWithoutIt) {
  auto tiny = std::make_shared<Memo>(8, 64 * 1024);
  auto full = std::make_shared<Memo>();
  Writer none(std::make_shared<Memo>(0, 0)), small(tiny), kept(full);

  for (const json::Value& page : written_pages()) {
    json::Value rows = json::Value::array();
    std::string plain;
    for (const json::Value& row : page) {
      rows.push_back(row);
      plain = none.write(rows);
      EXPECT_EQ(small.write(rows), plain) << rows.dump();
      EXPECT_EQ(kept.write(rows), plain) << rows.dump();
    }
    // The same page kept again, as after its live mark (the whole page's
    // plain mark is the loop's last).
    EXPECT_EQ(kept.write(rows), page.empty() ? none.write(rows) : plain) << rows.dump();
  }

  for (const json::Value& args : case_pages()) {
    const std::string plain = none.mark_lines(args);
    EXPECT_EQ(small.mark_lines(args), plain) << args.dump();
    EXPECT_EQ(kept.mark_lines(args), plain) << args.dump();
  }

  const Photographed page = photographed();
  ASSERT_EQ(page.exercises.size(), 3U);
  std::vector<std::string> marked;
  for (Writer* writer : {&none, &small, &kept, &kept}) {
    auto units = writer->await(marker::mark_parts_said(writer->app, page.exercises, {}, page.sentences,
                                                        notation::Notation::of("pt"), std::nullopt));
    ASSERT_TRUE(units.has_value()) << units.error().message;
    json::Value written = json::Value::array();
    for (const marker::MarkedUnit& unit : *units)
      written.push_back(json::Value::array({json::Value(unit.positions), json::to_value(unit.marked)}));
    marked.push_back(json::write(written));
  }
  for (std::size_t i = 1; i < marked.size(); ++i) EXPECT_EQ(marked[i], marked[0]) << i;

  // The memo was there to be found, and stayed within its bounds when small.
  EXPECT_GT(full->size().found, 0U);
  EXPECT_EQ(none.app->memo().size().entries, 0U);
  EXPECT_LE(tiny->size().entries, 8U);
  EXPECT_LE(tiny->size().bytes, 64U * 1024U);
  EXPECT_GT(tiny->size().entries, 0U);
}

TEST(MarkingMemo, HoldsNoMoreThanItsBoundsAndForgetsTheLeastRecentlyUsed) {
  struct Case {
    const char* what;
    std::size_t entries, bytes;
    std::size_t each;  // bytes declared for every result kept
    std::size_t left;  // results left after keeping ten
  };
  const std::vector<Case> cases = {
      {"bounded by entries", 4, 1 << 20, 10, 4},
      {"bounded by bytes", 100, 4000, 800, 4},  // 800 bytes and a 4-byte key each: four fit in 4,000
      {"a result over a quarter of the bytes is never kept", 100, 4000, 1200, 0},
      {"no room at all", 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    Memo memo(c.entries, c.bytes);
    for (int i = 0; i < 10; ++i) {
      memo.keep("k" + std::to_string(i) + "__", i, c.each);
      // The first result is found at every step, so it is always the most
      // recently used but one and outlives the others.
      if (i > 0) (void)memo.find("k0__");
    }
    const Memo::Size size = memo.size();
    EXPECT_EQ(size.entries, c.left) << c.what;
    EXPECT_LE(size.bytes, c.bytes) << c.what;
    if (c.left == 0) continue;
    ASSERT_TRUE(memo.find("k0__").has_value()) << c.what;
    EXPECT_EQ(std::any_cast<int>(*memo.find("k0__")), 0) << c.what;
    ASSERT_TRUE(memo.find("k9__").has_value()) << c.what;
    EXPECT_FALSE(memo.find("k1__").has_value()) << c.what;
  }

  // Keeping a key again replaces its result and its weight.
  Memo memo(4, 1000);
  memo.keep("same", 1, 100);
  memo.keep("same", 2, 200);
  EXPECT_EQ(memo.size().entries, 1U);
  EXPECT_EQ(memo.size().bytes, 204U);
  EXPECT_EQ(std::any_cast<int>(*memo.find("same")), 2);
}

// A scratch notebook that answers the marker's commands from its own
// identifiers and counts the questions that reach it.
struct FakeScratch {
  std::string notebook = digest::uuid_v4(), item = digest::uuid_v4(), version = digest::uuid_v4(),
              context = digest::uuid_v4(), scope = digest::uuid_v4();
  std::string stranger;  // an identifier the marker never sent, named by answers when set
  int questions = 0;

  static Task<Answer> answered(json::Value value) { co_return value; }

  marker::Send send() {
    return [this](std::string name, json::Value args) -> Task<Answer> {
      if (name == "create_notebook") return answered({{"notebook", {{"id", notebook}}}});
      if (name == "open_notebook")
        return answered({{"mathDocument",
                          {{"items", json::Value::array({{{"itemId", item},
                                                          {"versionId", version},
                                                          {"contextVersionId", context},
                                                          {"scopeId", scope}}})}}}});
      ++questions;
      json::Value answer{{"inputs", json::Value::array({args["item"]})},
                         {"contextVersionId", context},
                         {"targetSymbolId", scope + ":x"},
                         {"conclusion", args["arguments"]["conclusion"]}};
      if (!stranger.empty()) answer["runId"] = stranger;
      return answered(std::move(answer));
    };
  }

  // The marker's first commands and one question, as an Engine sends them.
  std::vector<Answer> mark(lumaro::testing::ServiceFixture& fixture, const std::shared_ptr<Memo>& memo,
                           std::string title, std::string conclusion) {
    marker::Send channel = marker::remembering(send(), memo);
    std::vector<Answer> answers;
    answers.push_back(fixture.await(channel("create_notebook", {{"commandId", digest::uuid_v4()}, {"title", title}})));
    answers.push_back(fixture.await(channel("open_notebook", {{"notebookId", notebook}})));
    answers.push_back(fixture.await(channel(
        "run_math_operation", {{"notebookId", notebook},
                               {"item", {{"itemId", item}, {"versionId", version}}},
                               {"operation", {{"id", "check_identity"}, {"version", 1}}},
                               {"arguments", {{"conclusion", conclusion}}}})));
    return answers;
  }
};

TEST(MarkingMemo, AnswersAQuestionAgainWithTheNotebooksOwnIdentifiers) {
  lumaro::testing::ServiceFixture fixture;
  auto memo = std::make_shared<Memo>();
  FakeScratch first;
  const std::vector<Answer> asked = first.mark(fixture, memo, "Marcação", "x = 2");
  ASSERT_TRUE(asked.back().has_value());
  EXPECT_EQ(first.questions, 1);

  // Another notebook with the same history: the question is not sent, and
  // its answer names this notebook's item, context and scope.
  FakeScratch second;
  const std::vector<Answer> again = second.mark(fixture, memo, "Marcação", "x = 2");
  EXPECT_EQ(second.questions, 0);
  ASSERT_TRUE(again.back().has_value());
  EXPECT_EQ(json::write(*again.back()),
            json::write(json::Value{{"inputs", json::Value::array({{{"itemId", second.item}, {"versionId", second.version}}})},
                                    {"contextVersionId", second.context},
                                    {"targetSymbolId", second.scope + ":x"},
                                    {"conclusion", "x = 2"}}));

  // Another question, or the same one after another history, is sent.
  struct Case {
    const char* what;
    std::string title, conclusion;
  };
  for (const Case& c : {Case{"another question", "Marcação", "x = 3"}, Case{"another history", "Outra", "x = 2"}}) {
    FakeScratch other;
    (void)other.mark(fixture, memo, c.title, c.conclusion);
    EXPECT_EQ(other.questions, 1) << c.what;
  }

  // An answer that names an identifier the marker never sent is not kept.
  FakeScratch strange;
  strange.stranger = digest::uuid_v4();
  (void)strange.mark(fixture, memo, "Estranha", "x = 2");
  FakeScratch after;
  after.stranger = digest::uuid_v4();
  (void)after.mark(fixture, memo, "Estranha", "x = 2");
  EXPECT_EQ(after.questions, 1);
}

}  // namespace
}  // namespace page_memo_test
}  // namespace lumaro::service::marking
