// The bounds of an exercise's marking, against a scripted notebook that
// accepts every line and finds every step right: lines past the hundredth,
// lines met once the notebook holds a hundred items, and drawn lines that
// could not be read get a blank mark with their code. (Right and wrong
// workings against the real notebook are in tests/cases/service_marking.json.)
#include <gtest/gtest.h>

#include "app/marker/said.hpp"
#include "core/json/record.hpp"

namespace lumaro::service::marker {
namespace {

// A notebook whose document grows by one item per accepted line, and whose
// every check and recorded step is established.
struct Notebook {
  std::size_t items = 0;
  std::size_t given = 0;

  Answer answer(const std::string& name, const json::Value& args) {
    if (name == "create_notebook" || name == "open_notebook") return view();
    if (name == "review_math_items")
      return json::Value{{"items", {{{"meaning", {{"payload", {{"kind", "relation"}}}}}}}}};
    if (name == "accept_math_items") {
      ++items;
      ++given;
      return json::Value::object();
    }
    if (name == "append_working_step") {
      ++items;
      return json::Value::object();
    }
    if (name == "read_working_step")
      return json::Value{{"evidence", {{{"outcome", "established"}}}}, {"conclusion", {{"itemId", "c"}, {"id", "v"}}}};
    if (name == "run_math_operation" && args["operation"]["id"] == "check_identity")
      return json::Value{{"outcome", "established"}};
    return json::Value::object();
  }

  json::Value view() const {
    json::Value list = json::Value::array();
    for (std::size_t i = 0; i < items; ++i) list.push_back({{"itemId", std::to_string(i)}, {"versionId", "v"}});
    return json::Value{{"notebook", {{"id", "n"}, {"revision", 1}}},
                       {"draft", {{"id", "d"}}},
                       {"mathDocument", {{"document", {{"id", "doc"}, {"items", list}, {"workingStepIds", {"w"}}}}}},
                       {"mathReviewBatchId", "b"}};
  }
};

Task<Answer> answered(Notebook* notebook, std::string name, json::Value args) {
  co_return notebook->answer(name, args);
}

Said marked(Notebook& notebook, std::vector<LineIn> lines) {
  Send send = [&notebook](std::string name, json::Value args) {
    return answered(&notebook, std::move(name), std::move(args));
  };
  std::optional<app::Result<Said>> out;
  start<app::Result<Said>>(
      mark_said(send, std::move(lines), std::nullopt, {}, {}, &notation::Notation::portuguese()),
      [&out](app::Result<Said> said) { out.emplace(std::move(said)); });
  EXPECT_TRUE(out && *out);
  return std::move(**out);
}

TEST(MarkSaid, LinesPastTheHundredthAreTooLongToCheck) {
  Notebook notebook;
  // Lines alternate so that each step is a new line for the notebook.
  std::vector<LineIn> lines;
  for (int i = 0; i < 101; ++i) lines.push_back(LineIn{i % 2 == 0 ? "x = 1" : "2x = 2"});
  const Said said = marked(notebook, lines);
  ASSERT_EQ(said.marked.lines.size(), 101U);
  EXPECT_EQ(said.marked.lines[0].verdict, Verdict::Given);
  EXPECT_EQ(said.marked.lines[99].verdict, Verdict::Ok);
  EXPECT_EQ(said.marked.lines[100], Mark::blank("too_long"));
  EXPECT_EQ(said.notebook, "n");
}

TEST(MarkSaid, ANotebookOfAHundredItemsTakesNoMoreLines) {
  Notebook notebook;
  notebook.items = 99;  // the first line given makes a hundred
  const Said said = marked(notebook, {LineIn{"x = 1"}, LineIn{"2x = 2"}});
  EXPECT_EQ(said.marked.lines[0].verdict, Verdict::Given);
  EXPECT_EQ(said.marked.lines[1], Mark::blank("too_long"));
  EXPECT_EQ(said.marked.questions, 0U);
}

TEST(MarkSaid, ADrawnLineThatCouldNotBeReadKeepsItsCode) {
  Notebook notebook;
  LineIn drawn{"", "drawing_unreadable", false, true};
  const Said said = marked(notebook, {drawn, LineIn{"x = 1"}});
  EXPECT_EQ(said.marked.lines[0], Mark::blank("drawing_unreadable"));
  EXPECT_EQ(said.marked.lines[1].verdict, Verdict::Given);
  EXPECT_EQ(said.marked.lines[1].thread, 1U);
  EXPECT_EQ(notebook.given, 1U);
}

}  // namespace
}  // namespace lumaro::service::marker
