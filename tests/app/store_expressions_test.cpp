// The store's side of typed mathematics: preparing a command from its context
// (without the store), applying what was prepared, the result cache, and undo
// and redo moving the selection with their redo frames.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/document.hpp"
#include "app/model/view.hpp"
#include "app/store/math/math_cache.hpp"
#include "app/store/math/math_context.hpp"
#include "app/store/records.hpp"
#include "core/workbench/compiled.hpp"
#include "tests/app/store_commands_fixture.hpp"

namespace lumaro::store::testing_support {
namespace {

// Both parts travel as decimal strings and nothing is checked here, so wire("3") is 3/1 while
// wire("1", "0") still builds a value, which a test below uses as a parameter the store must
// refuse.
json::Value wire(std::string_view n, std::string_view d = "1") {
  return {{"numerator", std::string(n)}, {"denominator", std::string(d)}};
}

// Three helpers cover the ways a test may run a command: prepared returns the result as it is, so
// that refusals can be examined; applied expects success and unwraps it; moved takes the separate
// path of undo and redo.
class StoreExpressions : public StoreFixture {
 protected:
  // The service's road for a command of needs_math: context, preparation, application.
  app::Result<json::Value> prepared(std::string_view kind, std::string_view notebook_id, json::Value payload) {
    // The identifier is fresh for each call, so sending the same payload twice makes two commands
    // and not a replay of the first. The revision is read at the same moment, so the command
    // expects the notebook as it stands now.
    const json::Value args = envelope(fresh_id(), notebook_id, revision(notebook_id), std::move(payload));
    // LUMARO_TRY hands a failure straight back to the caller. A command refused while its context
    // is gathered or its mathematics prepared therefore never reaches apply_prepared, the one step
    // here that takes the prepared mathematics to the store.
    v3::MathContext context = LUMARO_TRY(store().command_math_context(kind, args));
    v3::PreparedMath math = LUMARO_TRY(v3::prepare_math(kind, args, std::move(context)));
    return store().apply_prepared(kind, args, std::move(math));
  }

  json::Value applied(std::string_view kind, std::string_view notebook_id, json::Value payload) {
    auto answer = prepared(kind, notebook_id, std::move(payload));
    // The expectation is not fatal: a refusal is recorded with its code and message, the test goes
    // on, and the caller gets a null value.
    EXPECT_TRUE(answer.has_value()) << kind << ": " << (answer ? "" : answer.error().code + " " + answer.error().message);
    return answer ? *answer : json::Value();
  }

  // Undo and redo as the service runs them: prepared only when the brought
  // back revision has no cached result.
  json::Value moved(std::string_view kind, std::string_view notebook_id) {
    // Undo and redo name no target in their payload; the store finds the step from the notebook's
    // own editing state.
    const json::Value args = envelope(fresh_id(), notebook_id, revision(notebook_id), json::Value::object());
    auto context = store().editing_math_context(kind, notebook_id);
    EXPECT_TRUE(context.has_value());
    std::optional<v3::PreparedMath> math;
    // Two layers are tested: the outer one is success or failure, the inner one says whether
    // preparation is needed. An empty inner value is the cached case, and math then stays empty
    // for apply_prepared.
    if (context && *context) {
      // The preparation runs under the name restore_revision, since undo and redo bring back a
      // stored revision and needs_math knows neither of their names. The command applied
      // afterwards still carries its own kind.
      auto done = v3::prepare_math("restore_revision", args, std::move(**context));
      EXPECT_TRUE(done.has_value());
      if (done) math = std::move(*done);
    }
    auto answer = store().apply_prepared(kind, args, std::move(math));
    EXPECT_TRUE(answer.has_value()) << (answer ? "" : answer.error().message);
    return answer ? *answer : json::Value();
  }

  std::string current_math(std::string_view notebook_id) {
    return text("SELECT current_math_id FROM notebooks WHERE id=?1", notebook_id);
  }
  // Draft versions accumulate and current_drafts points at one of them, so the text must be
  // reached through that pointer. Reading the newest version instead could differ after an undo.
  std::string draft_text(std::string_view notebook_id) {
    return text("SELECT json_extract(d.data,'$.text') FROM draft_versions d JOIN current_drafts h ON h.draft_id=d.id WHERE h.notebook_id=?1",
                notebook_id);
  }
};

TEST_F(StoreExpressions, OnlyTheFiveNamesNeedMathematics) {
  for (const char* name : {"set_domain", "set_parameter", "restore_revision", "accept_expression", "set_evaluation_argument"})
    EXPECT_TRUE(v3::needs_math(name)) << name;
  // The near misses are one letter too long, one too short, and empty, which would expose a match
  // by prefix. Undo and redo are refused here because their need depends on the cache, not on the
  // name.
  for (const char* name : {"undo_edit", "redo_edit", "set_domains", "set_paramete", "accept_expressio", ""})
    EXPECT_FALSE(v3::needs_math(name)) << name;
}

TEST_F(StoreExpressions, AKindThatNeedsMathematicsIsRefusedWithoutIt) {
  const std::string notebook = create();
  // send goes without the preparation step. One payload serves all five kinds because the refusal
  // depends on the kind alone, with the same message for each.
  for (const char* kind : {"accept_expression", "restore_revision", "set_domain", "set_parameter", "set_evaluation_argument"})
    expect_failure(send(kind, notebook, {{"expression", "x"}}), "invalid_request", "Mathematical preparation is required.");
  // A new notebook stands at revision 1, so this shows that none of the five refusals advanced it.
  EXPECT_EQ(revision(notebook), 1U);
}

TEST_F(StoreExpressions, PreparationFailuresStoreNothing) {
  const std::string notebook = create();
  struct Row {
    const char* kind;
    json::Value payload;
    const char* code;
    const char* message;
  };
  // These rows run while the notebook has no accepted mathematics: settings have nothing to
  // change, and a restore has no earlier revision unless one is named. A name that is not found
  // gives not_found instead.
  const std::vector<Row> before_any = {
      {"accept_expression", json::Value::object(), "invalid_request", "Missing expression."},
      {"set_domain", {{"domain", "real"}}, "invalid_request", "Accept an expression before changing its mathematics."},
      {"restore_revision", json::Value::object(), "invalid_request", "The earlier mathematical revision is unavailable."},
      {"restore_revision", {{"mathRevisionId", "nowhere"}}, "not_found", "This record does not belong to the notebook."},
      {"accept_expression", {{"expression", "x"}, {"draftVersionId", "nowhere"}}, "not_found",
       "This record does not belong to the notebook."},
  };
  for (const Row& row : before_any) {
    SCOPED_TRACE(row.kind);
    expect_failure(prepared(row.kind, notebook, row.payload), row.code, row.message);
  }
  // This one success moves the notebook from revision 1 to 2 and adds the single mathematics row.
  // Both closing counts rest on it.
  applied("accept_expression", notebook, {{"expression", "x^2 + c"}});
  // A missing key gives invalid_request with a message of its own, while a key holding an unusable
  // value gives the general invalid_data. So a null parameter is bad data, not a missing choice,
  // and a bare 2 is no substitute for a numerator and denominator.
  const std::vector<Row> after = {
      {"set_domain", json::Value::object(), "invalid_request", "Choose a domain."},
      {"set_domain", {{"domain", "imaginary"}}, "invalid_data", "The notebook command or stored record is invalid."},
      {"set_parameter", json::Value::object(), "invalid_request", "Choose a parameter value."},
      {"set_parameter", {{"parameter", nullptr}}, "invalid_data", "The notebook command or stored record is invalid."},
      {"set_parameter", {{"parameter", wire("1", "0")}}, "invalid_data",
       "The notebook command or stored record is invalid."},
      {"set_evaluation_argument", json::Value::object(), "invalid_request", "Choose an evaluation argument or clear it."},
      {"set_evaluation_argument", {{"value", 2}}, "invalid_data", "The notebook command or stored record is invalid."},
  };
  for (const Row& row : after) {
    SCOPED_TRACE(row.kind);
    expect_failure(prepared(row.kind, notebook, row.payload), row.code, row.message);
  }
  EXPECT_EQ(revision(notebook), 2U);
  EXPECT_EQ(integer("SELECT COUNT(*) FROM mathematics"), 1);
}

TEST_F(StoreExpressions, AcceptingTheCurrentMathematicsAgainStoresNothing) {
  const std::string notebook = create();
  // The second line of the block sets c. The revision keeps the whole block as acceptedInput but
  // only "x^2 + c" as its expression, as the checks below show.
  const json::Value first = applied("accept_expression", notebook, {{"expression", "x^2 + c\nc = 2"}});
  const json::Value& revision_json = first["changes"]["mathematics"]["revision"];
  EXPECT_TRUE(revision_json["parentId"].is_null());
  EXPECT_EQ(revision_json["reason"], "accepted");
  EXPECT_EQ(revision_json["acceptedInput"], "x^2 + c\nc = 2");
  EXPECT_EQ(revision_json["expression"], "x^2 + c");
  EXPECT_TRUE(revision_json.contains("createdAt"));
  // Accepting also moves the draft to the accepted text, which the next step depends on: only when
  // both mathematics and draft already match is there nothing to store.
  EXPECT_EQ(draft_text(notebook), "x^2 + c\nc = 2");

  // The same block again with the draft holding it: nothing to store, no action.
  const json::Value again = applied("accept_expression", notebook, {{"expression", "x^2 + c\nc = 2"}});
  // Creation gave revision 1 and the first accept 2. This command had a new identifier, so the
  // unchanged number comes from comparing contents, not from replaying an earlier answer.
  EXPECT_EQ(again["notebook"]["revision"], 2);
  EXPECT_EQ(again["changes"], json::Value::object());
  EXPECT_EQ(integer("SELECT COUNT(*) FROM mathematics"), 1);
  EXPECT_EQ(integer("SELECT COUNT(*) FROM notebook_actions"), 1);

  // The same mathematics with another draft text moves the draft only.
  ok("save_expression_draft", notebook, {{"expression", "x"}, {"intent", "user-edit"}});
  const json::Value drafted = applied("accept_expression", notebook, {{"expression", "x^2 + c\nc = 2"}});
  EXPECT_FALSE(drafted["changes"].contains("mathematics"));
  // Moving only the draft is still a step of its own: it can be undone, and it is recorded as an
  // accept although no mathematics changed.
  EXPECT_EQ(drafted["changes"]["editing"]["undo"]["kind"], "accept");
  EXPECT_EQ(draft_text(notebook), "x^2 + c\nc = 2");
  EXPECT_EQ(integer("SELECT COUNT(*) FROM mathematics"), 1);
}

TEST_F(StoreExpressions, ANamedDraftMustBeTheAcceptedText) {
  const std::string notebook = create();
  ok("save_expression_draft", notebook, {{"expression", "x^2"}, {"intent", "user-edit"}});
  // The identifier has to be taken before the next save, because current_drafts then points at the
  // newer version.
  const std::string older = text("SELECT draft_id FROM current_drafts WHERE notebook_id=?1", notebook);
  ok("save_expression_draft", notebook, {{"expression", "x^2 + 1"}, {"intent", "user-edit"}});
  // The text "x^2 + 2" matches neither the named version, "x^2", nor the latest draft, "x^2 + 1".
  // Naming a version promises that its text is what is being accepted.
  expect_failure(prepared("accept_expression", notebook, {{"expression", "x^2 + 2"}, {"draftVersionId", older}}),
                 "draft_conflict", "Review the latest saved draft before accepting.");
  // An older version whose text is the accepted one is accepted; the draft stays.
  applied("accept_expression", notebook, {{"expression", "x^2"}, {"draftVersionId", older}});
  EXPECT_EQ(draft_text(notebook), "x^2 + 1");
}

TEST_F(StoreExpressions, InkFromAnEarlierSourceIsStale) {
  const std::string notebook = create();
  const std::string source = text("SELECT current_source_id FROM notebooks WHERE id=?1", notebook);
  // The candidate is written straight into its table, tied to the source the notebook has now. Its
  // record repeats the id and source held in the columns.
  run("INSERT INTO candidates VALUES('cand',?1,?2,?3,1)",
      {notebook, source, R"({"id":"cand","sourceRevisionId":")" + source + R"(","latex":"x^2","status":"valid"})"});
  const json::Value accepted = applied("accept_expression", notebook, {{"expression", "x^2 + 1"}, {"candidateId", "cand"}});
  const json::Value& origin = accepted["changes"]["mathematics"]["origin"];
  EXPECT_EQ(origin["kind"], "ink");
  EXPECT_EQ(origin["sourceRevisionId"], source);
  // The candidate reads "x^2" and the accepted text is "x^2 + 1", so the origin stays ink but is
  // marked as corrected.
  EXPECT_EQ(origin["corrected"], true);
  EXPECT_EQ(accepted["changes"]["mathematics"]["revision"]["candidateId"], "cand");

  // The draft now holds ink of that source; once the ink moves on, accepting
  // it unchanged is stale, and typing a change accepts it as typed.
  ok("apply_ink_edit", notebook, {{"addStroke", stroke("s-1")}, {"activeStrokeIds", json::Value::array({"s-1"})}});
  // The expression is read back from the draft so that it is exactly unchanged. The text alone
  // then still stands for ink of the earlier source, even though no candidate is named.
  expect_failure(prepared("accept_expression", notebook, {{"expression", draft_text(notebook)}}), "stale_candidate",
                 "This draft belongs to earlier writing. Review current writing or choose Use as typed.");
  // With "x^2 + 2" the text differs from the draft's "x^2 + 1", and that difference is what turns
  // the origin from ink to typed.
  const json::Value typed = applied("accept_expression", notebook, {{"expression", "x^2 + 2"}});
  EXPECT_EQ(typed["changes"]["mathematics"]["origin"]["kind"], "typed");
}

TEST_F(StoreExpressions, SettingsDeriveNewRevisionsAndRestoreKeepsTheOld) {
  const std::string notebook = create();
  const json::Value accepted = applied("accept_expression", notebook, {{"expression", "x^2 + c\nx = 1"}});
  const std::string first = accepted["changes"]["mathematics"]["revision"]["id"].get<std::string>();
  // The creation time is kept so that the restore below can be told from a new revision with equal
  // contents.
  const std::string created = accepted["changes"]["mathematics"]["revision"]["createdAt"].get<std::string>();

  // Null is a meaningful value here: it clears the argument that "x = 1" set. Leaving the key out
  // is refused, as the table of failures above shows.
  const json::Value cleared = applied("set_evaluation_argument", notebook, {{"value", nullptr}});
  const json::Value& derived = cleared["changes"]["mathematics"]["revision"];
  EXPECT_NE(derived["id"], first);
  EXPECT_EQ(derived["parentId"], first);
  EXPECT_EQ(derived["reason"], "set_evaluation_argument");
  // A cleared argument is left out of the revision altogether, whereas the receipt's evaluation is
  // present and null.
  EXPECT_FALSE(derived.contains("evaluationArgument"));
  EXPECT_TRUE(cleared["changes"]["mathematics"]["evaluation"].is_null());
  // IFNULL turns an SQL NULL into the word NULL so that it can be read as text. A stored JSON null
  // would read as lowercase "null" and fail the comparison.
  EXPECT_TRUE(text("SELECT IFNULL(evaluation_json,'NULL') FROM math_results WHERE math_id=?1",
                   derived["id"].get<std::string>()) == "NULL");

  const json::Value restored = applied("restore_revision", notebook, {{"mathRevisionId", first}});
  // A restore selects the old revision itself, with its id and creation time, and does not derive
  // a child from the current one as a changed setting does.
  EXPECT_EQ(restored["changes"]["mathematics"]["revision"]["id"], first);
  EXPECT_EQ(restored["changes"]["mathematics"]["revision"]["createdAt"], created);
  EXPECT_EQ(restored["changes"]["editing"]["undo"]["kind"], "restore");
  // Restoring the current revision selects nothing.
  const json::Value again = applied("restore_revision", notebook, {{"mathRevisionId", first}});
  EXPECT_EQ(again["changes"], json::Value::object());
  EXPECT_EQ(current_math(notebook), first);
}

TEST_F(StoreExpressions, TheCacheKeepsItsFirstRow) {
  const std::string notebook = create();
  const json::Value accepted = applied("accept_expression", notebook, {{"expression", "x^2 + c\nx = 1"}});
  const std::string id = accepted["changes"]["mathematics"]["revision"]["id"].get<std::string>();
  const std::string stored = text("SELECT result_json FROM math_results WHERE math_id=?1", id);
  auto other = lumaro::evaluate("x + 7", Rational::one(), Domain::Real);
  ASSERT_TRUE(other.has_value());
  // Caching a different result under a taken id reports success and changes nothing, so a caller
  // cannot tell from the status whether its row was the one kept.
  ASSERT_TRUE(store().cache_result(id, *other, std::nullopt).has_value());
  EXPECT_EQ(text("SELECT result_json FROM math_results WHERE math_id=?1", id), stored);
  auto cached = store().cached_math_result(id);
  ASSERT_TRUE(cached.has_value() && cached->has_value());
  // At x = 1, with c counting as 1, x^2 + c is 1 + 1 = 2. Had the second call replaced the row,
  // there would be no evaluation at all, since it passed none.
  EXPECT_EQ((*cached)->evaluation->value, Rational::make("2", "1").value());
  // An unknown id is a success holding nothing, a plain cache miss. A row that exists but cannot
  // be read, as below, is an error and must not pass for a miss.
  EXPECT_FALSE(store().cached_math_result("nowhere")->has_value());

  run("UPDATE math_results SET result_json='{}' WHERE math_id=?1", id);
  auto unreadable = store().cached_math_result(id);
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_EQ(unreadable.error().code, "invalid_data");
}

// Revisions and results are read through a memo of the texts read last: a
// stored text that changes under it is read as it is now, never as the record
// the old text gave.
TEST_F(StoreExpressions, RevisionsAreReadAsTheirTextsAreNow) {
  const std::string notebook = create();
  const json::Value accepted = applied("accept_expression", notebook, {{"expression", "x^2 + c"}});
  const std::string id = accepted["changes"]["mathematics"]["revision"]["id"].get<std::string>();
  auto first = store().math_context(notebook, id);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->selected->expression, "x^2 + c");

  // The id stays the same and so does the length of the text, since "c" and "5" are one character
  // each. Only a memo that compares the text itself notices the change.
  run("UPDATE mathematics SET data=replace(data,'x^2 + c','x^2 + 5') WHERE id=?1", id);
  auto changed = store().math_context(notebook, id);
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(changed->selected->expression, "x^2 + 5");
  EXPECT_EQ(changed->current->expression, "x^2 + 5");

  // Renaming the key leaves valid JSON that lacks a required field, so the failure comes from
  // reading the record and not from parsing.
  run("UPDATE mathematics SET data=replace(data,'\"expression\"','\"expressions\"') WHERE id=?1", id);
  auto unreadable = store().math_context(notebook, id);
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_EQ(unreadable.error().code, "invalid_data");
  // The first text still reads as it did.
  run("UPDATE mathematics SET data=replace(data,'\"expressions\"','\"expression\"') WHERE id=?1", id);
  run("UPDATE mathematics SET data=replace(data,'x^2 + 5','x^2 + c') WHERE id=?1", id);
  auto again = store().math_context(notebook, id);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again->selected, *first->selected);
}

// An accept keeps what it wrote for reading back without a parse, and its
// receipt shows the records it wrote: all of it must be what reading the
// stored texts gives.
TEST_F(StoreExpressions, TheReceiptAndTheViewShowWhatTheStoredTextsSay) {
  const std::string notebook = create();
  // Negative and fractional settings make the comparison demanding: at x = -1/2 the value is 1/4 +
  // 3/2 + 5/7 = 69/28.
  const json::Value accepted =
      applied("accept_expression", notebook, {{"expression", "x^2 - 3x + c\nc = 5/7\nx = -1/2"}});
  const json::Value& math = accepted["changes"]["mathematics"];
  const std::string id = math["revision"]["id"].get<std::string>();

  auto revision = json::from_text<model::MathRevision>(text("SELECT data FROM mathematics WHERE id=?1", id));
  auto result = json::from_text<MathResult>(text("SELECT result_json FROM math_results WHERE math_id=?1", id));
  auto evaluation =
      json::from_text<model::Evaluation>(text("SELECT evaluation_json FROM math_results WHERE math_id=?1", id));
  auto origin = json::from_text<model::InputOrigin>(text("SELECT data FROM math_input_origins WHERE math_id=?1", id));
  ASSERT_TRUE(revision && result && evaluation && origin);
  EXPECT_EQ(json::to_value(*revision), math["revision"]);
  EXPECT_EQ(json::to_value(*result), math["result"]);
  EXPECT_EQ(json::to_value(*evaluation), math["evaluation"]);
  EXPECT_EQ(json::to_value(*origin), math["origin"]);

  auto view = store().view(notebook, std::nullopt, std::nullopt);
  ASSERT_TRUE(view.has_value());
  ASSERT_TRUE(view->math_revision && view->result && view->evaluation);
  EXPECT_EQ(*view->math_revision, *revision);
  EXPECT_EQ(json::to_text(*view->result), json::to_text(*result));
  EXPECT_EQ(*view->evaluation, *evaluation);
  auto draft = json::from_text<model::DraftVersion>(
      text("SELECT d.data FROM draft_versions d JOIN current_drafts h ON h.draft_id=d.id WHERE h.notebook_id=?1",
           notebook));
  ASSERT_TRUE(draft.has_value());
  EXPECT_EQ(json::to_value(view->draft), json::to_value(*draft));
  auto action = json::from_text<model::NotebookAction>(
      text("SELECT data FROM notebook_actions WHERE id=?1", *view->editing.head_action_id));
  ASSERT_TRUE(action.has_value());
  EXPECT_EQ(action->kind, "accept");
  // No command ran between the accept and this view, so both must describe the same undo and redo
  // state.
  EXPECT_EQ(json::to_value(view->editing), accepted["changes"]["editing"]);
}

// The view shows the history page in JSON forms kept beside the remembered
// records: each must be the form of what its stored text says now, whether the
// text was written by this process, read before, or changed since.
TEST_F(StoreExpressions, TheHistoryPageShowsWhatEachStoredTextSays) {
  const std::string notebook = create();
  std::vector<std::string> ids;
  for (const char* expression : {"x^2 - 3x + c\nc = 5/7", "x^2 + c\nc = -2/3\nx = 1/2"}) {
    const json::Value accepted = applied("accept_expression", notebook, {{"expression", expression}});
    ids.push_back(accepted["changes"]["mathematics"]["revision"]["id"].get<std::string>());
  }
  // A failed view becomes its error code as a JSON string, so that a failure can be compared in
  // the same way as a page.
  const auto history = [&]() -> json::Value {
    auto view = store().view(notebook, std::nullopt, std::nullopt);
    if (!view) return json::Value(view.error().code);
    return json::to_value(*view).at("history");
  };
  // The ids are in the order of acceptance, so equality with this list also fixes the order of the
  // page: oldest first.
  const auto stored = [&]() {
    json::Value forms = json::Value::array();
    for (const std::string& id : ids) {
      auto read = json::from_text<model::MathRevision>(text("SELECT data FROM mathematics WHERE id=?1", id));
      forms.push_back(read ? json::to_value(*read) : json::Value(nullptr));
    }
    return forms;
  };

  const json::Value first = history();
  ASSERT_EQ(first.size(), 2U);
  EXPECT_EQ(first, stored());
  EXPECT_EQ(history(), first);  // the kept forms, shown again

  run("UPDATE mathematics SET data=replace(data,'x^2 + c','x^2 + 5') WHERE id=?1", ids[1]);
  const json::Value changed = history();
  EXPECT_EQ(changed, stored());
  EXPECT_NE(changed[1], first[1]);
  EXPECT_EQ(changed[0], first[0]);

  run("UPDATE mathematics SET data=replace(data,'\"expression\"','\"expressions\"') WHERE id=?1", ids[1]);
  // One unreadable revision fails the whole view; it is not dropped from the page or shown as an
  // empty entry.
  EXPECT_EQ(history(), json::Value("invalid_data"));

  // Back to the first text: its first form again.
  run("UPDATE mathematics SET data=replace(data,'\"expressions\"','\"expression\"') WHERE id=?1", ids[1]);
  run("UPDATE mathematics SET data=replace(data,'x^2 + 5','x^2 + c') WHERE id=?1", ids[1]);
  EXPECT_EQ(history(), first);
  EXPECT_EQ(json::write(history()), json::write(stored()));
}

// A double that is not finite is written as null, which does not read back:
// such a result is not kept for its text, which fails to read as it did.
TEST_F(StoreExpressions, AResultThatDoesNotReadBackIsNotKeptForItsText) {
  auto result = lumaro::evaluate("x^2 + 2x + c", Rational::one(), Domain::Real);
  ASSERT_TRUE(result.has_value());
  result->approximate_coefficients.b = std::numeric_limits<double>::infinity();
  const std::string written = json::to_text(*result);
  // The record is offered together with its text. If it were kept, the read below would succeed
  // with the infinity still in it, instead of failing on the null that was written.
  remember_written(written, *result);
  auto read = read_json<MathResult>(written);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().code, "invalid_data");
}

// The memo holds every record a long page reads again and again (a thousand
// texts, read twice, give the records of their first reading, not a parse
// each), and lets the least recently read go once many more were read.
TEST_F(StoreExpressions, TheMemoKeepsALongPagesRecordsAndLetsTheOldestGo) {
  const auto text_of = [](int n) {
    lumaro::foundation::Document document;
    document.id = "memo-document-" + std::to_string(n);
    document.notebook_id = "memo-notebook";
    return document.to_text();
  };
  constexpr int kPage = 1000;
  // Holding these pointers keeps the first records alive, so no later record can be given the same
  // address. The comparisons of addresses below would prove nothing without that.
  std::vector<std::shared_ptr<const lumaro::foundation::Document>> first;
  for (int n = 0; n < kPage; ++n) {
    auto read = shared_remembered<lumaro::foundation::Document>(text_of(n));
    ASSERT_TRUE(read.has_value());
    first.push_back(*read);
  }
  for (int n = 0; n < kPage; ++n) {
    auto again = shared_remembered<lumaro::foundation::Document>(text_of(n));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->get(), first[n].get()) << n;
  }
  // This reads 19,000 further texts, numbers 1000 to 19999, none of them seen before, which is
  // enough to push out number 0.
  for (int n = kPage; n < 20 * kPage; ++n)
    ASSERT_TRUE(shared_remembered<lumaro::foundation::Document>(text_of(n)).has_value());
  auto oldest = shared_remembered<lumaro::foundation::Document>(text_of(0));
  ASSERT_TRUE(oldest.has_value());
  // A different address with equal contents means the text was parsed anew: letting a record go
  // costs time but does not alter what is read.
  EXPECT_NE(oldest->get(), first[0].get());
  EXPECT_EQ(**oldest, *first[0]);
}

TEST_F(StoreExpressions, UndoAndRedoLeaveADraftThatMovedOnWhereItIs) {
  const std::string notebook = create();
  const json::Value accepted = applied("accept_expression", notebook, {{"expression", "x^2"}});
  const std::string math_id = accepted["changes"]["mathematics"]["revision"]["id"].get<std::string>();
  ok("save_expression_draft", notebook, {{"expression", "x^2 + 5"}, {"intent", "user-edit"}});

  // The draft was edited since the accept: undo takes the mathematics back only.
  const json::Value undone = moved("undo_edit", notebook);
  EXPECT_TRUE(undone["changes"]["mathematics"]["revision"].is_null());
  EXPECT_FALSE(undone["changes"].contains("draft"));
  EXPECT_EQ(draft_text(notebook), "x^2 + 5");
  // The redo frame records that the undo left the draft alone. Redo needs this to know that it
  // must not move the draft either.
  EXPECT_EQ(text("SELECT redo FROM editing_heads WHERE notebook_id=?1", notebook).find("\"movedDraft\":false") !=
                std::string::npos,
            true);
  const json::Value redone = moved("redo_edit", notebook);
  EXPECT_EQ(redone["changes"]["mathematics"]["revision"]["id"], math_id);
  EXPECT_EQ(draft_text(notebook), "x^2 + 5");

  // Undo with nothing to undo, redo with nothing to redo: stored, no change.
  moved("undo_edit", notebook);
  const std::uint64_t at = revision(notebook);
  const json::Value nothing = moved("undo_edit", notebook);
  EXPECT_EQ(nothing["changes"], json::Value::object());
  EXPECT_EQ(revision(notebook), at);
}

TEST_F(StoreExpressions, UndoOfAnAcceptThatMovedTheDraftTakesTheDraftBack) {
  const std::string notebook = create();
  applied("accept_expression", notebook, {{"expression", "x^2 - 1"}});
  EXPECT_EQ(draft_text(notebook), "x^2 - 1");
  const json::Value undone = moved("undo_edit", notebook);
  // Before the accept the draft was empty, so taking it back gives the empty text. Here the draft
  // had not been edited since, unlike in the test above.
  EXPECT_EQ(undone["changes"]["draft"]["text"], "");
  const json::Value redone = moved("redo_edit", notebook);
  EXPECT_EQ(redone["changes"]["draft"]["text"], "x^2 - 1");
  EXPECT_EQ(redone["changes"]["editing"]["undo"]["kind"], "accept");
  // Redo uses up its frame: the accept can be undone again, and nothing is left to redo.
  EXPECT_TRUE(redone["changes"]["editing"]["redo"].is_null());
}

}  // namespace
}  // namespace lumaro::store::testing_support
