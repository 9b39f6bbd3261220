// The page extraction queue in the store: admission and its refusals, handing
// out and finishing attempts in every order a cancellation can come in, the
// reuse of earlier readings, the attempt listings and the export's page
// members.
#include <gtest/gtest.h>

#include "app/store/pages/page_export.hpp"
#include "app/store/pages/page_jobs.hpp"
#include "tests/app/page_extraction_fixture.hpp"

namespace lumaro::store {
namespace {

using providers::pages::PageRecognition;
using testing_support::add_page;
using testing_support::envelope;
using testing_support::expect_failure;

template <class Done>
void expect_status(const Done& done, std::string_view message) {
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().code, "invalid_request");
  EXPECT_EQ(done.error().message, message);
}

PageRecognition reading_of(std::string text) {
  PageRecognition reading;
  reading.text = std::move(text);
  reading.lines = json::Value::array({json::Value::object()});
  reading.confidence = 0.75;
  reading.provider_request_id = "req-1";
  reading.duration_ms = 120;
  return reading;
}

class PageJobs : public testing_support::StoreFixture {
 protected:
  std::string notebook_;
  std::vector<std::string> pages_;

  void SetUp() override {
    StoreFixture::SetUp();
    notebook_ = create("Pages");
  }
  void add_pages(int count, std::uint32_t first_seed = 1) {
    for (int i = 0; i < count; ++i) pages_.push_back(add_page(store(), notebook_, first_seed + i));
  }

  json::Value ids(std::initializer_list<std::size_t> which) {
    json::Value out = json::Value::array();
    for (std::size_t i : which) out.push_back(pages_[i]);
    return out;
  }
  json::Value extraction(json::Value versions, bool force = false, std::optional<std::string> notebook = {}) {
    const std::string id = notebook ? *notebook : notebook_;
    json::Value payload = json::Value::object();
    payload["pageVersionIds"] = std::move(versions);
    if (force) payload["force"] = true;
    return envelope(fresh_id(), id, revision(id), payload);
  }
  app::Result<json::Value> admit(json::Value versions, bool available = true, bool force = false) {
    return store().admit_page_extraction(extraction(std::move(versions), force), available);
  }
  std::string admitted(json::Value versions, bool force = false) {
    auto answer = admit(std::move(versions), true, force);
    EXPECT_TRUE(answer.has_value()) << (answer ? "" : answer.error().code + " " + answer.error().message);
    return answer ? (*answer)["jobId"].get<std::string>() : std::string();
  }

  NextPageAttempt next(const std::string& job) {
    auto handed = store().next_page_attempt(job);
    EXPECT_TRUE(handed.has_value() && handed->has_value());
    return handed && *handed ? std::move(**handed) : NextPageAttempt{};
  }
  void finish(const NextPageAttempt& attempt, PageOutcome outcome) {
    auto done = store().finish_page_attempt(attempt.data["id"].get<std::string>(), outcome);
    ASSERT_TRUE(done.has_value()) << done.error().message;
  }
  // Reads every page of the job with the given texts, to its end.
  void run_job(const std::string& job, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) finish(next(job), reading_of(text));
    auto last = store().next_page_attempt(job);
    ASSERT_TRUE(last.has_value());
    EXPECT_FALSE(last->has_value());
  }

  std::string job_status(const std::string& job) {
    return text("SELECT status FROM page_extraction_jobs WHERE id=?1", job);
  }
  std::string job_data_status(const std::string& job) {
    return text("SELECT json_extract(data,'$.status') FROM page_extraction_jobs WHERE id=?1", job);
  }
  std::vector<std::string> attempt_statuses(const std::string& job) {
    std::vector<std::string> out;
    auto statement = db().prepare("SELECT status,json_extract(data,'$.status') FROM page_extraction_attempts WHERE job_id=?1 ORDER BY ordinal,rowid");
    auto rows = base::collect(*statement->query_map(job, [](const base::Row& row) -> base::Result<std::string> {
      const std::string column = LUMARO_TRY(row.get<std::string>(0));
      const std::string data = LUMARO_TRY(row.get<std::string>(1));
      return column == data ? column : column + "!=" + data;
    }));
    return rows ? *rows : out;
  }
  std::optional<std::string> reading_text(const std::string& version) {
    auto found = db().query_row(
        "SELECT json_extract(r.data,'$.text') FROM page_reading_versions r JOIN page_reading_heads h ON "
        "h.reading_id=r.id WHERE h.page_version_id=?1",
        version, [](const base::Row& row) { return row.get<std::string>(0); });
    return found ? std::optional<std::string>(*found) : std::nullopt;
  }
  std::int64_t count(std::string_view table) {
    return integer("SELECT COUNT(*) FROM " + std::string(table));
  }
};

TEST_F(PageJobs, TwoPagesAreReadInTheirOrderAndTheJobCompletes) {
  add_pages(2);
  const std::uint64_t before = revision(notebook_);
  auto answer = admit(ids({1, 0}));
  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  EXPECT_EQ((*answer)["requestCount"], 2);
  const json::Value& admission = (*answer)["admission"];
  EXPECT_EQ(admission["kind"], "notebookMutation");
  EXPECT_EQ(admission["version"], 1);
  EXPECT_EQ(admission["baseRevision"], before);
  EXPECT_EQ(admission["notebook"]["revision"], before + 1);
  EXPECT_EQ(admission["changes"]["pages"]["entries"].size(), 2U);
  const std::string job = (*answer)["jobId"].get<std::string>();

  // Handing out does not move the revision; each finish does.
  NextPageAttempt first = next(job);
  EXPECT_EQ(revision(notebook_), before + 1);
  EXPECT_EQ(first.data["pageVersionId"], pages_[1]);
  EXPECT_EQ(first.data["status"], "pending");
  EXPECT_TRUE(first.data["startedAt"].is_string());
  EXPECT_EQ(first.data["adapterProfile"], "mathpix-page-v1");
  EXPECT_EQ(first.data["metadata"], json::parse(R"({"improveMathpix":false})").value());
  EXPECT_FALSE(first.bytes.empty());
  EXPECT_FALSE(first.cached);
  EXPECT_EQ(first.bytes.size(), static_cast<std::size_t>(integer(
      "SELECT length(bytes) FROM image_assets WHERE id=?1", first.data["assetId"].get<std::string>())));
  finish(first, reading_of("x + 1 = 2"));
  EXPECT_EQ(revision(notebook_), before + 2);
  finish(next(job), reading_of("   \n"));
  auto last = store().next_page_attempt(job);
  ASSERT_TRUE(last.has_value());
  EXPECT_FALSE(last->has_value());
  EXPECT_EQ(job_status(job), "complete");
  EXPECT_EQ(job_data_status(job), "complete");
  EXPECT_EQ(attempt_statuses(job), (std::vector<std::string>{"complete", "empty"}));
  EXPECT_EQ(reading_text(pages_[1]), "x + 1 = 2");
  // An empty reading still becomes the page's reading.
  EXPECT_EQ(reading_text(pages_[0]), "   \n");

  // The whole record after the finish.
  const json::Value stored = *pages::jobs::attempt(db(), notebook_, first.data["id"].get<std::string>());
  EXPECT_EQ(stored["text"], "x + 1 = 2");
  EXPECT_EQ(stored["confidence"], 0.75);
  EXPECT_EQ(stored["providerRequestId"], "req-1");
  EXPECT_EQ(stored["durationMs"], 120);
  EXPECT_TRUE(stored["finishedAt"].is_string());
  EXPECT_TRUE(stored["baseReadingId"].is_null());
  EXPECT_TRUE(stored["cachedFrom"].is_null());
}

TEST_F(PageJobs, AdmissionRefusalsLeaveNothingBehind) {
  add_pages(21);
  const std::uint64_t before = revision(notebook_);
  json::Value twenty_one = json::Value::array();
  for (const std::string& page : pages_) twenty_one.push_back(page);
  json::Value twenty = twenty_one;
  twenty.erase(twenty.size() - 1);
  const std::string choose = "Choose one to twenty different pages to extract.";
  struct Case {
    std::string name;
    json::Value versions;
    bool available;
    std::string code, message;
  };
  const std::vector<Case> cases = {
      {"none", json::Value::array(), true, "invalid_request", choose},
      {"twenty-one", twenty_one, true, "invalid_request", choose},
      {"repeated", ids({0, 0}), true, "invalid_request", choose},
      {"not text", json::Value::array({1}), true, "invalid_data", "The notebook command or stored record is invalid."},
      {"not a list", json::Value("p"), true, "invalid_data", "The notebook command or stored record is invalid."},
      {"unknown page", json::Value::array({"nowhere"}), true, "stale_pages", "Choose pages currently in this notebook."},
      {"no reader", ids({0}), false, "image_recognition_unavailable",
       "Configure the Mathpix application ID and key to extract these pages. You can review originals and enter "
       "readings offline."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_failure(admit(c.versions, c.available), c.code, c.message);
  }
  json::Value stale = extraction(ids({0}));
  stale["expectedRevision"] = before - 1;
  expect_failure(store().admit_page_extraction(stale, true), "revision_conflict",
                 "The notebook changed before extraction was admitted.");
  stale["expectedRevision"] = -1;
  expect_failure(store().admit_page_extraction(stale, true), "revision_conflict",
                 "The notebook changed before extraction was admitted.");
  json::Value bad_id = extraction(ids({0}));
  bad_id["commandId"] = "has space";
  expect_failure(store().admit_page_extraction(bad_id, true), "invalid_request", "The record identifier is invalid.");

  EXPECT_EQ(count("page_extraction_jobs"), 0);
  EXPECT_EQ(count("page_extraction_attempts"), 0);
  EXPECT_EQ(revision(notebook_), before);
  EXPECT_EQ(integer("SELECT COUNT(*) FROM commands WHERE payload_hash IS NOT NULL AND id LIKE 'cmd-%' AND "
                    "result LIKE '%jobId%'"),
            0);

  // The edges that pass: one page, and twenty.
  const std::string one = admitted(ids({0}));
  ASSERT_TRUE(store().cancel_page_job(notebook_, one, "canceled").has_value());
  auto all = admit(twenty);
  ASSERT_TRUE(all.has_value()) << all.error().message;
  EXPECT_EQ((*all)["requestCount"], 20);
  EXPECT_EQ(attempt_statuses((*all)["jobId"].get<std::string>()).size(), 20U);
}

TEST_F(PageJobs, OneActiveJobInTheWholeStoreAndReplayByCommandId) {
  add_pages(2);
  const std::string other = create("Other");
  const std::string other_page = add_page(store(), other, 50);
  json::Value args = extraction(ids({0}));
  auto first = store().admit_page_extraction(args, true);
  ASSERT_TRUE(first.has_value());
  const std::string job = (*first)["jobId"].get<std::string>();

  // Sent again while running: the same answer, nothing new.
  auto again = store().admit_page_extraction(args, false);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(json::equal(*again, *first)) << json::write(*again) << "\n" << json::write(*first);
  EXPECT_EQ(count("page_extraction_jobs"), 1);
  json::Value changed = args;
  changed["payload"]["force"] = true;
  expect_failure(store().admit_page_extraction(changed, true), "command_conflict",
                 "This command identity has already been used for different content.");

  // Another notebook is refused before its own revision is looked at.
  json::Value elsewhere = extraction(json::Value::array({other_page}), false, other);
  elsewhere["expectedRevision"] = 999;
  expect_failure(store().admit_page_extraction(elsewhere, true), "image_job_pending",
                 "A page extraction is already active. Wait or stop that job before starting another.");
  // A save-failed job blocks as well.
  ASSERT_TRUE(pages::jobs::set_job_status(db(), job, "save-failed").has_value());
  expect_failure(admit(ids({1})), "image_job_pending",
                 "A page extraction is already active. Wait or stop that job before starting another.");
  const json::Value activity = *pages::jobs::global_activity(db());
  EXPECT_EQ(activity["status"], "save-failed");
  EXPECT_EQ(activity["title"], "Pages");
  EXPECT_EQ(activity["attempts"].size(), 1U);
  EXPECT_EQ(activity["attempts"][0]["status"], "queued");
  ASSERT_TRUE(store().cancel_page_job(notebook_, job, "canceled").has_value());
  EXPECT_TRUE(pages::jobs::global_activity(db())->is_null());
  expect_failure(store().admit_page_extraction(elsewhere, true), "revision_conflict",
                 "The notebook changed before extraction was admitted.");
  elsewhere["expectedRevision"] = revision(other);
  EXPECT_TRUE(store().admit_page_extraction(elsewhere, true).has_value());
}

TEST_F(PageJobs, EarlierReadingsAreReusedUnlessForced) {
  add_pages(2);
  const std::string job = admitted(ids({0, 1}));
  run_job(job, {"first page", ""});

  // Every page was read before: no request is needed, even without a reader.
  auto reused = admit(ids({0, 1}), false);
  ASSERT_TRUE(reused.has_value()) << reused.error().message;
  EXPECT_EQ((*reused)["requestCount"], 0);
  const std::string again = (*reused)["jobId"].get<std::string>();
  NextPageAttempt attempt = next(again);
  ASSERT_TRUE(attempt.cached.has_value());
  EXPECT_TRUE(attempt.bytes.empty());
  EXPECT_TRUE(attempt.data["cachedFrom"].is_string());
  EXPECT_EQ(attempt.cached->text, "first page");
  EXPECT_EQ(attempt.cached->duration_ms, 0U);
  EXPECT_EQ(attempt.cached->provider_request_id, "req-1");
  EXPECT_EQ(attempt.cached->confidence, 0.75);
  finish(attempt, *attempt.cached);
  NextPageAttempt empty = next(again);
  ASSERT_TRUE(empty.cached.has_value());  // an empty reading is reused like a complete one
  finish(empty, *empty.cached);
  ASSERT_FALSE(store().next_page_attempt(again)->has_value());
  EXPECT_EQ(job_status(again), "complete");
  // The page still showed that reading, so nothing new was written for it.
  EXPECT_EQ(reading_text(pages_[0]), "first page");

  // Forced: every page is read again.
  auto forced = admit(ids({0, 1}), true, true);
  ASSERT_TRUE(forced.has_value());
  EXPECT_EQ((*forced)["requestCount"], 2);
  NextPageAttempt fresh = next((*forced)["jobId"].get<std::string>());
  EXPECT_TRUE(fresh.data["cachedFrom"].is_null());
  EXPECT_FALSE(fresh.cached.has_value());
  EXPECT_FALSE(fresh.bytes.empty());
  EXPECT_TRUE(fresh.data["baseReadingId"].is_string());
}

TEST_F(PageJobs, ALateReadingNeverOverwritesTheLearnersReading) {
  add_pages(3);
  const std::string job = admitted(ids({0, 1, 2}));
  // Page 0: the learner saves a reading of their own while the request runs.
  NextPageAttempt first = next(job);
  json::Value payload = json::Value::object();
  payload["pageVersionId"] = pages_[0];
  payload["baseReadingId"] = nullptr;
  payload["text"] = "my own reading";
  ok("save_page_reading", notebook_, payload);
  finish(first, reading_of("the service's reading"));
  EXPECT_EQ(reading_text(pages_[0]), "my own reading");
  // Page 1: removed from the collection meanwhile.
  NextPageAttempt second = next(job);
  json::Value removal = json::Value::object();
  removal["pageId"] = text("SELECT page_id FROM page_versions WHERE id=?1", pages_[1]);
  removal["basePageVersionId"] = pages_[1];
  ok("remove_page", notebook_, removal);
  finish(second, reading_of("gone"));
  EXPECT_FALSE(reading_text(pages_[1]).has_value());
  finish(next(job), reading_of("third"));
  EXPECT_EQ(attempt_statuses(job), (std::vector<std::string>{"complete", "complete", "complete"}));
  EXPECT_EQ(reading_text(pages_[2]), "third");
}

TEST_F(PageJobs, FailureCodesEndTheAttemptOrTheWholeJob) {
  add_pages(3);
  struct Case {
    std::string code;
    std::string job;
    std::vector<std::string> attempts;  // after the first page failed
  };
  const std::vector<Case> cases = {
      {"timeout", "interrupted", {"interrupted", "canceled", "canceled"}},
      {"network_error", "interrupted", {"interrupted", "canceled", "canceled"}},
      {"transport_unavailable", "interrupted", {"interrupted", "canceled", "canceled"}},
      {"canceled", "canceled", {"canceled", "canceled", "canceled"}},
      {"provider_access", "failed", {"failed", "canceled", "canceled"}},
      {"provider_authentication", "failed", {"failed", "canceled", "canceled"}},
      {"page_unreadable", "pending", {"failed", "queued", "queued"}},
      {"image_request_limit", "pending", {"failed", "queued", "queued"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string job = admitted(ids({0, 1, 2}), true);
    NextPageAttempt attempt = next(job);
    finish(attempt, model::AppError(c.code, "It failed."));
    EXPECT_EQ(job_status(job), c.job);
    EXPECT_EQ(job_data_status(job), c.job);
    EXPECT_EQ(attempt_statuses(job), c.attempts);
    const json::Value stored = *pages::jobs::attempt(db(), notebook_, attempt.data["id"].get<std::string>());
    EXPECT_EQ(stored["error"]["code"], c.code);
    EXPECT_EQ(stored["error"]["message"], "It failed.");
    if (c.job == "pending") {
      // The job goes on with its next page, and ends failed.
      run_job(job, {"two", "three"});
      EXPECT_EQ(job_status(job), "failed");
    }
  }
}

TEST_F(PageJobs, CancellingInEveryState) {
  add_pages(3);
  const std::string job = admitted(ids({0, 1, 2}));
  NextPageAttempt running = next(job);
  const std::uint64_t before = revision(notebook_);
  expect_status(store().cancel_page_job(notebook_, "no-such-job", "canceled"), "The extraction job is unavailable.");
  const std::string other = create("Other");
  expect_status(store().cancel_page_job(other, job, "canceled"), "The job does not belong to this notebook.");
  ASSERT_TRUE(store().cancel_page_job(notebook_, job, "canceled").has_value());
  EXPECT_EQ(revision(notebook_), before + 1);
  EXPECT_EQ(job_status(job), "canceled");
  EXPECT_EQ(attempt_statuses(job), (std::vector<std::string>{"canceled", "canceled", "canceled"}));

  // The request under way finishes late: its outcome is kept, its status too,
  // and no reading is written.
  finish(running, reading_of("late"));
  EXPECT_EQ(attempt_statuses(job)[0], "canceled");
  EXPECT_EQ(pages::jobs::attempt(db(), notebook_, running.data["id"].get<std::string>())->at("text"), "late");
  EXPECT_FALSE(reading_text(pages_[0]).has_value());
  auto none = store().next_page_attempt(job);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  // Cancelling an ended job changes nothing, the revision included.
  const std::uint64_t ended = revision(notebook_);
  ASSERT_TRUE(store().cancel_page_job(notebook_, job, "canceled").has_value());
  EXPECT_EQ(revision(notebook_), ended);
}

TEST_F(PageJobs, ASavedAgainReadingEndsTheJobInterrupted) {
  add_pages(3);
  const std::string job = admitted(ids({0, 1, 2}));
  NextPageAttempt held = next(job);
  ASSERT_TRUE(pages::jobs::set_job_status(db(), job, "save-failed").has_value());
  // A save-failed job hands out nothing and is still the store's activity.
  auto nothing = store().next_page_attempt(job);
  ASSERT_TRUE(nothing.has_value());
  EXPECT_FALSE(nothing->has_value());
  EXPECT_EQ(attempt_statuses(job), (std::vector<std::string>{"pending", "queued", "queued"}));
  finish(held, reading_of("kept in memory"));
  ASSERT_TRUE(store().end_page_job_recovery(job).has_value());
  EXPECT_EQ(job_status(job), "interrupted");
  EXPECT_EQ(attempt_statuses(job), (std::vector<std::string>{"complete", "canceled", "canceled"}));
  EXPECT_EQ(reading_text(pages_[0]), "kept in memory");
}

TEST_F(PageJobs, AnOpeningEndsWhatAProcessLeftRunning) {
  add_pages(3);
  const std::string job = admitted(ids({0, 1, 2}));
  finish(next(job), reading_of("one"));
  (void)next(job);
  reopen();
  EXPECT_EQ(job_status(job), "interrupted");
  EXPECT_EQ(job_data_status(job), "interrupted");
  EXPECT_EQ(attempt_statuses(job), (std::vector<std::string>{"complete", "interrupted", "canceled"}));
  EXPECT_TRUE(pages::jobs::global_activity(db())->is_null());
}

TEST_F(PageJobs, AttemptListingsPageByRowId) {
  add_pages(2);
  // 51 attempts on page 0: one job of one page, canceled, over and over.
  for (int i = 0; i < 51; ++i) {
    const std::string job = admitted(ids({0}), true);
    ASSERT_TRUE(store().cancel_page_job(notebook_, job, "canceled").has_value());
  }
  const std::string last_job = admitted(ids({1}));
  run_job(last_job, {"page two"});
  json::Value args = json::Value::object();
  args["notebookId"] = notebook_;
  args["pageVersionId"] = pages_[0];
  auto first = store().page_extractions(args);
  ASSERT_TRUE(first.has_value()) << first.error().message;
  ASSERT_EQ((*first)["attempts"].size(), 50U);
  ASSERT_TRUE((*first)["nextRowId"].is_number_integer());
  for (const json::Value& attempt : (*first)["attempts"]) EXPECT_EQ(attempt["pageVersionId"], pages_[0]);
  args["beforeRowId"] = (*first)["nextRowId"];
  auto rest = store().page_extractions(args);
  ASSERT_TRUE(rest.has_value());
  EXPECT_EQ((*rest)["attempts"].size(), 1U);
  EXPECT_TRUE((*rest)["nextRowId"].is_null());
  args["beforeRowId"] = 0;
  EXPECT_EQ(store().page_extractions(args)->at("attempts").size(), 0U);
  for (const json::Value& unbounded : {json::Value(nullptr), json::Value(1.5), json::parse("1e30").value()}) {
    args["beforeRowId"] = unbounded;
    EXPECT_EQ(store().page_extractions(args)->at("attempts").size(), 50U) << json::write(unbounded);
  }

  // Listed without text and lines; asked for by id, in full.
  args.erase("beforeRowId");
  args["pageVersionId"] = pages_[1];
  auto listed = store().page_extractions(args);
  ASSERT_EQ((*listed)["attempts"].size(), 1U);
  const json::Value brief = (*listed)["attempts"][0];
  EXPECT_FALSE(brief.contains("text"));
  EXPECT_FALSE(brief.contains("lines"));
  args["extractionId"] = brief["id"];
  auto full = store().page_extractions(args);
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ((*full)["text"], "page two");
  EXPECT_TRUE((*full)["lines"].is_array());

  // Another page's attempt, another notebook's, another notebook's page.
  args["pageVersionId"] = pages_[0];
  expect_failure(store().page_extractions(args), "invalid_request", "This reading belongs to another page.");
  const std::string other = create("Other");
  args["notebookId"] = other;
  expect_failure(store().page_extractions(args), "not_found", "This record does not belong to the notebook.");
  args.erase("extractionId");
  expect_failure(store().page_extractions(args), "not_found", "This record does not belong to the notebook.");
  const std::string other_page = add_page(store(), other, 77);
  args["pageVersionId"] = other_page;
  args["extractionId"] = brief["id"];
  expect_failure(store().page_extractions(args), "invalid_request", "This extraction does not belong to the notebook.");
}

TEST_F(PageJobs, TheExportCarriesThePageRecordsAsStored) {
  json::Value empty = json::Value::object();
  empty["pageVersions"] = "replaced";
  ASSERT_TRUE(pages::extend_export(db(), notebook_, empty).has_value());
  EXPECT_EQ(empty["exportKind"], "manifest");
  EXPECT_EQ(empty["pageCollections"].size(), 1U);
  EXPECT_EQ(empty["pageReviewStates"].size(), 1U);
  EXPECT_EQ(empty["pageCollectionId"], empty["pageCollections"][0]["id"]);
  EXPECT_EQ(empty["pageReviewStateId"], empty["pageReviewStates"][0]["id"]);
  for (const char* member : {"pageVersions", "pageReadings", "pageExtractionJobs", "pageExtractionAttempts",
                             "imageAssets", "sourcePages", "pageDerivatives", "pageReadingHeads"})
    EXPECT_EQ(empty[member], json::Value::array()) << member;

  add_pages(2);
  run_job(admitted(ids({0, 1})), {"one", "two"});
  // An import still receiving chunks appears nowhere.
  json::Value begin = json::Value::object();
  begin["notebookId"] = notebook_;
  begin["importId"] = "open-import";
  begin["byteLength"] = 100;
  begin["name"] = "Open";
  begin["mime"] = "image/jpeg";
  begin["origin"] = "camera";
  begin["sha256"] = std::string(64, 'a');
  ASSERT_TRUE(store().page_stage("begin_page_import", begin).has_value());

  json::Value out = json::Value::object();
  ASSERT_TRUE(pages::extend_export(db(), notebook_, out).has_value());
  EXPECT_EQ(out["pageVersions"].size(), 2U);
  EXPECT_EQ(out["pageExtractionJobs"].size(), 1U);
  EXPECT_EQ(out["pageExtractionAttempts"].size(), 2U);
  EXPECT_EQ(out["pageReadings"].size(), 2U);
  EXPECT_EQ(out["pageReadingHeads"].size(), 2U);
  EXPECT_EQ(out["sourcePages"].size(), 2U);
  EXPECT_EQ(out["pageCollectionId"], text("SELECT collection_id FROM page_collection_heads WHERE notebook_id=?1", notebook_));
  // Every derived image is one link; assets carry no bytes.
  EXPECT_EQ(out["pageDerivatives"].size(), static_cast<std::size_t>(integer(
      "SELECT COUNT(*) FROM page_derivatives d JOIN page_versions v ON v.id=d.page_version_id WHERE v.notebook_id=?1",
      notebook_)));
  EXPECT_EQ(out["imageAssets"].size(), static_cast<std::size_t>(integer(
      "SELECT COUNT(*) FROM image_assets WHERE notebook_id=?1", notebook_)));
  for (const json::Value& asset : out["imageAssets"]) EXPECT_FALSE(asset.contains("bytes"));
  EXPECT_EQ(json::write(out["pageExtractionJobs"][0]),
            text("SELECT data FROM page_extraction_jobs WHERE notebook_id=?1", notebook_));
  EXPECT_EQ(out.dump().find("open-import"), std::string::npos);
}

}  // namespace
}  // namespace lumaro::store
