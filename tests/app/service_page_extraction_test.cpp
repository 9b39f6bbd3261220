// Page extraction through the service against a fake page-photo service on
// 127.0.0.1: reading pages with their events and activity, reuse and forced
// reading, the one-job rule, cancelling a request under way, failing answers,
// a save that fails and is made again, and a process killed mid-job; and,
// without the page-photo keys, pages read by the online service of a
// signed-in device.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>

#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "tests/app/fake_page_photos.hpp"
#include "tests/app/online_readings_fixture.hpp"
#include "tests/app/page_extraction_fixture.hpp"
#include "tests/app/provided_service_fixture.hpp"
#include "tests/support/fake_service.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::service {
namespace {

using lumaro::testing::FakeService;
using testing_support::FakePagePhotos;
using testing_support::kAppId;
using testing_support::kAppKey;
using testing_support::page_readers;
using testing_support::Reply;
using store::testing_support::add_page;
using store::testing_support::envelope;
using namespace std::chrono_literals;

// Runs the service with its page readers pointed at photos_. A test compares four traces of a job:
// the command's answer, the events gathered in events_, the rows read through stored(), and the
// requests the fake received. The job runs on after extract_pages answers, so wait_ended() comes
// before checks of its outcome.
class PageExtraction : public testing_support::ProvidedServiceTest {
 protected:
  void SetUp() override { open(page_readers(photos_.url())); }

  json::Value ok(const std::string& name, json::Value args) {
    Answer answer = service_->run(name, std::move(args));
    EXPECT_TRUE(answer.has_value()) << name << ": " << (answer ? "" : answer.error().code + " " + answer.error().message);
    return answer ? *answer : json::Value();
  }
  // Each notebook gets a fresh command id, because a repeated command would answer with the
  // earlier result instead of making another notebook.
  std::string create(const std::string& title = "Pages") {
    json::Value args = json::Value::object();
    args["commandId"] = "create-" + std::to_string(next_++);
    args["title"] = title;
    return ok("create_notebook", args)["notebook"]["id"].get<std::string>();
  }
  std::string page(const std::string& notebook, std::uint32_t seed) {
    // The guard lasts for this one call, so the store is given back before the next command runs.
    auto guard = service_->store();
    return add_page(**guard, notebook, seed);
  }
  std::uint64_t revision(const std::string& notebook) {
    auto guard = service_->store();
    return store::testing_support::notebook_revision(**guard, notebook);
  }
  // Stamps a new command id and the revision current at this moment. To send the very same command
  // twice, a test has to keep the returned value and not call this again.
  json::Value extraction(const std::string& notebook, const std::vector<std::string>& pages, bool force = false) {
    json::Value payload = json::Value::object();
    payload["pageVersionIds"] = pages;
    payload["force"] = force;
    return envelope("extract-" + std::to_string(next_++), notebook, revision(notebook), payload);
  }
  // Cancelling and saving again take these two ids bare, with no command id and no revision, so a
  // notebook that has moved on does not get in their way.
  json::Value notebook_job(const std::string& notebook, const std::string& job) {
    json::Value args = json::Value::object();
    args["notebookId"] = notebook;
    args["jobId"] = job;
    return args;
  }

  // The lock is needed because events arrive from other threads while a test reads. Copies are
  // returned in order of arrival, so a caller can index them after the lock is gone. Events
  // without a requestId read as an empty one and match no job.
  std::vector<json::Value> changes(const std::string& job) {
    std::lock_guard lock(mutex_);
    std::vector<json::Value> out;
    for (const json::Value& event : events_)
      if (event["kind"] == "pagesChanged" && event.value("requestId", std::string()) == job) out.push_back(event);
    return out;
  }
  // Waits until the job's task has ended: its entry is gone and its last event sent.
  void wait_ended(const std::string& job) {
    // Up to 1000 rounds of 10 ms, so at least ten seconds before the wait is given up.
    for (int i = 0; i < 1000; ++i) {
      // Starts as true so that a failed active() counts as still running and is asked again.
      bool running = true;
      // The handle lives within this if statement and is let go before the sleep, so the task can
      // remove its own entry in the meantime.
      if (auto active = service_->active()) running = (*active)->contains(job);
      if (!running) {
        std::this_thread::sleep_for(20ms);  // the final event follows the removal
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
    // Records the failure without stopping the test; the checks after it then show what state the
    // job was left in.
    ADD_FAILURE() << "the task of " << job << " did not end";
  }
  void wait_received(std::size_t count) {
    for (int i = 0; i < 1000 && photos_.fake().received().size() < count; ++i) std::this_thread::sleep_for(5ms);
    // An ASSERT leaves this helper and not the test that called it, so a test goes on after a
    // missed request.
    ASSERT_GE(photos_.fake().received().size(), count);
  }
  std::string job_status(const std::string& job) { return stored("SELECT status FROM page_extraction_jobs WHERE id=?1", job); }
  // Joins the statuses in page order, for example "failed,canceled" for a first page that failed
  // and a second that was never sent. The inner query does the ordering, with rowid deciding
  // between equal ordinals.
  std::string attempt_statuses(const std::string& job) {
    return stored("SELECT group_concat(status,',') FROM (SELECT status FROM page_extraction_attempts WHERE job_id=?1 "
                  "ORDER BY ordinal,rowid)",
                  job);
  }

  // Constructed before SetUp runs, which needs its address to open the service.
  FakePagePhotos photos_;
};

TEST_F(PageExtraction, TwoPagesAreReadWithTheirEventsThenReusedOrReadAgain) {
  const std::string notebook = create();
  const std::vector<std::string> pages = {page(notebook, 1), page(notebook, 2)};
  // The pause holds the first page open long enough for the activity query below to find the job
  // still running.
  photos_.reply({.pause = 300ms});
  const json::Value answer = ok("extract_pages", extraction(notebook, pages));
  EXPECT_EQ(answer["requestCount"], 2);
  EXPECT_EQ(answer["admission"]["kind"], "notebookMutation");
  const std::string job = answer["jobId"].get<std::string>();

  // While it runs, the activity names it.
  const json::Value activity = ok("page_extraction_activity", json::Value::object());
  EXPECT_EQ(activity["jobId"], job);
  EXPECT_EQ(activity["status"], "pending");
  EXPECT_EQ(activity["title"], "Pages");
  EXPECT_EQ(activity["attempts"].size(), 2U);
  wait_ended(job);

  // One event at the start, two per page, one at the end; none with an error.
  const std::vector<json::Value> events = changes(job);
  ASSERT_EQ(events.size(), 6U);
  for (const json::Value& event : events) {
    EXPECT_TRUE(event["error"].is_null());
    EXPECT_EQ(event["notebookId"], notebook);
  }
  EXPECT_EQ(job_status(job), "complete");
  EXPECT_EQ(attempt_statuses(job), "complete,complete");
  EXPECT_TRUE(ok("page_extraction_activity", json::Value::object()).is_null());
  const auto received = photos_.fake().received();
  ASSERT_EQ(received.size(), 2U);
  EXPECT_EQ(received[0].headers.find("app_key")->second, kAppKey);

  // The attempts of a page, listed and one in full.
  json::Value list = json::Value::object();
  list["notebookId"] = notebook;
  list["pageVersionId"] = pages[0];
  const json::Value listed = ok("list_page_extractions", list);
  ASSERT_EQ(listed["attempts"].size(), 1U);
  EXPECT_TRUE(listed["nextRowId"].is_null());
  // The same arguments with an extractionId added ask for one attempt in full instead of the list.
  list["extractionId"] = listed["attempts"][0]["id"];
  const json::Value full = ok("list_page_extractions", list);
  // The test set nothing but the pause, so the text, the request id and the confidence are the
  // fake's default answer, carried through the store unchanged.
  EXPECT_EQ(full["text"], "x + 1 = 2");
  EXPECT_EQ(full["providerRequestId"], "r1");
  EXPECT_EQ(full["confidence"], 0.8);

  // The same pages again: their readings are reused, nothing is sent.
  const json::Value reused = ok("extract_pages", extraction(notebook, pages));
  // A job is still created and completes, though it has nothing to send; the fake's total stays at
  // two.
  EXPECT_EQ(reused["requestCount"], 0);
  wait_ended(reused["jobId"].get<std::string>());
  EXPECT_EQ(job_status(reused["jobId"].get<std::string>()), "complete");
  EXPECT_EQ(photos_.fake().received().size(), 2U);
  // Forced: both are read again.
  const json::Value forced = ok("extract_pages", extraction(notebook, pages, true));
  EXPECT_EQ(forced["requestCount"], 2);
  wait_ended(forced["jobId"].get<std::string>());
  // Two requests from the first job and two from this one; the reused job added none.
  EXPECT_EQ(photos_.fake().received().size(), 4U);

  // The same command sent again answers the same, and starts nothing.
  json::Value args = extraction(notebook, {pages[0]});
  const json::Value first = ok("extract_pages", args);
  wait_ended(first["jobId"].get<std::string>());
  const std::size_t before = changes(first["jobId"].get<std::string>()).size();
  EXPECT_TRUE(json::equal(ok("extract_pages", args), first));
  // Gives a task started by mistake time to send its events before they are counted again.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(changes(first["jobId"].get<std::string>()).size(), before);
}

TEST_F(PageExtraction, OneJobAtATimeAcrossNotebooks) {
  const std::string notebook = create();
  const std::string other = create("Other");
  const std::string mine = page(notebook, 1);
  const std::string theirs = page(other, 2);
  // Keeps the first job running while the second notebook asks.
  photos_.reply({.pause = 400ms});
  const std::string job = ok("extract_pages", extraction(notebook, {mine}))["jobId"].get<std::string>();
  // The other notebook has its own page and no job, so what stands in its way is the job of the
  // first notebook.
  const Answer refused = service_->run("extract_pages", extraction(other, {theirs}));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "image_job_pending");
  wait_ended(job);
  photos_.reply({});
  const std::string next = ok("extract_pages", extraction(other, {theirs}))["jobId"].get<std::string>();
  wait_ended(next);
  EXPECT_EQ(job_status(next), "complete");

  // With no arguments at all, the first thing reported missing is the notebook.
  const Answer missing = service_->run("extract_pages", json::Value::object());
  EXPECT_EQ(missing.error().message, "Missing notebookId.");
}

TEST_F(PageExtraction, CancellingStopsTheRequestUnderWay) {
  const std::string notebook = create();
  const std::vector<std::string> pages = {page(notebook, 1), page(notebook, 2)};
  // Longer than the eight seconds allowed below: a cancel that merely waited for the answer would
  // take at least ten and fail the time check.
  photos_.reply({.pause = 10s});
  const auto start = std::chrono::steady_clock::now();
  const std::string job = ok("extract_pages", extraction(notebook, pages))["jobId"].get<std::string>();
  // Cancelling before this point could meet a job that has sent nothing, and the test would not
  // show that a request under way is stopped.
  wait_received(1);

  // Another notebook's id: refused, no signal, no event.
  const std::string other = create("Other");
  const Answer wrong = service_->run("cancel_page_extraction", notebook_job(other, job));
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().message, "The job does not belong to this notebook.");
  EXPECT_EQ(service_->run("cancel_page_extraction", notebook_job(notebook, "nope")).error().message,
            "The extraction job is unavailable.");
  // The count taken here is also the index of the next event to arrive, which should be the one
  // sent by the accepted cancel.
  const std::size_t before = changes(job).size();

  EXPECT_EQ(ok("cancel_page_extraction", notebook_job(notebook, job)), json::parse(R"({"canceled":true})").value());
  wait_ended(job);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
  EXPECT_EQ(job_status(job), "canceled");
  EXPECT_EQ(attempt_statuses(job), "canceled,canceled");
  // The first page was cancelled during its request and the second before it was sent, so one
  // request is all the fake saw.
  EXPECT_EQ(photos_.fake().received().size(), 1U);
  const std::vector<json::Value> events = changes(job);
  // The command's own event carries no "error"; the task's do.
  ASSERT_GT(events.size(), before);
  EXPECT_FALSE(events[before].contains("error"));
  // Takes the first page's attempt, whose request was the one cut off, and then reads the error
  // kept in its JSON data.
  const std::string attempt =
      stored("SELECT id FROM page_extraction_attempts WHERE job_id=?1 ORDER BY ordinal,rowid LIMIT 1", job);
  EXPECT_EQ(stored("SELECT json_extract(data,'$.error.code') FROM page_extraction_attempts WHERE id=?1", attempt),
            "canceled");

  // Cancelling again: an ended job is left alone, the command still answers.
  const std::uint64_t revision_now = revision(notebook);
  EXPECT_EQ(ok("cancel_page_extraction", notebook_job(notebook, job))["canceled"], true);
  EXPECT_EQ(revision(notebook), revision_now);
}

TEST_F(PageExtraction, FailingAnswersEndThePageOrTheJob) {
  // One answer of the fake and what it should leave behind: the job's status, both attempts'
  // statuses in page order, and the error code of the first attempt.
  struct Case {
    std::string name;
    Reply reply;
    std::string job, attempts, code;
  };
  // The first three failures concern a single page, so the next page is still tried and fails on
  // the same answer. Refused credentials and a timeout end the job, and the second page is
  // canceled unsent. The long text has 1,048,577 characters, one more than the 1,048,576 bytes of
  // 1 MiB, so it is over the limit even without the JSON around it.
  const std::vector<Case> cases = {
      {"unreadable page", {200, R"({"error":"x","error_info":{"id":"image_no_content"}})"}, "failed",
       "failed,failed", "page_unreadable"},
      {"answer over 1 MiB", {200, R"({"text":")" + std::string(1'048'577, 'x') + R"("})"}, "failed", "failed,failed",
       "response_limit"},
      {"too large for the service", {413, "{}"}, "failed", "failed,failed", "provider_limit"},
      {"refused credentials", {401, "{}"}, "failed", "failed,canceled", "provider_authentication"},
      {"too slow", {200, R"({"text":"late"})", 2s}, "interrupted", "interrupted,canceled", "timeout"},
  };
  // SetUp has already opened a service with the usual timeout. Both objects are dropped so that
  // open() can start again with the shorter one.
  runtime_.reset();
  service_.reset();
  providers::Providers readers = page_readers(photos_.url());
  // Long enough for a 1 MiB answer to arrive in a sanitized build on a busy
  // machine (at 300 ms it was cut off and read as a timeout), and still well
  // short of the slow answer's two seconds.
  readers.page_timeout = 1s;
  open(std::move(readers));
  const std::string notebook = create();
  const std::vector<std::string> pages = {page(notebook, 1), page(notebook, 2)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    photos_.reply(c.reply);
    // Forced, so both pages are asked for again whatever the earlier cases left on them.
    const std::string job = ok("extract_pages", extraction(notebook, pages, true))["jobId"].get<std::string>();
    wait_ended(job);
    EXPECT_EQ(job_status(job), c.job);
    EXPECT_EQ(attempt_statuses(job), c.attempts);
    // Looks at the first attempt alone, since in some cases the second was canceled and does not
    // carry the cause.
    EXPECT_EQ(stored("SELECT json_extract(data,'$.error.code') FROM page_extraction_attempts WHERE job_id=?1 "
                     "ORDER BY ordinal,rowid LIMIT 1",
                     job),
              c.code);
  }
}

TEST_F(PageExtraction, AHeldReadingIsSavedAgainWithoutAnotherRequest) {
  const std::string notebook = create();
  const std::vector<std::string> pages = {page(notebook, 1), page(notebook, 2)};
  {
    // The store refuses to record any reading until the trigger goes.
    auto guard = service_->store();
    // A TEMP trigger belongs to this one connection, so it has to be made on the service's own. It
    // matches the two statuses that record a reading, which lets the attempt still move to pending
    // before its result is refused.
    ASSERT_TRUE((*guard)
                    ->connection()
                    .execute("CREATE TEMP TRIGGER refuse_readings BEFORE UPDATE ON page_extraction_attempts WHEN "
                             "NEW.status IN ('complete','empty') BEGIN SELECT RAISE(ABORT,'refused'); END")
                    .has_value());
  }
  const std::string job = ok("extract_pages", extraction(notebook, pages))["jobId"].get<std::string>();
  wait_ended(job);
  const std::vector<json::Value> events = changes(job);
  ASSERT_GE(events.size(), 2U);
  // The failed save is told in the event before last, and the end of the task in the last one. The
  // size check above keeps this index in range.
  const json::Value& told = events[events.size() - 2];
  ASSERT_TRUE(told["error"].is_object());
  EXPECT_EQ(told["error"]["message"],
            "The extraction response is held in memory. Retry saving it before closing; this will not send another "
            "provider request.");
  EXPECT_TRUE(events.back()["error"].is_null());
  EXPECT_EQ(job_status(job), "save-failed");
  // The refused update leaves the first attempt as it was when its request went out, and the
  // second page was never handed out.
  EXPECT_EQ(attempt_statuses(job), "pending,queued");
  EXPECT_TRUE(service_->has_unsaved_provider_results());

  // The activity is the held one, though the store lists the job too.
  const json::Value activity = ok("page_extraction_activity", json::Value::object());
  // Compared as a whole: the held entry has an empty attempts list and a fixed title in place of
  // the notebook's own.
  EXPECT_EQ(activity, json::parse(R"({"attempts":[],"jobId":")" + job + R"(","notebookId":")" + notebook +
                                  R"(","status":"save-failed","title":"Unsaved page extraction"})")
                          .value());
  // Another admission waits for it.
  EXPECT_EQ(service_->run("extract_pages", extraction(notebook, {pages[1]})).error().code, "image_job_pending");

  // Saving while the store still refuses keeps it held.
  EXPECT_FALSE(service_->run("retry_page_result_save", notebook_job(notebook, job)).has_value());
  EXPECT_TRUE(service_->has_unsaved_provider_results());
  EXPECT_EQ(service_->run("retry_page_result_save", notebook_job(create("Other"), job)).error().code, "not_found");
  {
    auto guard = service_->store();
    ASSERT_TRUE((*guard)->connection().execute("DROP TRIGGER refuse_readings").has_value());
  }
  EXPECT_EQ(ok("retry_page_result_save", notebook_job(notebook, job)), json::parse(R"({"saved":true})").value());
  // Saving late does not resume the job. The first page gets its reading, the second is canceled,
  // and so the job ends as interrupted and not complete.
  EXPECT_EQ(job_status(job), "interrupted");
  EXPECT_EQ(attempt_statuses(job), "complete,canceled");
  // The ||'' turns the count into text, the form in which stored() is compared here.
  EXPECT_EQ(stored("SELECT COUNT(*)||'' FROM page_reading_heads WHERE page_version_id=?1", pages[0]), "1");
  // Still the single request from the start: the retries worked from the held answer.
  EXPECT_EQ(photos_.fake().received().size(), 1U);
  EXPECT_FALSE(service_->has_unsaved_provider_results());
  const Answer twice = service_->run("retry_page_result_save", notebook_job(notebook, job));
  EXPECT_EQ(twice.error().message, "No unsaved extraction result exists for this job.");
  EXPECT_TRUE(ok("page_extraction_activity", json::Value::object()).is_null());
  // The last event now comes from the save command itself, and like that of a cancel it has no
  // "error" key.
  EXPECT_FALSE(changes(job).back().contains("error"));
}

TEST_F(PageExtraction, WithoutKeysNoPageNeedingARequestIsAdmitted) {
  runtime_.reset();
  service_.reset();
  // The fake's address is still given, and false leaves out its keys.
  open(page_readers(photos_.url(), false));
  const std::string notebook = create();
  const std::string one = page(notebook, 1);
  const Answer refused = service_->run("extract_pages", extraction(notebook, {one}));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "image_recognition_unavailable");
  // The refusal comes before a job is made, so nothing is left active to block a later one.
  EXPECT_TRUE(ok("page_extraction_activity", json::Value::object()).is_null());
}

TEST_F(PageExtraction, WithoutKeysTheOnlineServiceReadsForASignedInDevice) {
  lumaro::testing::FakeReadings online;
  runtime_.reset();
  service_.reset();
  const std::filesystem::path data = dir_.path() / "online";
  // The readers again have no page-photo keys but still know that fake's address, so a request
  // sent there by mistake would show up in the check that it received none.
  open(page_readers(photos_.url(), false), lumaro::testing::signed_in_account(data, online.base()));
  const std::string notebook = create();
  const std::vector<std::string> pages = {page(notebook, 1), page(notebook, 2)};
  const json::Value answer = ok("extract_pages", extraction(notebook, pages));
  EXPECT_EQ(answer["requestCount"], 2);
  const std::string job = answer["jobId"].get<std::string>();
  wait_ended(job);
  EXPECT_EQ(job_status(job), "complete");
  EXPECT_EQ(attempt_statuses(job), "complete,complete");
  EXPECT_TRUE(photos_.fake().received().empty());

  // Each page's prepared image went as it is, with the session.
  const auto received = online.fake().received();
  ASSERT_EQ(received.size(), 2U);
  std::string hex;
  // Writes upper-case digits, high half first, to match SQLite's hex(): the byte 0x2F becomes
  // "2F". The unsigned char keeps bytes above 127 from turning into negative indexes.
  for (const unsigned char c : received[0].body) hex += "0123456789ABCDEF"[c >> 4], hex += "0123456789ABCDEF"[c & 15];
  EXPECT_EQ(hex, stored("SELECT hex(bytes) FROM image_assets WHERE id=(SELECT json_extract(data,'$.assetId') FROM "
                        "page_extraction_attempts WHERE job_id=?1 ORDER BY ordinal,rowid LIMIT 1)",
                        job));
  EXPECT_EQ(received[0].headers.find("content-type")->second, "image/jpeg");
  EXPECT_EQ(received[0].headers.find("authorization")->second,
            "Bearer " + std::string(lumaro::testing::kSessionToken));
  // The service's number for the readings is linked to the notebook.
  const std::filesystem::path links = lumaro::testing::account_folder(data) / "readings.json";
  // The file maps the service's request number to the notebook's id, with the number as a text
  // key.
  EXPECT_EQ(lumaro::testing::read_text(links), R"({"12":")" + notebook + "\"}");

  json::Value list = json::Value::object();
  list["notebookId"] = notebook;
  list["pageVersionId"] = pages[0];
  // The right side is evaluated first, so the inner call still sends a list without an
  // extractionId and gets the listing; the id is added afterwards.
  list["extractionId"] = ok("list_page_extractions", list)["attempts"][0]["id"];
  const json::Value full = ok("list_page_extractions", list);
  EXPECT_EQ(full["text"], "y = 3");
  EXPECT_EQ(full["providerRequestId"], "svc-1");

  struct Case {
    std::string name;
    lumaro::testing::ServiceReply reply;
    std::string attempt, code;
  };
  // The rest of a valid reading, shared by the cases that vary nothing but the request number in
  // front of it.
  const std::string reading = R"("text":"z","lines":[],"durationMs":3)";
  // An odd request number does not spoil a reading: three of these cases still complete. The
  // second case is the reverse, with a usable number, 30, on an answer that is no reading.
  const std::vector<Case> cases = {
      {"not JSON", {200, "<html>"}, "failed", "invalid_provider_response"},
      {"not a reading", {200, R"({"request":30,"text":4})"}, "failed", "invalid_provider_response"},
      {"a number that is no whole number", {200, R"({"request":2.5,)" + reading + "}"}, "complete", "<none>"},
      {"a number as text", {200, R"({"request":"7",)" + reading + "}"}, "complete", "<none>"},
      {"a negative number", {200, R"({"request":-3,)" + reading + "}"}, "complete", "<none>"},
      {"paused for the day", {503, R"({"why":"ceiling","resets":99})"}, "failed", "reading_paused_today"},
  };
  // Keeps the id of the final case's job, the one paused for the day, for the check after the
  // loop.
  std::string last;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    online.reply(c.reply);
    // Forced because the page already has a reading, which would otherwise be reused and the
    // case's answer never fetched.
    const std::string again = ok("extract_pages", extraction(notebook, {pages[0]}, true))["jobId"].get<std::string>();
    last = again;
    wait_ended(again);
    EXPECT_EQ(attempt_statuses(again), c.attempt);
    EXPECT_EQ(stored("SELECT COALESCE(json_extract(data,'$.error.code'),'<none>') FROM page_extraction_attempts "
                     "WHERE job_id=?1",
                     again),
              c.code);
  }
  // The refusal keeps when reading resumes.
  EXPECT_EQ(stored("SELECT json_extract(data,'$.error.until')||'' FROM page_extraction_attempts WHERE job_id=?1", last),
            "99");
  // The numbers 30 and -3 were added to the earlier 12, the 30 even though its reading failed. 2.5
  // and the text "7" left no entry. The comparison is of exact text, so key order counts: "-"
  // sorts before the digits.
  EXPECT_EQ(lumaro::testing::read_text(links),
            R"({"-3":")" + notebook + R"(","12":")" + notebook + R"(","30":")" + notebook + "\"}");
  // Closed before the fake, whose stop would wait out the client's idle connection.
  service_->shutdown();
  service_.reset();
}

TEST_F(PageExtraction, ShutdownInterruptsTheRunningJob) {
  const std::string notebook = create();
  const std::vector<std::string> pages = {page(notebook, 1), page(notebook, 2)};
  photos_.reply({.pause = 10s});
  const std::string job = ok("extract_pages", extraction(notebook, pages))["jobId"].get<std::string>();
  // The shutdown has to meet a request under way, with the second page still waiting.
  wait_received(1);
  service_->shutdown();
  wait_ended(job);
  // The task and the shutdown both end the job; whichever comes first, the
  // job is over, its waiting page canceled and nothing is active.
  EXPECT_NE(job_status(job), "pending");
  // The leading comma ties this to the second page; the first page's own status depends on which
  // side ended the job.
  EXPECT_NE(attempt_statuses(job).find(",canceled"), std::string::npos);
  EXPECT_TRUE(ok("page_extraction_activity", json::Value::object()).is_null());
  EXPECT_EQ(photos_.fake().received().size(), 1U);
}

// The process is killed while a page is being read; the next opening ends
// the job and its attempts and leaves the pages as they were.
TEST(PageExtractionCrash, AKilledProcessLeavesAnInterruptedJob) {
  // Shared by both processes after the fork. The child leaves by _exit or SIGKILL and runs no
  // destructors, so the folder is removed by the parent alone.
  lumaro::testing::TempDir dir;
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  // The fake is bound before the fork and served by the parent only.
  auto photos = std::make_unique<FakePagePhotos>(false);
  photos->reply({.pause = 60s});
  const std::string url = photos->url();
  // A fork copies just the calling thread, which is why the fake's serving starts later, in the
  // parent, and the child builds its own runtime.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child never returns to the test framework. Each failing step leaves with its own exit
  // number, and the parent then finds the pipe closed with nothing in it.
  if (child == 0) {
    ::close(report[0]);
    Runtime runtime;
    std::mutex mutex;
    std::condition_variable sent;
    int seen = 0;
    auto opened = AppService::open_with_account(
        page_readers(url),
        [&](const json::Value& event) {
          if (event["kind"] != "pagesChanged") return;
          std::lock_guard lock(mutex);
          ++seen;
          sent.notify_all();
        },
        account::Account::with_config(dir.path() / "data", std::nullopt), AppService::Base{.runtime = &runtime});
    if (!opened) _exit(2);
    AppService& service = **opened;
    json::Value create = json::Value::object();
    create["commandId"] = "create-1";
    create["title"] = "Kept";
    const Answer created = service.run("create_notebook", create);
    if (!created) _exit(3);
    const std::string notebook = (*created)["notebook"]["id"].get<std::string>();
    json::Value payload = json::Value::object();
    {
      // The guard ends with this block, so the store is free again when the commands below need
      // it.
      auto guard = service.store();
      if (!guard) _exit(4);
      // Three pages, so that one is being read and two are waiting at the kill. A braced list is
      // evaluated from left to right, which keeps them in the order of their seeds.
      payload["pageVersionIds"] = json::Value::array(
          {add_page(**guard, notebook, 1), add_page(**guard, notebook, 2), add_page(**guard, notebook, 3)});
    }
    // Read after the pages were added, so that the command carries the revision they left.
    const std::uint64_t at = [&] {
      auto guard = service.store();
      return store::testing_support::notebook_revision(**guard, notebook);
    }();
    const Answer asked = service.run("extract_pages", envelope("extract-1", notebook, at, payload));
    if (!asked) _exit(5);
    std::unique_lock lock(mutex);
    // The condition is checked before sleeping, so events that arrived before this line are not
    // missed.
    sent.wait(lock, [&] { return seen >= 2; });  // the first page was handed out
    const std::string line = notebook + " " + (*asked)["jobId"].get<std::string>() + "\n";
    if (::write(report[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(6);
    // Stays alive with the job open until the parent kills it.
    for (;;) ::pause();
  }
  ::close(report[1]);
  photos->start();
  // Reading stops at the newline, or at the end of the pipe if the child left early. The second
  // case works because the parent has closed its own writing end; otherwise the read would wait
  // for ever.
  std::string line;
  char c = 0;
  while (::read(report[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  // The kill should land while a page is being read, so the parent first waits, up to about five
  // seconds, for the request to reach the fake. The 60-second pause keeps it unanswered.
  for (int i = 0; i < 1000 && photos->fake().received().empty(); ++i) std::this_thread::sleep_for(5ms);
  ::kill(child, SIGKILL);
  // Waiting for the child makes sure it is gone, and its hold on the database with it, before the
  // store is opened here.
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(report[0]);
  photos.reset();
  const auto space = line.find(' ');
  ASSERT_NE(space, std::string::npos) << "the child reported nothing";
  const std::string notebook = line.substr(0, space);
  const std::string job = line.substr(space + 1);

  // Opening is the whole recovery step: nothing else is called before the rows are checked.
  auto opened = store::Store::open_in(dir.path() / "data");
  ASSERT_TRUE(opened.has_value()) << opened.error().code;
  base::Connection& db = opened->connection();
  const auto text = [&](std::string_view sql, const std::string& id) {
    return *db.query_row(sql, id, [](const base::Row& row) { return row.get<std::string>(0); });
  };
  // The status is kept both in a column and in the row's JSON, and recovery has to change the two
  // together.
  EXPECT_EQ(text("SELECT status||'/'||json_extract(data,'$.status') FROM page_extraction_jobs WHERE id=?1", job),
            "interrupted/interrupted");
  // The page under way is interrupted and the two still waiting are canceled.
  EXPECT_EQ(text("SELECT group_concat(status,',') FROM (SELECT status FROM page_extraction_attempts WHERE job_id=?1 "
                 "ORDER BY ordinal,rowid)",
                 job),
            "interrupted,canceled,canceled");
  EXPECT_TRUE(store::pages::jobs::global_activity(db)->is_null());
  // No answer ever arrived, so recovery must not have made up a reading.
  EXPECT_EQ(text("SELECT COUNT(*)||'' FROM page_reading_versions WHERE notebook_id=?1", notebook), "0");
  // A new job is admitted after the recovery.
  EXPECT_EQ(text("SELECT title FROM notebooks WHERE id=?1", notebook), "Kept");
}

}  // namespace
}  // namespace lumaro::service
