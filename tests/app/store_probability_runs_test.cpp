// Saved probability runs in the store: admission with its checks in order,
// continuations, the trial task's finish, reading, paging, and a saved run
// replayed through the engine from the store's public readers (as the data
// investigations do).
#include <gtest/gtest.h>

#include <string>

#include "app/base/connection.hpp"
#include "app/foundation/edit/prepare.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/foundation/versions.hpp"
#include "app/store/document/topics/probability.hpp"
#include "app/store/store.hpp"
#include "core/probability/trials.hpp"
#include "tests/app/store_commands_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::store {
namespace store_probability_runs_test {
namespace {

using testing_support::envelope;
using testing_support::parse;

// Runs one small coin model through the store's saved-run path. The fixture accepts the model once
// and keeps the resulting item; the tests then build requests against that item as plain JSON, so
// one member can be spoilt at a time, and pass them to the admission. Trials are computed by the
// engine outside the store, and the store receives the finished result. The helpers share the open
// store, the notebook's identifier and the item, so they work only after the set-up has succeeded.
constexpr const char* kSpec =
    R"({"kind":"probabilityInvestigation","name":"Coin","experiment":"","parameters":[],"space":{"kind":"atoms","outcomes":[{"id":"h","label":"Heads"},{"id":"t","label":"Tails"}]},"law":{"kind":"uniform"},"events":[{"id":"H","name":"Heads","expression":{"kind":"outcomes","keys":[{"id":"h","kind":"atom"}]}}],"variables":[]})";

class ProbabilityRuns : public ::testing::Test {
 protected:
  // Follows the path of a learner's command: the snapshot is taken, prepared into a change, and
  // the change applied. The first snapshot is moved into the preparation and is spent, so the item
  // is read from a second one taken after the apply.
  void SetUp() override {
    auto opened = Store::open_in(dir_.path());
    ASSERT_TRUE(opened.has_value());
    store_.emplace(std::move(*opened));
    auto created = store_->apply_full("create_notebook", parse(R"({"commandId":"create","title":"T"})"));
    ASSERT_TRUE(created.has_value());
    notebook_ = (*created)["notebook"]["id"].get<std::string>();
    json::Value args = envelope("accept", notebook_, 1,
                                json::Value{{"baseDocumentId", nullptr}, {"specification", parse(kSpec)},
                                            {"bindings", json::Value::array()}, {"mappingConfirmed", true}});
    auto snapshot = store_->edit_snapshot(args, false);
    ASSERT_TRUE(snapshot) << snapshot.error().message;
    auto prepared = lumaro::foundation::prepare("accept_probability", args, std::move(*snapshot));
    ASSERT_TRUE(prepared) << prepared.error().message;
    ASSERT_TRUE(store_->apply_foundation("accept_probability", args, std::move(*prepared)));
    auto after = store_->edit_snapshot(json::Value{{"notebookId", notebook_}}, false);
    ASSERT_TRUE(after);
    // The notebook was created just above and holds nothing but what was accepted here, so the
    // last item is the coin model. The call needs a list that is not empty.
    item_ = after->items.back();
  }

  // Asks for 50 trials from the start index, so recipe(50) begins exactly where a run of recipe()
  // ends: 0 + 50 = 50. The measurement "H" names the event in the specification above and must
  // change with it.
  json::Value recipe(int start = 0, std::string_view seed = "0123456789abcdef0123456789abcdef") const {
    return json::Value{{"seed", std::string(seed)}, {"startIndex", start}, {"requestedCount", 50},
                       {"measurements", parse(R"([{"id":"H","kind":"event"}])")}};
  }
  // The item must carry a context, since its version identifier is dereferenced unchecked. The
  // recipe is taken by value, so a caller can use its own copy again for the finish.
  json::Value payload(std::string_view id, json::Value recipe) const {
    return json::Value{{"requestId", std::string(id)}, {"item", json::to_value(item_.reference())},
                       {"contextId", *item_.context_version_id}, {"recipe", std::move(recipe)}};
  }
  // This is a real admission and not a dry run: an answer of "ok" means the run has been written
  // and its identifier is used up.
  std::string refusal(const json::Value& given) {
    auto admitted = probability::admit(store_->connection(), notebook_, given);
    return admitted ? std::string("ok") : admitted.error().code + ": " + admitted.error().message;
  }
  // Draws the run's trials as the trial task does and finishes it.
  json::Value finish(const std::string& id, const json::Value& recipe) {
    // The engine is given the recipe of the caller, not the one stored with the run, so a test
    // must pass the same recipe it admitted. Results are dereferenced without a check, which
    // limits this helper to runs expected to succeed.
    auto snapshot = store_->edit_snapshot(json::Value{{"notebookId", notebook_}}, false);
    const auto spec = *lumaro::foundation::probability::specification(item_);
    algebra::Budget budget = algebra::Budget::default_();
    const json::Value values =
        *lumaro::foundation::probability::values(*snapshot, **lumaro::foundation::probability::context(*snapshot, item_), budget);
    const json::Value result = *::lumaro::probability::trials::run(spec, values, recipe, budget);
    return *store_->finish_probability_run(notebook_, id, result);
  }

  testing::TempDir dir_;
  std::optional<Store> store_;
  std::string notebook_;
  lumaro::foundation::Item item_;
};

TEST_F(ProbabilityRuns, AdmissionChecksInOrderAndWritesBothRows) {
  // Each payload up to the long recipe is valid but for one spoilt member, so the message tells
  // which check refused it.
  json::Value bad_id = payload("r 1", recipe());
  EXPECT_EQ(refusal(bad_id), "invalid_request: The record identifier is invalid.");
  json::Value no_item = payload("r1", recipe());
  no_item["item"] = 3;
  EXPECT_EQ(refusal(no_item), "invalid_data: The notebook command or stored record is invalid.");
  json::Value foreign = payload("r1", recipe());
  foreign["item"]["versionId"] = "elsewhere";
  EXPECT_EQ(refusal(foreign), "not_found: This record does not belong to the notebook.");
  json::Value other_context = payload("r1", recipe());
  other_context["contextId"] = "c0";
  EXPECT_EQ(refusal(other_context), "invalid_request: Capture the Probability item and its own context.");
  // The prefix "invalid_probability:" is 20 characters long; the rest of the message is left open.
  EXPECT_EQ(refusal(payload("r1", recipe(0, "zz"))).substr(0, 20), "invalid_probability:");
  // The note of 33,000 characters alone exceeds 32 KiB, which is 32,768 bytes. The recipe is
  // otherwise valid, so its size is what refuses it.
  json::Value long_recipe = recipe();
  long_recipe["note"] = std::string(33'000, 'x');
  EXPECT_EQ(refusal(payload("r1", long_recipe)), "invalid_request: Keep a trial recipe within 32 KiB.");
  // No refusal above may leave a row behind. The outer result holds an optional, and it is the
  // optional that must be empty.
  EXPECT_FALSE(probability::find_run(store_->connection(), notebook_, "r1")->has_value());

  EXPECT_EQ(refusal(payload("r1", recipe())), "ok");
  const json::Value run = *probability::load_run(store_->connection(), notebook_, "r1");
  EXPECT_EQ(run["status"], "pending");
  EXPECT_TRUE(run["continueRunId"].is_null());
  EXPECT_EQ(run["sampler"], "finite-probability-sampler-v1");
  // The admission also writes a row to the requests table under the run's identifier, and both
  // start as pending.
  EXPECT_EQ(*store_->connection().query_row("SELECT status FROM requests WHERE id='r1'", {},
                                            [](const base::Row& row) { return row.get<std::string>(0); }),
            "pending");
  // One run per request.
  EXPECT_NE(refusal(payload("r1", recipe())), "ok");
}

TEST_F(ProbabilityRuns, ContinuationsFinishesAndReplays) {
  ASSERT_EQ(refusal(payload("r1", recipe())), "ok");
  // Starts at 50 with the same seed and measurements as r1. The same payload is admitted further
  // down once r1 is finished, which shows that the missing result was the one obstacle.
  json::Value continued = payload("r2", recipe(50));
  continued["continueRunId"] = "r1";
  // The first run has no result yet: nothing to continue.
  EXPECT_EQ(refusal(continued), "invalid_request: Continue the previous captured model, measurements, seed and end index.");

  const json::Value finished = finish("r1", recipe());
  EXPECT_EQ(finished["status"], "complete");
  EXPECT_EQ(finished["result"]["endIndex"], 50);
  EXPECT_EQ(*store_->connection().query_row("SELECT status FROM requests WHERE id='r1'", {},
                                            [](const base::Row& row) { return row.get<std::string>(0); }),
            "complete");
  // A finished run is never finished again.
  EXPECT_EQ(json::write(*store_->finish_probability_run(notebook_, "r1", json::Value{{"status", "canceled"}})),
            json::write(finished));

  // Only the seed differs from the continuation that is accepted next. The refusal must not use up
  // "r2", or that admission would fail.
  json::Value reseeded = payload("r2", recipe(50, "ffffffffffffffffffffffffffffffff"));
  reseeded["continueRunId"] = "r1";
  EXPECT_EQ(refusal(reseeded), "invalid_request: Continue the previous captured model, measurements, seed and end index.");
  EXPECT_EQ(refusal(continued), "ok");

  // The saved run replays through the engine from the store's public reader.
  const json::Value saved = *probability::load_run(store_->connection(), notebook_, "r1");
  // The specification and values are derived anew from the notebook, while the recipe and result
  // come from the saved run. The replay thus fails if what was saved no longer agrees with the
  // model.
  auto snapshot = store_->edit_snapshot(json::Value{{"notebookId", notebook_}}, false);
  const auto spec = *lumaro::foundation::probability::specification(item_);
  algebra::Budget budget = algebra::Budget::default_();
  const json::Value values =
      *lumaro::foundation::probability::values(*snapshot, **lumaro::foundation::probability::context(*snapshot, item_), budget);
  auto replayed = ::lumaro::probability::trials::reconstruct(spec, values, saved["recipe"], saved["result"], budget);
  EXPECT_TRUE(replayed) << (replayed ? "" : replayed.error().message);
}

TEST_F(ProbabilityRuns, ListingPagesNewestFirst) {
  // 21 runs are one more than a page of 20 holds, so the second page has a single row, r0, and no
  // next offset.
  for (int i = 0; i < 21; ++i) ASSERT_EQ(refusal(payload("r" + std::to_string(i), recipe())), "ok");
  const json::Value first = *store_->probability_runs(json::Value{{"notebookId", notebook_}});
  EXPECT_EQ(first["runs"].size(), 20u);
  EXPECT_EQ(first["runs"][0]["id"], "r20");
  EXPECT_EQ(first["nextOffset"], 20);
  const json::Value second = *store_->probability_runs(json::Value{{"notebookId", notebook_}, {"offset", 20}});
  EXPECT_EQ(second["runs"].size(), 1u);
  EXPECT_TRUE(second["nextOffset"].is_null());
  EXPECT_EQ((*store_->probability_runs(json::Value{{"notebookId", notebook_}, {"offset", -4}}))["runs"].size(), 20u);
  // The offset is 2^63, one above the largest signed 64-bit integer. It is refused, whereas the
  // negative offset above still gives a full page of 20.
  EXPECT_EQ(store_->probability_runs(json::Value{{"notebookId", notebook_}, {"offset", 9'223'372'036'854'775'808ULL}})
                .error()
                .message,
            "Choose a valid history page.");
  EXPECT_EQ(store_->probability_runs(json::Value{{"notebookId", "nobody"}}).error().code, "not_found");
  // The internal listing does not page: it returns the 21 runs at once.
  EXPECT_EQ(probability::list_runs(store_->connection(), notebook_)->size(), 21u);
  EXPECT_EQ(store_->probability_run(json::Value{{"notebookId", notebook_}}).error().message, "Missing runId.");
}

}  // namespace
}  // namespace store_probability_runs_test
}  // namespace lumaro::store
