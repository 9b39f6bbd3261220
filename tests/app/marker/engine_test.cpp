// The scratch engine against a scripted notebook: what it sends for each
// method, and how it reads answers of every shape, including failed commands
// and answers the real notebook never gives. (The real notebook is driven in
// run_test.cpp and the case table.)
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "app/marker/engine.hpp"
#include "core/reading/reading.hpp"

namespace lumaro::service::marker {
namespace engine_test {
namespace {

// One command as it left the Engine, kept so that tests can check names, order and arguments.
struct Sent {
  std::string name;
  json::Value args;
};

// A notebook that answers each command by `respond` and keeps what it was sent.
struct Script {
  std::function<Answer(const std::string& name, const json::Value& args)> respond;
  // Commands in the order sent. The tests index into this list, so a re-opening of the notebook
  // takes a place in it like any other command.
  std::vector<Sent> sent;

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Sent& s : sent) out.push_back(s.name);
    return out;
  }
  std::size_t count(std::string_view name) const {
    return std::count_if(sent.begin(), sent.end(), [&](const Sent& s) { return s.name == name; });
  }
};

// The name and arguments are taken by value, so they live as long as the coroutine does. The
// script is only pointed to and must outlive the task. The command is recorded before it is
// answered, so refused ones are in the list too.
Task<Answer> scripted(Script* script, std::string name, json::Value args) {
  script->sent.push_back({name, args});
  co_return script->respond(name, args);
}

Send send_to(Script& script) {
  // A plain lambda that passes a pointer on, not a coroutine itself, so the task does not depend
  // on the lambda staying alive. It refers to the script, which must outlive any Engine built on
  // it.
  return [&script](std::string name, json::Value args) { return scripted(&script, std::move(name), std::move(args)); };
}

// Runs a task whose awaits all complete at once (the script never suspends).
template <class T>
T now(Task<T> task) {
  // The callback fills this during start. If the task suspended, it would still be empty when
  // dereferenced below. Being optional, it also spares T a default constructor.
  std::optional<T> out;
  start<T>(std::move(task), [&out](T value) { out.emplace(std::move(value)); });
  return std::move(*out);
}

Answer refused(std::string code) { return std::unexpected(model::AppError(code, "refused")); }

// The draft's id is made from the revision, "d2" for revision 2, so a payload shows which view it
// was built from.
json::Value view_at(int revision, json::Value document = nullptr) {
  return json::Value{{"notebook", {{"id", "n1"}, {"revision", revision}}},
                     {"draft", {{"id", "d" + std::to_string(revision)}}},
                     {"mathDocument", std::move(document)},
                     {"mathReviewBatchId", "b1"}};
}

// Version ids are the item id plus "v", the same rule `item` follows, so the two can be compared.
// The order of the ids is kept, which matters because `give` answers the last item.
json::Value document_with(std::vector<std::string> items, std::vector<std::string> steps = {}) {
  json::Value list = json::Value::array();
  for (const std::string& id : items) list.push_back({{"itemId", id}, {"versionId", id + "v"}});
  json::Value step_ids = json::Value::array();
  for (const std::string& id : steps) step_ids.push_back(id);
  return json::Value{{"document", {{"id", "doc"}, {"items", list}, {"workingStepIds", step_ids}}}};
}

const notation::Notation* pt() { return &notation::Notation::portuguese(); }

json::Value item(std::string id) { return json::Value{{"itemId", id}, {"versionId", id + "v"}}; }

// ---- the notebook ----------------------------------------------------------------

TEST(ScratchEngine, OpeningMakesTheNotebookThenReadsIt) {
  Script script;
  script.respond = [](const std::string& name, const json::Value&) -> Answer {
    if (name == "create_notebook") return json::Value{{"notebook", {{"id", "n1"}, {"revision", 1}}}};
    return view_at(1);
  };
  // The view must come from the second command: the answer to the first holds a notebook but no
  // draft or review batch.
  app::Result<Engine> engine = now(Engine::open(send_to(script), pt()));
  ASSERT_TRUE(engine.has_value());
  EXPECT_EQ(script.names(), (std::vector<std::string>{"create_notebook", "open_notebook"}));
  EXPECT_EQ(script.sent[0].args["title"], "Marca\u00e7\u00e3o");
  EXPECT_EQ(script.sent[0].args["notation"], "pt");
  EXPECT_EQ(script.sent[1].args, (json::Value{{"notebookId", "n1"}}));
  EXPECT_EQ(engine->view, view_at(1));
  // Notebook commands do not count as questions.
  EXPECT_EQ(engine->questions, 0U);
}

TEST(ScratchEngine, AChangeCarriesTheViewsRevisionAndAlwaysReopens) {
  Script script;
  // The store is ahead from the start: it stands at 4 while the Engine's view says 3. The first
  // change sends 3, the store moves to 5 and refuses, and the re-opening brings 5 into the view,
  // which the second change then sends.
  int revision = 4;
  script.respond = [&](const std::string& name, const json::Value&) -> Answer {
    if (name == "open_notebook") return view_at(revision);
    ++revision;  // the store moved on, then refused
    return refused("revision_conflict");
  };
  Engine engine(send_to(script), pt(), view_at(3));
  app::Result<Exchange> first = now(engine.change("save_expression_draft", json::Value{{"expression", "x"}}));
  // A refused command is still an exchange that took place: the result has a value, and the
  // refusal sits inside it.
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(first->refused.has_value());
  EXPECT_EQ(first->refused->code, "revision_conflict");
  const json::Value envelope = script.sent[0].args;
  // The whole envelope is the four keys checked here; a fifth would fail.
  EXPECT_EQ(envelope.size(), 4U);
  EXPECT_EQ(envelope["expectedRevision"], 3);
  EXPECT_EQ(envelope["notebookId"], "n1");
  EXPECT_EQ(envelope["payload"], (json::Value{{"expression", "x"}}));
  EXPECT_EQ(envelope["commandId"].get<std::string>().size(), 36U);
  // The refusal still re-opened the notebook: the next change carries the fresh revision.
  (void)now(engine.change("save_expression_draft", json::Value::object()));
  // Index 2 is the second change, since the re-opening after the first one took index 1.
  EXPECT_EQ(script.sent[2].args["expectedRevision"], 5);
  // Each change gets a command id of its own, even when the same command is sent again after a
  // refusal.
  EXPECT_NE(script.sent[2].args["commandId"], envelope["commandId"]);
}

TEST(ScratchEngine, AChangeWithoutARevisionOrWhoseReopeningFails) {
  Script script;
  script.respond = [](const std::string& name, const json::Value&) -> Answer {
    if (name == "open_notebook") return refused("storage_unavailable");
    return json::Value::object();
  };
  // A view without a revision: the envelope then carries null, not a zero.
  Engine engine(send_to(script), pt(), json::Value{{"notebook", {{"id", "n1"}}}});
  app::Result<Exchange> changed = now(engine.change("prepare_math_items", json::Value::object()));
  EXPECT_TRUE(script.sent[0].args["expectedRevision"].is_null());
  // The command itself went through, with an answer that is no receipt, and the re-opening it
  // called for failed. That is a failure of the whole change, unlike a refusal of the command, and
  // the old view stays in place.
  ASSERT_FALSE(changed.has_value());
  EXPECT_EQ(changed.error().code, "storage_unavailable");
  EXPECT_EQ(engine.view, (json::Value{{"notebook", {{"id", "n1"}}}}));  // kept as it was
}

// A store's receipt of a change of notebook "n1" that left it at `revision`.
json::Value receipt_at(int revision, json::Value changes) {
  // The plain receipt that the table below varies one point at a time: another notebook,
  // expression mathematics in it or in its changes, or the receipt wrapped inside another answer.
  return json::Value{{"kind", "notebookMutation"},
                     {"version", 1},
                     {"commandId", "c1"},
                     {"baseRevision", revision - 1},
                     {"changes", std::move(changes)},
                     {"notebook", {{"id", "n1"}, {"revision", revision}, {"currentMathRevisionId", nullptr}}}};
}

TEST(ScratchEngine, AChangeThatWentThroughFollowsItsReceiptWhenItTellsTheView) {
  const json::Value document = document_with({"i1"});
  json::Value other_notebook = receipt_at(4, json::Value::object());
  other_notebook["notebook"]["id"] = "n2";
  json::Value with_mathematics = receipt_at(4, json::Value::object());
  with_mathematics["notebook"]["currentMathRevisionId"] = "m1";
  // Holds a full receipt one level down, under "admission". It is not followed, and the notebook
  // is read again.
  json::Value admission = json::Value{{"requestId", "r1"}, {"admission", receipt_at(4, json::Value::object())}};
  struct Case {
    std::string what;
    json::Value answer;
    // Whether the Engine must read the notebook again because the answer does not tell it the new
    // view.
    bool reopens;
  };
  const std::vector<Case> table = {
      {"a receipt", receipt_at(4, {{"mathDocument", document}, {"draft", {{"id", "d9"}}}, {"editing", 1}}), false},
      {"a receipt that changed nothing the view shows", receipt_at(4, json::Value::object()), false},
      {"not a receipt", json::Value::object(), true},
      {"a receipt of another notebook", other_notebook, true},
      {"a receipt of expression mathematics", receipt_at(4, {{"mathematics", json::Value::object()}}), true},
      {"a notebook with expression mathematics", with_mathematics, true},
      {"an admission", admission, true},
  };
  for (const Case& c : table) {
    Script script;
    script.respond = [&](const std::string& name, const json::Value&) -> Answer {
      // A re-opened view has the draft "d4", while a followed receipt leaves "d3" or brings "d9",
      // so the final view shows which way was taken.
      if (name == "open_notebook") return view_at(4);
      return c.answer;
    };
    Engine engine(send_to(script), pt(), view_at(3));
    app::Result<Exchange> changed = now(engine.change("append_working_step", json::Value::object()));
    ASSERT_TRUE(changed.has_value()) << c.what;
    EXPECT_FALSE(changed->refused.has_value()) << c.what;
    EXPECT_EQ(script.count("open_notebook"), c.reopens ? 1U : 0U) << c.what;
    if (c.reopens) {
      EXPECT_EQ(engine.view, view_at(4)) << c.what;
      continue;
    }
    // The receipt's notebook and parts; the parts it does not carry stay.
    json::Value expected = view_at(3);
    // Built on the old view, not on a fresh one: with no draft in the receipt, "d3" has to
    // survive. The receipt's "editing" is not among the parts copied, so it must not show up in
    // the view.
    expected["notebook"] = c.answer["notebook"];
    for (const char* key : {"mathDocument", "draft"})
      if (c.answer["changes"].contains(key)) expected[key] = c.answer["changes"][key];
    EXPECT_EQ(engine.view, expected) << c.what;
    (void)now(engine.change("append_working_step", json::Value::object()));
    // The revision came from the receipt alone. This second change is answered by the same
    // receipt, so no re-opening follows it and the last command sent is the change itself.
    EXPECT_EQ(script.sent.back().args["expectedRevision"], 4) << c.what;
  }
}

// A notebook for `give`: every change is done, the review answers `review`.
struct GiveScript {
  Script script;
  json::Value review;
  // None until the meaning is accepted. A preparation sent before that has no base document to
  // name.
  json::Value document = nullptr;
  std::optional<std::string> refuse;  // the command refused, with "refused_here"

  GiveScript() {
    // The lambda holds `this`, so the object must stay where it was built; a copy would go on
    // answering from the original's fields.
    script.respond = [this](const std::string& name, const json::Value&) -> Answer {
      // Tested before the rest, so any command can be refused, the reading ones included.
      if (refuse && name == *refuse) return refused("refused_here");
      if (name == "open_notebook") return view_at(2, document);
      if (name == "review_math_items") return review;
      // Accepting is what puts the items in the document. The re-opening that follows shows them,
      // and "i2", the last, is the line just given.
      if (name == "accept_math_items") document = document_with({"i1", "i2"});
      return json::Value::object();
    };
  }
};

TEST(ScratchEngine, GiveTakesALineThatReadsAsOneMeaning) {
  GiveScript notebook;
  notebook.review = {{"items", {{{"meaning", {{"payload", {{"kind", "relation"}}}}}}}},
                     {"batchId", "b1"},
                     {"baseDocumentId", nullptr}};
  // The Engine starts at revision 1 and the script re-opens at 2. The preparation must therefore
  // name draft "d2", the one read after saving, and not "d1".
  Engine engine(send_to(notebook.script), pt(), view_at(1));
  app::Result<Given> given = now(engine.give("2x = 4"));
  ASSERT_TRUE(given.has_value());
  ASSERT_TRUE(given->item.has_value());
  EXPECT_EQ(*given->item, item("i2"));  // the last item of the document
  // The three changes are each followed by a re-opening, since their empty answers are no
  // receipts. The review only reads, and none follows it. Hence the indexes below: 0 saves, 2
  // prepares, 4 reviews and 5 accepts.
  EXPECT_EQ(notebook.script.names(),
            (std::vector<std::string>{"save_expression_draft", "open_notebook", "prepare_math_items", "open_notebook",
                                      "review_math_items", "accept_math_items", "open_notebook"}));
  EXPECT_EQ(notebook.script.sent[0].args["payload"], (json::Value{{"expression", "2x = 4"}, {"intent", "detach"}}));
  // No document yet: the preparation is based on none.
  EXPECT_EQ(notebook.script.sent[2].args["payload"],
            (json::Value{{"draftVersionId", "d2"}, {"baseDocumentId", nullptr}}));
  EXPECT_EQ(notebook.script.sent[4].args, (json::Value{{"notebookId", "n1"}, {"batchId", "b1"}}));
  EXPECT_EQ(notebook.script.sent[5].args["payload"],
            (json::Value{{"batchId", "b1"}, {"baseDocumentId", nullptr}, {"choices", {{{"mode", "acceptMeaning"}}}}}));
}

TEST(ScratchEngine, GiveNamesWhyALineWasNotTaken) {
  const json::Value relation = {{"payload", {{"kind", "relation"}}}};
  struct Case {
    std::string what;
    json::Value items;
    std::string code;
  };
  // The code comes from the first item's diagnostic. No diagnostic, or an empty object, falls back
  // to "interpretation_needed". A diagnostic that has content but no code gives the empty string,
  // and so does an empty code. An item with an empty kind is not taken as a meaning.
  const std::vector<Case> table = {
      {"two meanings, the first with a code", {{{"meaning", relation}, {"diagnostic", {{"code", "split"}}}}, {{"meaning", relation}}}, "split"},
      {"two meanings, no diagnostic", {{{"meaning", relation}}, {{"meaning", relation}}}, "interpretation_needed"},
      {"no items", json::Value::array(), "interpretation_needed"},
      {"items not a list", "many", "interpretation_needed"},
      {"empty kind, a code", {{{"meaning", {{"payload", {{"kind", ""}}}}}, {"diagnostic", {{"code", "degree_unavailable"}}}}}, "degree_unavailable"},
      {"a diagnostic without a code", {{{"diagnostic", {{"message", "no"}}}}}, ""},
      {"an empty diagnostic", {{{"diagnostic", json::Value::object()}}}, "interpretation_needed"},
      {"an empty code", {{{"diagnostic", {{"code", ""}}}}}, ""},
  };
  for (const Case& c : table) {
    GiveScript notebook;
    notebook.review = {{"items", c.items}};
    Engine engine(send_to(notebook.script), pt(), view_at(1));
    app::Result<Given> given = now(engine.give("x"));
    // A line that was not taken is an answer, not a failure: the result has a value whose item is
    // missing.
    ASSERT_TRUE(given.has_value()) << c.what;
    EXPECT_FALSE(given->item.has_value()) << c.what;
    EXPECT_EQ(given->code, c.code) << c.what;
    // Nothing is accepted into the notebook for a line that was not taken.
    EXPECT_EQ(notebook.script.count("accept_math_items"), 0U) << c.what;
  }
}

TEST(ScratchEngine, GiveReportsRefusalsAsCodesAndFailuresAsFailures) {
  const json::Value one = {{"items", {{{"meaning", {{"payload", {{"kind", "relation"}}}}}}}}};
  // These three are changes, and a refusal of one becomes the code of the answer. The review
  // further down is a plain read: the same refusal there fails the whole call.
  for (std::string refused_command : {"save_expression_draft", "prepare_math_items", "accept_math_items"}) {
    GiveScript notebook;
    notebook.review = one;
    notebook.refuse = refused_command;
    Engine engine(send_to(notebook.script), pt(), view_at(1));
    app::Result<Given> given = now(engine.give("x"));
    ASSERT_TRUE(given.has_value()) << refused_command;
    EXPECT_EQ(given->code, "refused_here") << refused_command;
  }
  GiveScript failing;
  failing.refuse = "review_math_items";
  Engine engine(send_to(failing.script), pt(), view_at(1));
  app::Result<Given> given = now(engine.give("x"));
  ASSERT_FALSE(given.has_value());
  EXPECT_EQ(given.error().code, "refused_here");
}

TEST(ScratchEngine, KnownAtKeepsTheLatestValueCountedByTheLine) {
  Script script;
  Engine engine(send_to(script), pt(), view_at(1));
  const put_in::Key x = put_in::Key::symbol("x");
  const put_in::Key y = put_in::Key::symbol("y");
  engine.known = {Known{"3", x, json::Value{{"line", 2}}, 3, false}, Known{"1", x, json::Value{{"line", 0}}, 1, false},
                  Known{"5", y, json::Value{{"line", 3}}, 4, false}, Known{"4", x, json::Value{{"line", 2}}, 3, true}};
  const auto known = engine.known_at(3);
  ASSERT_EQ(known.size(), 1U);
  EXPECT_EQ(known.at(x).value, "4");  // of two values at line 3, the later in the list
  EXPECT_EQ(engine.known_at(1).at(x).value, "1");
  // Before the first line nothing is known, not even the value stated on it.
  EXPECT_TRUE(engine.known_at(0).empty());
}

// A line's reading is the reading of its text in the Engine's notation, the
// same when asked again, and read anew in a notation the Engine moved to.
TEST(ScratchEngine, AReadingIsTheTextsReadingInTheEnginesNotation) {
  Script script;
  Engine engine(send_to(script), pt(), view_at(1));
  const char* texts[] = {"x = 1,5", "(1; 3)", "x^2 = 9 ∨ x = 2", "2x + 1 < 7", "f(x) = x^3 + 2x", ""};
  // Portuguese comes back after English, so a reading kept from one notation and served in another
  // would be caught in either direction.
  const notation::Notation* rows[] = {pt(), notation::Notation::row("en"), pt()};
  for (const notation::Notation* row : rows) {
    ASSERT_NE(row, nullptr);
    engine.notation = row;
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(row->id) + ": " + text);
      const std::string expected = lumaro::marking::reading::reading_in(text, *row);
      // The expectation is computed directly from the row, without the Engine.
      EXPECT_EQ(engine.reading_of(text), expected);
      // The same text in a new string at another address: a kept reading has to be found by its
      // content.
      EXPECT_EQ(engine.reading_of(std::string(text)), expected);
    }
  }
  // Keeps the loop above meaningful: if both rows read "x = 1,5" alike, that text could not show a
  // reading left over from the other notation.
  EXPECT_NE(lumaro::marking::reading::reading_in("x = 1,5", *pt()),
            lumaro::marking::reading::reading_in("x = 1,5", *notation::Notation::row("en")));
}

// ---- questions -------------------------------------------------------------------

TEST(ScratchEngine, AskSendsTheCheckAndReadsItsOutcome) {
  Script script;
  // One answer for each question, taken in turn. A question that sent more than one command would
  // shift all the later answers.
  std::deque<Answer> answers = {
      json::Value{{"outcome", "unavailable"}, {"diagnostic", {{"code", "interpretation_needed"}}}},
      json::Value{{"outcome", "established"}},
      json::Value{{"diagnostic", {{"code", ""}}}},
      refused(""),
      refused("computation_limit"),
  };
  script.respond = [&](const std::string&, const json::Value&) -> Answer {
    Answer next = answers.front();
    answers.pop_front();
    return next;
  };
  Engine engine(send_to(script), pt(), view_at(1));
  Reply reply = now(engine.ask(item("i1"), "x = 2"));
  EXPECT_EQ(reply.outcome, "unavailable");
  // The code is the diagnostic's when there is one, and otherwise the outcome itself, as in the
  // next answer, where both are "established".
  EXPECT_EQ(reply.code, "interpretation_needed");
  // The defaults of a plain question: relation "equivalent", no answer asked for and a null
  // interval.
  EXPECT_EQ(script.sent[0].args,
            (json::Value{{"notebookId", "n1"},
                         {"item", item("i1")},
                         {"operation", {{"id", "check_identity"}, {"version", 1}}},
                         {"arguments", {{"conclusion", "x = 2"}, {"relation", "equivalent"}, {"answer", false}, {"interval", nullptr}}}}));

  reply = now(engine.ask(item("i1"), "x = 2"));
  EXPECT_EQ(reply.outcome, "established");
  EXPECT_EQ(reply.code, "established");

  reply = now(engine.ask_as(item("i1"), "x = 2", "implies"));
  EXPECT_EQ(reply.outcome, "");
  // A diagnostic with an empty code keeps it empty; the outcome does not step in.
  EXPECT_EQ(reply.code, "");
  EXPECT_EQ(script.sent[2].args["arguments"]["relation"], "implies");

  reply = now(engine.ask(item("i1"), "x = 2"));
  // A failure without a code is named "invalid_request", while one with a code, as in the next
  // question, keeps its own. In neither case is there an outcome.
  EXPECT_EQ(reply.code, "invalid_request");
  EXPECT_TRUE(reply.body.is_null());
  reply = now(engine.ask(item("i1"), "x = 2"));
  EXPECT_EQ(reply.outcome, "");
  EXPECT_EQ(reply.code, "computation_limit");
  EXPECT_EQ(engine.questions, 5U);  // failed questions count too
}

TEST(ScratchEngine, WorthSummarisesExactSolutionsOrTheExpansion) {
  struct Case {
    bool solve;
    Answer answer;
    // None when the answer cannot be summarised; a failed question ends the same way and not as an
    // error.
    std::optional<json::Value> worth;
  };
  const json::Value three = {{"kind", "rational"}, {"value", "3"}};
  // Solutions are summarised only when the set is text and the values are exact: a decimal among
  // them gives up the whole. An empty list of values still counts, as an empty set. The symbol is
  // the id without its "s:", or empty when the answer names none. An expansion needs its notation
  // as text.
  const std::vector<Case> table = {
      {true, json::Value{{"result", {{"set", "\\{3\\}"}, {"values", {{{"exact", three}}}}, {"targetSymbolId", "s:x"}}}},
       json::Value{{"kind", "solutions"}, {"set", "\\{3\\}"}, {"symbol", "x"}, {"values", {"3"}}}},
      {true, json::Value{{"result", {{"set", "\\emptyset"}, {"values", json::Value::array()}}}},
       json::Value{{"kind", "solutions"}, {"set", "\\emptyset"}, {"symbol", ""}, {"values", json::Value::array()}}},
      {true, json::Value{{"result", {{"set", "s"}, {"values", {{{"exact", {{"kind", "decimal"}}}}}}}}}, std::nullopt},
      {true, json::Value{{"result", {{"set", 1}, {"values", json::Value::array()}}}}, std::nullopt},
      {true, refused("computation_limit"), std::nullopt},
      {false, json::Value{{"result", {{"notation", "2x+6"}}}}, json::Value{{"kind", "expression"}, {"latex", "2x+6"}}},
      {false, json::Value{{"result", {{"notation", 7}}}}, std::nullopt},
  };
  for (const Case& c : table) {
    Script script;
    script.respond = [&](const std::string&, const json::Value&) { return c.answer; };
    Engine engine(send_to(script), pt(), view_at(1));
    EXPECT_EQ(now(engine.worth(item("i1"), c.solve)), c.worth) << (c.answer ? c.answer->dump() : "failed");
    // The flag picks the operation, and neither operation takes arguments.
    EXPECT_EQ(script.sent.at(0).args["operation"]["id"], c.solve ? "solve" : "expand");
    EXPECT_EQ(script.sent.at(0).args["arguments"], json::Value::object());
  }
}

TEST(ScratchEngine, AWitnessAsksForSidesOnlyWhenTheCheckDidNotCarryThem) {
  const json::Value computed = {{"result", {{"left", "7"}, {"right", "4"}, {"residual", "3"}}}};
  struct Case {
    std::string what;
    json::Value found;
    std::size_t asked;
  };
  // Which values count as present decides the questions. The number 0 and the empty text do not,
  // so nothing is asked; the text "0" does, and both lines are computed at it. Carried premise
  // sides are enough to ask nothing, even with the conclusion's sides missing.
  const std::vector<Case> table = {
      {"carried sides, a value", {{"value", "2"}, {"premiseSides", json::Value::object()}}, 0},
      {"no sides, value zero", {{"value", 0}}, 0},
      {"no sides, empty text", {{"value", ""}}, 0},
      {"no sides, the text 0", {{"value", "0"}}, 2},
  };
  for (const Case& c : table) {
    Script script;
    script.respond = [&](const std::string&, const json::Value&) -> Answer { return computed; };
    Engine engine(send_to(script), pt(), view_at(1));
    const Witness witness = now(engine.witness(item("p"), item("c"), c.found));
    EXPECT_EQ(script.sent.size(), c.asked) << c.what;
    if (c.asked == 2) {
      // The premise is computed first and fills `above`; the conclusion comes second and fills
      // `here`.
      EXPECT_EQ(script.sent[0].args["item"], item("p"));
      EXPECT_EQ(script.sent[1].args["item"], item("c"));
      EXPECT_EQ(script.sent[0].args["arguments"], (json::Value{{"value", "0"}}));
      EXPECT_EQ(witness.above.left, "7");
      EXPECT_FALSE(witness.above.undefined);
      EXPECT_FALSE(witness.here.undefined);
    }
  }
}

TEST(ScratchEngine, AWitnessReadsTheCarriedSidesAndItsOwnKeys) {
  Script script;
  Engine engine(send_to(script), pt(), view_at(1));
  // Fields of the wrong type are dropped one by one instead of spoiling the witness: the number 3
  // is no joiner, "yes" does not count as holding, and 1 is not true for `near`. "Premise" with a
  // capital is not recognised either. An empty `outside` is text and is kept.
  Witness witness = now(engine.witness(
      item("p"), item("c"),
      {{"value", "2"},
       {"targetSymbolId", "s:x"},
       {"premiseSides", {{"defined", false}, {"left", 0}, {"holds", true}, {"joiner", 3},
                         {"relations", {{{"left", 1}, {"right", 2}, {"operator", "lt"}, {"holds", "yes"}}}}}},
       {"conclusionSides", {{"left", "5"}, {"right", "5"}}},
       {"conclusionResidual", "0"},
       {"values", {{{"symbolId", "s:x"}, {"value", "2"}}}},
       {"solves", "Premise"},
       {"outside", ""},
       {"near", 1}}));
  // The check carried the sides, so there was nothing to ask.
  EXPECT_TRUE(script.sent.empty());
  EXPECT_EQ(witness.symbol, "x");
  EXPECT_EQ(witness.value, "2");
  EXPECT_TRUE(witness.above.undefined);
  EXPECT_TRUE(witness.above.left.is_null());  // 0 is not present
  EXPECT_EQ(witness.above.holds, true);
  EXPECT_FALSE(witness.above.joiner.has_value());
  ASSERT_EQ(witness.above.relations.size(), 1U);
  EXPECT_EQ(witness.above.relations[0], (Related{1, 2, "lt", false}));
  EXPECT_FALSE(witness.here.undefined);  // it has a residual
  EXPECT_EQ(witness.here.residual, "0");
  EXPECT_TRUE(witness.values.empty());  // a single tried value is not listed
  EXPECT_FALSE(witness.solves.has_value());
  EXPECT_EQ(witness.outside, "");
  EXPECT_FALSE(witness.near);

  // Sides that are present but hold nothing, with a null residual, make the side undefined. The
  // check's word "conclusion" is turned into "here", the witness's own name for that side. With
  // two letters tried, the values are listed, and "y" stays as it is because it has no prefix to
  // drop.
  witness = now(engine.witness(item("p"), item("c"),
                               {{"value", "2"}, {"premiseSides", json::Value::object()}, {"premiseResidual", nullptr},
                                {"solves", "conclusion"}, {"near", true},
                                {"values", {{{"symbolId", "s:x"}, {"value", 1}}, {{"symbolId", "y"}, {"value", 2}}}}}));
  EXPECT_TRUE(witness.above.undefined);
  EXPECT_EQ(witness.solves, "here");
  EXPECT_TRUE(witness.near);
  EXPECT_EQ(witness.values, (std::vector<Tried>{{"x", 1}, {"y", 2}}));
}

// ---- slips, steps and working steps ------------------------------------------------

TEST(ScratchEngine, ASlipKeepsItsCorrectedLineOnlyWhenTheNotebookConfirmsIt) {
  struct Case {
    std::string what;
    Answer found;
    // Left empty where no second question is expected.
    std::string recheck;  // the outcome of the re-check, if one is asked
    std::optional<json::Value> slip;
    std::size_t sent;
  };
  const json::Value kinded = {{"kind", "sign"}, {"values", json::Value::object()}};
  json::Value right = kinded;
  right["right"] = "2x = 4";
  // The refuted line is replaced by null and its key stays; the kind and values of the slip are
  // kept, since the slip itself was still found.
  json::Value lost = right;
  lost["right"] = nullptr;
  const std::vector<Case> table = {
      {"no result", json::Value::object(), "", std::nullopt, 1},
      {"a list", json::Value{{"result", json::Value::array()}}, "", std::nullopt, 1},
      {"failed", refused("computation_limit"), "", std::nullopt, 1},
      {"no corrected line", json::Value{{"result", kinded}}, "", kinded, 1},
      {"confirmed", json::Value{{"result", right}}, "established", right, 2},
      {"refuted", json::Value{{"result", right}}, "refuted", lost, 2},
  };
  for (const Case& c : table) {
    Script script;
    script.respond = [&](const std::string&, const json::Value& args) -> Answer {
      // The first question looks for the slip; any other is the check of its corrected line
      // against the premise.
      if (args["operation"]["id"] == "find_slip") return c.found;
      return json::Value{{"outcome", c.recheck}};
    };
    Engine engine(send_to(script), pt(), view_at(1));
    // The relation goes to the second question and the flag to the first, as its `formula`.
    EXPECT_EQ(now(engine.slip_as(item("p"), "2x = 5", "implies", true)), c.slip) << c.what;
    // Asserted because the lines below index into what was sent.
    ASSERT_EQ(script.sent.size(), c.sent) << c.what;
    EXPECT_EQ(script.sent[0].args["arguments"], (json::Value{{"conclusion", "2x = 5"}, {"formula", true}}));
    if (c.sent == 2) {
      EXPECT_EQ(script.sent[1].args["arguments"]["relation"], "implies") << c.what;
      EXPECT_EQ(script.sent[1].args["arguments"]["conclusion"], "2x = 4") << c.what;
    }
  }
}

TEST(ScratchEngine, AChainIsTrustedWhenEveryLineItWritesChecks) {
  const json::Value three = {{"links", {{{"line", "a"}}, {{"line", "b"}}, {{"line", "c"}}}}};
  struct Case {
    std::string what;
    json::Value chain;
    std::string failing;  // the line whose check is refuted
    bool trusted;
    std::size_t asked;
  };
  // A chain without links is not trusted, but links without text are, since they give nothing to
  // ask. Checking stops at the first line that fails: with "b" refuted, "c" is never asked, so two
  // questions are sent and not three.
  const std::vector<Case> table = {
      {"null", nullptr, "", false, 0},
      {"no links", {{"links", json::Value::array()}}, "", false, 0},
      {"no line texts", {{"links", {{{"line", 1}}, json::Value::object()}}}, "", true, 0},
      {"all hold", three, "", true, 3},
      {"the second fails", three, "b", false, 2},
  };
  for (const Case& c : table) {
    Script script;
    script.respond = [&](const std::string&, const json::Value& args) -> Answer {
      return json::Value{{"outcome", args["arguments"]["conclusion"] == c.failing ? "refuted" : "established"}};
    };
    Engine engine(send_to(script), pt(), view_at(1));
    const auto kept = now(engine.trusted(item("p"), c.chain));
    EXPECT_EQ(kept.has_value(), c.trusted) << c.what;
    if (kept) {
      // The chain comes back unaltered, including links whose line was no text.
      EXPECT_EQ(*kept, c.chain) << c.what;
    }
    EXPECT_EQ(script.sent.size(), c.asked) << c.what;
    // These checks count as questions like any other.
    EXPECT_EQ(engine.questions, c.asked) << c.what;
  }
}

TEST(ScratchEngine, StepsSendTheLearnersLineOnlyWhenGivenAndAskNothingWhenTheyFail) {
  Script script;
  script.respond = [](const std::string&, const json::Value&) -> Answer { return refused("computation_limit"); };
  Engine engine(send_to(script), pt(), view_at(1));
  // A failure gives no steps and is not reported as an error.
  EXPECT_EQ(now(engine.steps(item("p"), "x = 2")), std::nullopt);
  ASSERT_EQ(script.sent.size(), 1U);
  EXPECT_EQ(script.sent[0].args["arguments"], (json::Value{{"conclusion", "x = 2"}}));
  (void)now(engine.steps(item("p"), "x = 2", "x = 3"));
  // Without a learner's line the key "student" is left out altogether, not sent as null.
  EXPECT_EQ(script.sent[1].args["arguments"], (json::Value{{"conclusion", "x = 2"}, {"student", "x = 3"}}));
  // Asking for steps does not add to the count, unlike checks.
  EXPECT_EQ(engine.questions, 0U);
}

// A notebook whose appended step is read back with `outcome`.
struct StepScript {
  Script script;
  std::string outcome = "established";
  bool refuse_append = false;
  std::string refusal = "stale_document";
  // The working steps the document shows when re-opened. Emptying the list makes a step that was
  // appended but cannot be found.
  std::vector<std::string> steps = {"w1"};

  StepScript() {
    script.respond = [this](const std::string& name, const json::Value&) -> Answer {
      if (name == "append_working_step") return refuse_append ? refused(refusal) : json::Value::object();
      if (name == "open_notebook") return view_at(3, document_with({"i1"}, steps));
      // Stands in for a read that names no step; the answer below applies once there is one.
      if (name == "read_working_step" && steps.empty()) return refused("invalid_request");
      return json::Value{{"evidence", {{{"outcome", outcome}}}}, {"conclusion", {{"itemId", "i9"}, {"id", "v9"}}}};
    };
  }
};

TEST(ScratchEngine, FollowAppendsTheStepThenReadsItBack) {
  StepScript notebook;
  // The starting view has a document but no working steps, so the "w1" read back later can only
  // come from the re-opening after the append.
  Engine engine(send_to(notebook.script), pt(), view_at(2, document_with({"i1"})));
  // Set on the Engine and not passed to the call; it has to reach the payload from there.
  engine.interval = "[0, 1]";
  app::Result<Followed> followed = now(engine.follow_as(item("i1"), "x = 2", "equivalent"));
  ASSERT_TRUE(followed.has_value());
  EXPECT_FALSE(followed->refused.has_value());
  EXPECT_EQ(notebook.script.names(),
            (std::vector<std::string>{"append_working_step", "open_notebook", "read_working_step"}));
  EXPECT_EQ(notebook.script.sent[0].args["payload"],
            (json::Value{{"item", item("i1")}, {"baseDocumentId", "doc"}, {"conclusion", "x = 2"},
                         {"relation", "equivalent"}, {"rule", nullptr}, {"answer", false}, {"interval", "[0, 1]"}}));
  EXPECT_EQ(notebook.script.sent[2].args, (json::Value{{"notebookId", "n1"}, {"stepId", "w1"}}));

  notebook.steps.clear();
  // The append still goes through, but the new view holds no step, so the read is sent with a null
  // id. A read that is refused fails the call; it is not placed in `refused`.
  followed = now(engine.follow_as(item("i1"), "x = 2", "equivalent"));
  EXPECT_TRUE(notebook.script.sent.back().args["stepId"].is_null());
  ASSERT_FALSE(followed.has_value());
  EXPECT_EQ(followed.error().code, "invalid_request");
}

TEST(ScratchEngine, RecordAnswersTheConcludedItemOrReportsADisagreement) {
  StepScript notebook;
  Engine engine(send_to(notebook.script), pt(), view_at(2, document_with({"i1"})));
  // The last arguments are the outcome found when the line was asked, its position counted from
  // zero and the text to quote in a message.
  app::Result<json::Value> recorded = now(record(engine, item("i1"), "x = 2", "equivalent", "established", 0, "x=2"));
  ASSERT_TRUE(recorded.has_value());
  // The step names its conclusion's version "id"; the item handed back calls it "versionId", the
  // form premises are given in.
  EXPECT_EQ(*recorded, (json::Value{{"itemId", "i9"}, {"versionId", "v9"}}));

  notebook.outcome = "refuted";
  recorded = now(record(engine, item("i1"), "x + 1 = 3", "equivalent", "established", 2, "x+1=3"));
  ASSERT_FALSE(recorded.has_value());
  EXPECT_EQ(recorded.error().code, "marking_inconsistent");
  EXPECT_EQ(recorded.error().message, "Line 3 (\"x+1=3\") was established when asked and refuted when recorded.");
  EXPECT_FALSE(recorded.error().transport.has_value());

  // From here on the append itself is refused, so there is no recorded outcome: the refusal's code
  // takes its place in the message. Quotes inside the line's text come out escaped.
  notebook.refuse_append = true;
  recorded = now(record(engine, item("i1"), "x", "equivalent", "refuted", 0, "say \"x\""));
  ASSERT_FALSE(recorded.has_value());
  EXPECT_EQ(recorded.error().message, "Line 1 (\"say \\\"x\\\"\") was refuted when asked and stale_document when recorded.");

  // A store that cannot write (a nearly full disk) fails as itself: it says
  // nothing about the line.
  for (const char* code : {"storage_unwritable", "storage_unavailable"}) {
    notebook.refusal = code;
    recorded = now(record(engine, item("i1"), "x = 4", "equivalent", "established", 10, "x = 4"));
    ASSERT_FALSE(recorded.has_value());
    // The code and message are the store's own, with no line number, so a storage failure is not
    // reported as a disagreement in the marking.
    EXPECT_EQ(recorded.error().code, code);
    EXPECT_EQ(recorded.error().message, "refused");
  }
}

}  // namespace
}  // namespace engine_test
}  // namespace lumaro::service::marker
