// Typed mathematics through the service: when the engine runs (counted by the
// computations started under a permit) and when the result cache spares it,
// how a view opens while both permits are taken, undo and redo of a revision
// whose result is not cached, and the facts and inspections of revisions the
// engine cannot compute.
#include <gtest/gtest.h>

#include "app/base/connection.hpp"
#include "app/service/mathematics.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro::service {
namespace {

using testing::ServiceFixture;

// The helpers share one notebook per test: create() must come first, as it sets notebook_ and
// revision_. After that, change() sends revision_ as the expected revision and keeps the one
// answered, so commands can follow each other without the test counting revisions.
class TypedMath : public ::testing::Test {
 protected:
  AppService& service() { return fixture_.service(); }

  // A refusal is recorded as a test failure but does not stop the test. The caller then gets a
  // null value, which is why change() looks for an object before it reads the revision.
  json::Value ok(const std::string& name, json::Value args) {
    Answer answer = fixture_.run(name, std::move(args));
    EXPECT_TRUE(answer.has_value()) << name << ": " << (answer ? "" : answer.error().code + " " + answer.error().message);
    return answer ? *answer : json::Value();
  }

  std::string create() {
    const json::Value view = ok("create_notebook", {{"commandId", next_id()}, {"title", "Typed"}, {"notation", "en"}});
    notebook_ = view["notebook"]["id"].get<std::string>();
    revision_ = 1;
    return notebook_;
  }

  // The payload is wrapped with a fresh command id and the revision last seen. Commands expected
  // to fail go through fixture_.run instead, because ok() would count the refusal as a failure.
  json::Value change(const std::string& name, json::Value payload) {
    json::Value answer = ok(name, {{"commandId", next_id()},
                                   {"notebookId", notebook_},
                                   {"expectedRevision", revision_},
                                   {"payload", std::move(payload)}});
    // After a refusal revision_ keeps its old value.
    if (answer.is_object()) revision_ = answer["notebook"]["revision"].get<std::uint64_t>();
    return answer;
  }

  json::Value open() { return ok("open_notebook", {{"notebookId", notebook_}}); }

  // Writes to the store directly, past the service's commands, so that a test can drop a cached
  // result or plant a revision that no command would accept. The guard is local, so the store is
  // let go before the next command. A failed assertion here ends only this helper, not the calling
  // test.
  void sql(std::string_view statement, base::Params params = {}) {
    auto guard = service().store();
    ASSERT_TRUE(guard.has_value());
    auto done = (*guard)->connection().execute(statement, params.list());
    ASSERT_TRUE(done.has_value()) << statement;
  }

  // A failed query gives -1, which matches neither the 0 nor the 1 that the tests expect.
  std::int64_t cached_rows(const std::string& math_id) {
    auto guard = service().store();
    EXPECT_TRUE(guard.has_value());
    auto count = (*guard)->connection().query_row("SELECT COUNT(*) FROM math_results WHERE math_id=?1", math_id,
                                                  [](const base::Row& row) { return row.get<std::int64_t>(0); });
    return count ? *count : -1;
  }

  // Gives cmd-1, cmd-2 and so on. The numbers start again in each test, as does the fixture with
  // its service.
  std::string next_id() { return "cmd-" + std::to_string(++ids_); }

  ServiceFixture fixture_;
  std::string notebook_;
  std::uint64_t revision_ = 1;
  int ids_ = 0;
};

TEST_F(TypedMath, ACachedResultOpensWithoutTheEngineAndAMissingOneIsComputedOnce) {
  create();
  const json::Value accepted = change("accept_expression", {{"expression", "x^2 - 4\nx = 3"}});
  const std::string math_id = accepted["changes"]["mathematics"]["revision"]["id"].get<std::string>();
  // The baseline is read after accepting, so work done by the command itself is not charged to the
  // openings below.
  const std::uint64_t after_accept = service().computations_started();

  for (int i = 0; i < 2; ++i) {
    const json::Value view = open();
    EXPECT_TRUE(view["result"].is_object());
    // With x = 3, x^2 - 4 is 9 - 4 = 5. Numerators are carried as strings.
    EXPECT_EQ(view["evaluation"]["value"]["numerator"], "5");
    EXPECT_TRUE(view["computationDiagnostic"].is_null());
  }
  EXPECT_EQ(service().computations_started(), after_accept);

  // Without its cache row the result is computed by the first opening only.
  sql("DELETE FROM math_results WHERE math_id=?1", math_id);
  // This opening finds no row, computes and stores the result. The next one must find that row, so
  // the count rises by one over both openings.
  EXPECT_EQ(open()["evaluation"]["value"]["numerator"], "5");
  EXPECT_EQ(cached_rows(math_id), 1);
  EXPECT_EQ(open()["evaluation"]["value"]["numerator"], "5");
  EXPECT_EQ(service().computations_started(), after_accept + 1);
}

TEST_F(TypedMath, WithBothPermitsTakenTheViewOpensWithTheBusyDiagnostic) {
  create();
  const json::Value accepted = change("accept_expression", {{"expression", "x^2 + c"}});
  const std::string math_id = accepted["changes"]["mathematics"]["revision"]["id"].get<std::string>();
  // With the result still cached the opening would need no permit, and the busy state would not
  // show.
  sql("DELETE FROM math_results WHERE math_id=?1", math_id);

  // Permits are taken until none is given and are kept in the vector, because destroying one gives
  // it back.
  std::vector<Permit> held;
  while (auto permit = service().permits().try_computation()) held.push_back(std::move(*permit));
  ASSERT_EQ(held.size(), 2U);
  const json::Value busy = open();
  // The revision itself is still shown; only what has to be computed is null.
  EXPECT_EQ(busy["mathRevision"]["id"], math_id);
  EXPECT_TRUE(busy["result"].is_null());
  EXPECT_TRUE(busy["evaluation"].is_null());
  EXPECT_EQ(busy["computationDiagnostic"]["code"], "computation_busy");
  EXPECT_EQ(busy["computationDiagnostic"]["message"], "Mathematical review is busy. Your input remains available.");
  // The busy outcome leaves no row behind, so it cannot be mistaken for a result later on.
  EXPECT_EQ(cached_rows(math_id), 0);

  // Destroying the permits frees the engine, and the next opening computes and caches as usual.
  held.clear();
  const json::Value later = open();
  EXPECT_TRUE(later["result"].is_object());
  EXPECT_TRUE(later["computationDiagnostic"].is_null());
  EXPECT_EQ(cached_rows(math_id), 1);
}

TEST_F(TypedMath, UndoRecomputesABroughtBackRevisionOnlyWhenItsResultIsNotCached) {
  create();
  const json::Value accepted = change("accept_expression", {{"expression", "x^2 + c\nx = 2"}});
  const std::string first = accepted["changes"]["mathematics"]["revision"]["id"].get<std::string>();
  // This makes a second revision for undo to leave. Its value at x = 2 would be 4 + 5 = 9, so the
  // 5 expected after the undo can come only from the first revision.
  change("set_parameter", {{"parameter", {{"numerator", "5"}, {"denominator", "1"}}}});

  // Only the first revision loses its row; the second one's result stays cached for the redo
  // below.
  sql("DELETE FROM math_results WHERE math_id=?1", first);
  const std::uint64_t before = service().computations_started();
  const json::Value undone = change("undo_edit", json::Value::object());
  EXPECT_EQ(undone["changes"]["mathematics"]["revision"]["id"], first);
  // No line gives c a value, and the expected 5 is 2^2 + 1: c counts as 1 here.
  EXPECT_EQ(undone["changes"]["mathematics"]["evaluation"]["value"]["numerator"], "5");
  EXPECT_TRUE(undone["changes"]["mathematics"]["computationDiagnostic"].is_null());
  EXPECT_EQ(service().computations_started(), before + 1);
  EXPECT_EQ(cached_rows(first), 1);

  // Redo brings back a cached revision, and undo again finds its result cached.
  change("redo_edit", json::Value::object());
  change("undo_edit", json::Value::object());
  // Two more moves through the history leave the count where the first undo put it.
  EXPECT_EQ(service().computations_started(), before + 1);
}

TEST_F(TypedMath, ARevisionTheEngineRejectsIsInspectedAndRestoredWithItsDiagnostic) {
  create();
  change("accept_expression", {{"expression", "x + 1"}});
  // A revision stored by an earlier engine that this one no longer computes.
  sql("INSERT INTO mathematics VALUES('old',?1,?2,1)",
      {notebook_, R"({"id":"old","expression":"x^","parameter":{"numerator":"1","denominator":"1"},"domain":"real","reason":"accepted"})"});

  const json::Value inspected = ok("inspect_math_revision", {{"notebookId", notebook_}, {"mathRevisionId", "old"}});
  // Inspecting a revision that cannot be computed still succeeds: ok() would fail on a refusal.
  // The failure travels as a diagnostic beside the null result.
  EXPECT_EQ(inspected["computationDiagnostic"]["code"], "invalid_expression");
  EXPECT_TRUE(inspected["result"].is_null());
  EXPECT_TRUE(inspected["evaluation"].is_null());
  // The planted row came without any origin. Inspection reports that as null, while restoring the
  // same revision below answers with an origin of its own kind.
  EXPECT_TRUE(inspected["origin"].is_null());
  EXPECT_EQ(inspected["revision"]["id"], "old");

  // Restoring it succeeds and carries the failure; the notebook opens with it.
  const json::Value restored = change("restore_revision", {{"mathRevisionId", "old"}});
  EXPECT_EQ(restored["changes"]["mathematics"]["revision"]["id"], "old");
  EXPECT_TRUE(restored["changes"]["mathematics"]["result"].is_null());
  EXPECT_EQ(restored["changes"]["mathematics"]["computationDiagnostic"]["code"], "invalid_expression");
  EXPECT_EQ(restored["changes"]["mathematics"]["origin"]["kind"], "legacy-unattributed");
  const json::Value view = open();
  EXPECT_TRUE(view["result"].is_null());
  EXPECT_EQ(view["computationDiagnostic"]["code"], "invalid_expression");

  // The same text under a setting command fails and stores nothing.
  Answer refused = fixture_.run("set_domain", {{"commandId", next_id()},
                                               {"notebookId", notebook_},
                                               {"expectedRevision", revision_},
                                               {"payload", {{"domain", "complex"}}}});
  // Unlike the restore, a setting command has to make a new revision from the expression, so the
  // failure is an error and not a diagnostic within an answer.
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "invalid_expression");
  // The notebook is still at the revision that the restore answered, so the refused command did
  // not advance it.
  EXPECT_EQ(open()["notebook"]["revision"], revision_);
}

TEST_F(TypedMath, FactsOfARevision) {
  create();
  // Asking without a revision is a valid question with the answer "absent", not an error. The
  // whole object is compared, so an extra key would fail too.
  auto absent = fixture_.await(facts_for(service(), notebook_, std::nullopt));
  ASSERT_TRUE(absent.has_value());
  EXPECT_EQ(*absent, json::Value({{"revisionId", nullptr}, {"state", "absent"}}));

  const json::Value accepted = change("accept_expression", {{"expression", "x^2 - 1\nc = 3"}});
  const std::string math_id = accepted["changes"]["mathematics"]["revision"]["id"].get<std::string>();
  auto available = fixture_.await(facts_for(service(), notebook_, math_id));
  ASSERT_TRUE(available.has_value());
  EXPECT_EQ((*available)["state"], "available");
  EXPECT_EQ((*available)["parameter"]["numerator"], "3");
  EXPECT_EQ((*available)["inputProfile"], "polynomial-notebook-v2");
  // c = 3 fills the parameter, but no line gives x a value, so there are facts and no evaluation.
  EXPECT_TRUE((*available)["evaluation"].is_null());
  EXPECT_TRUE((*available)["facts"].is_object());

  sql("INSERT INTO mathematics VALUES('bad',?1,?2,1)",
      {notebook_, R"({"id":"bad","expression":"x^","parameter":{"numerator":"1","denominator":"1"},"domain":"real","reason":"accepted"})"});
  auto unavailable = fixture_.await(facts_for(service(), notebook_, std::string("bad")));
  ASSERT_TRUE(unavailable.has_value());
  EXPECT_EQ((*unavailable)["state"], "unavailable");
  EXPECT_EQ((*unavailable)["diagnostic"]["code"], "invalid_expression");
  // For an unavailable revision these keys are left out altogether, where an available one without
  // a value of x has a null evaluation.
  EXPECT_FALSE(unavailable->contains("facts"));
  EXPECT_FALSE(unavailable->contains("evaluation"));

  auto missing = fixture_.await(facts_for(service(), notebook_, std::string("nowhere")));
  // An id that is not stored is an error, unlike the stored but uncomputable revision above.
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "The original mathematical revision is unavailable.");
}

}  // namespace
}  // namespace lumaro::service
