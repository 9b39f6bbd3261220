// "run_math_operation" and "cancel_math_operation" through the service: the
// routing, a scalar item operated on under a computation permit and written in
// the notebook's notation, a refused run while both permits are held, and a
// long run that the page cancels.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "app/foundation/operations/step_checks.hpp"
#include "app/foundation/versions.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro::service {
namespace {

using testing::ServiceFixture;

std::string text(const Answer& answer) {
  return answer ? json::write(*answer) : "error " + answer.error().code + ": " + answer.error().message;
}

// A notebook written in English whose document holds `line` as its one item.
struct Notebook {
  std::string id;
  json::Value item;  // {"itemId", "versionId"}
};

// Puts one interpreted line straight into the notebook's store, without going through the drafting
// of a document. The create command is run before the store is taken, and no other command is run
// while the guard is held.
Notebook notebook_with(ServiceFixture& fixture, std::string_view line) {
  const Answer created =
      fixture.run("create_notebook", {{"commandId", "create"}, {"title", "Operations"}, {"notation", "en"}});
  EXPECT_TRUE(created) << text(created);
  Notebook notebook;
  notebook.id = created->at("notebook").at("id");
  // The write at the end names this revision as the one it expects, so nothing may change the
  // notebook between the two steps.
  const std::int64_t revision = created->at("notebook").at("revision");

  auto guard = fixture.service().store();
  EXPECT_TRUE(guard);
  const app::Result<foundation::Snapshot> before = (*guard)->foundation_snapshot({{"notebookId", notebook.id}});
  EXPECT_TRUE(before);
  // Dereferenced without a check, so `line` has to be text that can be read. Its symbols go to the
  // context and its meaning to the item, and both use the scope "s1".
  const scalar::Interpretation read = *scalar::interpret(line, "s1");
  foundation::Context context;
  context.id = foundation::id();
  context.notebook_id = notebook.id;
  context.scope_id = "s1";
  context.symbols = read.symbols;
  context.target_symbol_id = "s1:x";
  foundation::Item item;
  item.id = foundation::id();
  item.item_id = foundation::id();
  item.notebook_id = notebook.id;
  item.authored_text = std::string(line);
  item.sources = {json::Value{{"draftVersionId", before->draft.id}, {"kind", "typed"}}};
  item.scope_id = "s1";
  item.meaning = foundation::scalar_meaning(read);
  item.context_version_id = context.id;
  foundation::Prepared prepared;
  foundation::Document document;
  document.id = foundation::id();
  document.notebook_id = notebook.id;
  // The document holds a reference, while the item and its context are handed over separately in
  // `prepared`. The three must agree: the item names the context by its id, and the reference
  // names the item.
  document.items = {item.reference()};
  prepared.document = document;
  prepared.items = {item};
  prepared.contexts = {context};
  notebook.item = json::to_value(item.reference());

  // The list of items in the payload is empty. The line that the tests operate on comes from
  // `prepared`, passed beside the payload.
  const json::Value payload = {{"draftVersionId", before->draft.id}, {"itemIds", json::Value::array()}};
  const app::Result<json::Value> applied = (*guard)->apply_foundation(
      "reorder_math_items",
      json::Value{{"commandId", "document"},
                  {"notebookId", notebook.id},
                  {"expectedRevision", revision},
                  {"payload", payload}},
      std::move(prepared));
  EXPECT_TRUE(applied) << text(applied);
  return notebook;
}

// The request id is what a later cancel names, together with the notebook. Runs that do not care
// about it share "r1".
json::Value operation(const Notebook& notebook, std::string_view id, json::Value arguments = json::Value::object(),
                      std::string_view request = "r1") {
  return json::Value{{"arguments", std::move(arguments)},
                     {"item", notebook.item},
                     {"notebookId", notebook.id},
                     {"operation", {{"id", id}, {"version", 1}}},
                     {"requestId", request}};
}

TEST(MathOperationService, RunsAScalarOperationInTheNotebooksNotation) {
  ServiceFixture fixture;
  const Notebook notebook = notebook_with(fixture, "x^2 - x/2 = 0");
  // The count is read before the run, since only its growth by one is meaningful here.
  const std::uint64_t before = fixture.service().computations_started();
  const Answer solved = fixture.run("run_math_operation", operation(notebook, "complete_square"));
  ASSERT_TRUE(solved) << text(solved);
  EXPECT_EQ(solved->at("outcome"), "established");
  EXPECT_EQ(fixture.service().computations_started(), before + 1);
  // The English row writes fractions and decimals its own way; nothing of
  // the content notation's decimal comma is left.
  EXPECT_EQ(json::write(*solved).find("{,}"), std::string::npos) << text(solved);

  const Answer checked =
      fixture.run("run_math_operation", operation(notebook, "check_identity", {{"conclusion", "x = 0"}}));
  ASSERT_TRUE(checked) << text(checked);
  EXPECT_EQ(checked->at("outcome"), "refuted");
  // The roots of x^2 - x/2 = 0 are 0 and 1/2. "x = 0" misses the second, so the witness is 1/2 and
  // its numerator is 1.
  EXPECT_EQ(checked->at("witness").at("value").at("numerator"), "1");

  // The run's flag is gone once it has answered.
  const Answer late = fixture.run("cancel_math_operation", {{"notebookId", notebook.id}, {"requestId", "r1"}});
  ASSERT_TRUE(late) << text(late);
  EXPECT_EQ(json::write(*late), R"({"canceled":false,"requestId":"r1"})");
}

TEST(MathOperationService, RefusedAtOnceWhileBothPermitsAreHeld) {
  ServiceFixture fixture;
  const Notebook notebook = notebook_with(fixture, "x = 1");
  // The permits are moved into the vector to keep them from being released at the end of each
  // turn. It is declared after the fixture, so they are given back before the service is
  // destroyed.
  std::vector<Permit> held;
  while (auto permit = fixture.service().permits().try_computation()) held.push_back(std::move(*permit));
  const Answer busy = fixture.run("run_math_operation", operation(notebook, "solve"));
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().code, "computation_busy");
  EXPECT_EQ(busy.error().message, "Mathematical review is busy. Your input remains available.");
}

TEST(MathOperationService, CancellingALongOperationEndsIt) {
  // A step check that runs until its run is cancelled, charging nothing but
  // the checkpoint of its work counter.
  std::atomic<bool> started{false};
  foundation::operations::step_checks::Checks checks;
  // Stands in for the real check so that the length of the run is in the test's hands. It captures
  // `started` by reference, which is why that flag is declared before the fixture and outlives it.
  checks.find_slip = [&started](const foundation::Item&, const foundation::Context&, const scalar::ScalarResult&,
                                const json::Value&, json::Value&, const notation::Notation&,
                                scalar::Budget& work) -> app::Status {
    started = true;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up) {
      // A charge of zero uses up no work but still looks at the cancel flag, so the loop can turn
      // for as long as it likes without reaching a work limit.
      core::Result<void> charged = work.charge(0);
      if (!charged) return std::unexpected(model::math_error(std::move(charged.error())));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // If the cancel does not arrive within 30 seconds, the run ends with a code of its own. The
    // test then fails on the code and does not hang.
    return std::unexpected(model::AppError("test_timeout", "The run was never cancelled."));
  };
  const foundation::operations::step_checks::Override override_checks(std::move(checks));

  ServiceFixture fixture;
  const Notebook notebook = notebook_with(fixture, "x^2 = 4");
  // The promise is shared because it cannot be copied, while the callback may be. Sharing also
  // keeps it alive for a late answer if an assertion leaves the test early.
  auto answered = std::make_shared<std::promise<Answer>>();
  std::future<Answer> answer = answered->get_future();
  fixture.service().start("run_math_operation", operation(notebook, "find_slip", {{"conclusion", "x = 2"}}, "long"),
                          [answered](Answer a) { answered->set_value(std::move(a)); });
  const auto wait_until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Waiting one millisecond for the answer also serves as the pause between looks at `started`.
  // The loop ends as well if the operation answers early or 30 seconds pass, and the assertion
  // below tells these cases apart.
  while (!started && answer.wait_for(std::chrono::milliseconds(1)) == std::future_status::timeout &&
         std::chrono::steady_clock::now() < wait_until) {
  }
  ASSERT_TRUE(started) << "the operation did not reach its step check";
  // The run must still be going after 50 milliseconds; cancelling a finished one would prove
  // nothing.
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);

  // Another run's id and another notebook's raise nothing.
  const Answer other = fixture.run("cancel_math_operation", {{"notebookId", notebook.id}, {"requestId", "r1"}});
  ASSERT_TRUE(other) << text(other);
  EXPECT_EQ(other->at("canceled"), false);
  // The request id is right here and the notebook is not, the reverse of the call before. Both
  // parts have to match for a run to be cancelled.
  const Answer elsewhere = fixture.run("cancel_math_operation", {{"notebookId", "n2"}, {"requestId", "long"}});
  ASSERT_TRUE(elsewhere) << text(elsewhere);
  EXPECT_EQ(elsewhere->at("canceled"), false);

  const auto asked = std::chrono::steady_clock::now();
  const Answer canceled = fixture.run("cancel_math_operation", {{"notebookId", notebook.id}, {"requestId", "long"}});
  ASSERT_TRUE(canceled) << text(canceled);
  EXPECT_EQ(json::write(*canceled), R"({"canceled":true,"requestId":"long"})");
  // Readiness is asserted before `get()`, which would otherwise block. The 5 seconds allowed below
  // are well short of the check's own 30, so an end within them comes from the cancel.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
  const Answer ended = answer.get();
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().code, "canceled");
  EXPECT_EQ(ended.error().message, "The calculation was canceled.");

  // The permit is free again: the next run goes through.
  const Answer next = fixture.run("run_math_operation", operation(notebook, "solve"));
  ASSERT_TRUE(next) << text(next);
}

}  // namespace
}  // namespace lumaro::service
