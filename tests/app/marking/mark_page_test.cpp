// Marking a photographed page through the command runner, as the page does it:
// a page imported into a notebook, read by a fake page-photo service on
// 127.0.0.1, then "mark_page" with its replay and conflict, the refusals that
// come before any marking, "choose_lines", and a process killed while it marks.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/account/account.hpp"
#include "app/marking/commands.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/runner.hpp"
#include "app/service/service.hpp"
#include "app/store/store.hpp"
#include "tests/app/fake_page_photos.hpp"
#include "tests/app/page_extraction_fixture.hpp"
#include "tests/app/provided_service_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::service::marking {
namespace {

namespace fs = std::filesystem;
using store::testing_support::add_page;
using store::testing_support::envelope;
using testing_support::FakePagePhotos;
using testing_support::page_readers;
using testing_support::Reply;
using namespace std::chrono_literals;

// The box runs from x 80 to 400 and is 30 high, starting at y, so lines placed 40 apart stay 10
// clear of each other.
json::Value record(std::string_view type, std::string_view text, int y) {
  return json::Value{{"type", type},
                     {"text", text},
                     {"cnt", {{80, y}, {400, y}, {400, y + 30}, {80, y + 30}}},
                     {"confidence", 0.98},
                     {"included", true}};
}

// Three exercises: the first worked cleanly, the second with a sign kept when
// a term moved across (and the working carried on from it), the third opened by
// a sentence the learner wrote around two equations.
json::Value page_lines(int copies = 1) {
  json::Value lines = json::Value::array();
  for (int copy = 0; copy < copies; ++copy) {
    // The last line of a copy sits at top + 480 and the first of the next at top + 480 + 40, so
    // the spacing of 40 carries on across copies without overlap.
    const int top = copy * 480;
    // The exercise numbers run on from copy to copy: copy 0 gives 1, 2 and 3, copy 1 gives 4, 5
    // and 6.
    const std::string n = std::to_string(copy * 3 + 1), m = std::to_string(copy * 3 + 2),
                      k = std::to_string(copy * 3 + 3);
    lines.push_back(record("text", n + ". \\(2x + 3 = 11\\)", top + 40));
    lines.push_back(record("math", "2x = 11 - 3", top + 80));
    lines.push_back(record("math", "2x = 8", top + 120));
    lines.push_back(record("math", "x = 4", top + 160));
    lines.push_back(record("text", m + ". \\(5(x - 1) = 3x + 7\\)", top + 200));
    lines.push_back(record("math", "5x - 5 = 3x + 7", top + 240));
    // The slip: -5 crosses the equals sign and stays -5. Moved rightly it would give 7 + 5, so 2x
    // = 12 and x = 6. The two lines below follow correctly from the wrong one and end at x = 1.
    lines.push_back(record("math", "5x - 3x = 7 - 5", top + 280));
    lines.push_back(record("math", "2x = 2", top + 320));
    lines.push_back(record("math", "x = 1", top + 360));
    // The claim in the sentence is true, 9/3 + 2 = 5, so the working below it holds no slip.
    lines.push_back(record("text", k + ". Mostra que \\(x = 9\\) resolve \\(\\frac{x}{3} + 2 = 5\\).", top + 400));
    lines.push_back(record("math", "\\frac{x}{3} = 3", top + 440));
    lines.push_back(record("math", "x = 9", top + 480));
  }
  return lines;
}

// One reply carries the whole page, with the lines under "line_data". The outer text and
// confidence are the same whatever the lines are.
Reply page_reply(const json::Value& lines) {
  Reply reply;
  reply.body = json::write(json::Value{{"text", "a page"}, {"line_data", lines}, {"confidence", 0.9}, {"request_id", "r1"}});
  return reply;
}

class MarkPage : public testing_support::ProvidedServiceTest {
 protected:
  // The fake service is a member, so it already exists when SetUp runs and its address can go into
  // the readers the service is opened with.
  void SetUp() override { open(page_readers(photos_.url())); }

  // The answer line of one command sent through the command runner.
  json::Value line(std::string_view command, json::Value args) {
    // The command goes through as written JSON and the answer is parsed back, so the tests see the
    // same text form a caller of the runner would. With no answer the test is marked failed and a
    // null value is returned.
    const json::Value sent{{"command", command}, {"args", std::move(args)}};
    const std::optional<std::string> out = run_line(*service_, json::write(sent));
    EXPECT_TRUE(out.has_value());
    return out ? json::Value::parse(*out) : json::Value();
  }
  // Unwraps a successful answer. A refusal is a non-fatal failure that prints the whole answer,
  // and the caller carries on with a null value.
  json::Value ok(std::string_view command, json::Value args) {
    json::Value answer = line(command, std::move(args));
    EXPECT_TRUE(answer.contains("ok")) << command << ": " << answer.dump();
    return answer.value("ok", json::Value());
  }
  // Reads the revision from the store itself, not through a command. The guard is a local, so it
  // is released before the caller sends its next command.
  std::uint64_t revision() {
    auto guard = service_->store();
    return store::testing_support::notebook_revision(**guard, notebook_);
  }
  // Counts the rows of every notebook, so a marking kept under the wrong one would show up too.
  std::int64_t markings() {
    auto guard = service_->store();
    return *(*guard)->connection().query_row("SELECT count(*) FROM page_markings", {},
                                             [](const base::Row& row) { return row.get<std::int64_t>(0); });
  }

  // A notebook with one page read as `lines`; answers the finished extraction.
  std::string read_page(const json::Value& lines) {
    // The reply has to be in place before "extract_pages" is sent, because the fake service
    // answers with it when the page is read. This method also sets notebook_ and page_, which
    // revision() and mark() rely on, so a test calls it first.
    photos_.reply(page_reply(lines));
    notebook_ = ok("create_notebook", {{"commandId", "create-1"}, {"title", "Página"}, {"notation", "pt"}})["notebook"]["id"]
                    .get<std::string>();
    {
      // The inner block gives the store guard back before the next command needs the store.
      auto guard = service_->store();
      page_ = add_page(**guard, notebook_, 1);
    }
    ok("extract_pages", envelope("extract-1", notebook_, revision(), {{"pageVersionIds", {page_}}}));
    // The reading finishes some time after "extract_pages" has answered, so the attempt is polled,
    // for at least 20 seconds in all (2000 waits of 10 ms) before giving up.
    for (int i = 0; i < 2000; ++i) {
      const json::Value listed = ok("list_page_extractions", {{"notebookId", notebook_}, {"pageVersionId", page_}});
      if (listed["attempts"].size() == 1 && listed["attempts"][0]["status"] == "complete")
        return listed["attempts"][0]["id"].get<std::string>();
      std::this_thread::sleep_for(10ms);
    }
    // Records the failure without stopping the test; the caller gets an empty extraction id.
    ADD_FAILURE() << "the page was not read";
    return {};
  }

  // Sends the revision the notebook has at this moment, so the request is never stale. A replay
  // needs the earlier revision and therefore builds its own envelope. Keys in extra are added to
  // the payload and replace one of the same name.
  json::Value mark(std::string_view command_id, const std::string& extraction, json::Value extra = json::Value::object()) {
    json::Value payload{{"pageVersionId", page_}, {"extractionId", extraction}};
    for (const auto& [key, value] : extra.items()) payload[key] = value;
    return line("mark_page", envelope(command_id, notebook_, revision(), std::move(payload)));
  }

  FakePagePhotos photos_;
  std::string notebook_;
  std::string page_;
};

// Sums up an exercise as one "verdict:code" string per line, so two markings can be compared
// without their ids. The code is dumped, not read as a string, so a null code is compared as well.
std::vector<std::string> codes(const json::Value& exercise) {
  std::vector<std::string> found;
  for (const json::Value& kept : exercise["lines"])
    found.push_back(kept["mark"]["verdict"].get<std::string>() + ":" + kept["mark"]["code"].dump());
  return found;
}

TEST_F(MarkPage, MarksAPhotographedPageKeepsItAndAnswersAReplayWithTheSameMarking) {
  const std::string extraction = read_page(page_lines());
  const json::Value practice{{"slip", "moved-keeps-sign"}, {"exercise", "moved-1"}};
  const json::Value lesson{{"theme", "equations"}, {"lesson", "first-degree-2"}, {"part", "discover"}};
  // Kept for two uses: to show that one marking moves the revision by exactly one, and to send the
  // identical request again further down.
  const std::uint64_t before = revision();
  const json::Value first = mark("mark-1", extraction, {{"practice", practice}, {"lesson", lesson}});
  ASSERT_TRUE(first.contains("ok")) << first.dump();
  const json::Value& kept = first["ok"];

  EXPECT_EQ(kept["notebookId"], notebook_);
  EXPECT_EQ(kept["pageVersionId"], page_);
  EXPECT_EQ(kept["extractionId"], extraction);
  EXPECT_EQ(kept["number"], 1);
  EXPECT_EQ(kept["marker"], 22);
  EXPECT_FALSE(kept.contains("rows"));
  EXPECT_EQ(kept["practice"], practice);
  EXPECT_EQ(kept["lesson"], lesson);
  EXPECT_TRUE(kept["image"]["assetId"].is_string());

  ASSERT_EQ(kept["exercises"].size(), 3U);
  const json::Value& clean = kept["exercises"][0];
  EXPECT_EQ(clean["label"], "1.");
  EXPECT_EQ(clean["verdict"]["code"], "clean");
  // The question counts as the first line, followed by the three steps. Its number has gone to the
  // label, and the formula marks and spaces are gone from its text.
  ASSERT_EQ(clean["lines"].size(), 4U);
  EXPECT_EQ(clean["lines"][0]["text"], "2x+3=11");
  for (const json::Value& line : clean["lines"]) EXPECT_EQ(line["source"], "reading");

  const json::Value& slipped = kept["exercises"][1];
  EXPECT_EQ(slipped["label"], "2.");
  ASSERT_EQ(slipped["lines"].size(), 5U);
  // Index 0 is the question and 1 the expanded bracket, so index 2 is the line where the sign was
  // kept.
  EXPECT_EQ(slipped["lines"][2]["text"], "5x-3x=7-5");
  EXPECT_EQ(slipped["lines"][2]["mark"]["verdict"], "wrong") << slipped.dump();
  EXPECT_EQ(slipped["lines"][2]["mark"]["slip"]["kind"], "moved-keeps-sign") << slipped["lines"][2].dump();
  // Just one wrong line: 2x = 2 and x = 1 follow from the slipped line and are not counted again.
  // The verdict's "line" is the same zero-based index as in "lines".
  EXPECT_EQ(slipped["verdict"]["wrong"], 1);
  EXPECT_EQ(slipped["verdict"]["line"], 2);

  // The sentence around the third exercise's equations went to the marker and
  // stays beside the exercise.
  const json::Value& said = kept["exercises"][2];
  // Each formula inside the sentence becomes its own entry, in reading order, with the fraction
  // written out as x/3.
  ASSERT_EQ(said["leftOut"].size(), 2U);
  EXPECT_EQ(said["leftOut"][0]["why"], "sentence");
  EXPECT_EQ(said["leftOut"][0]["text"], "x=9");
  EXPECT_EQ(said["leftOut"][1]["text"], "x/3+2=5");
  // The page as a whole takes the code of the exercise with the slip, not that of the clean one.
  EXPECT_EQ(kept["verdict"]["code"], slipped["verdict"]["code"]) << kept["verdict"].dump();
  EXPECT_EQ(revision(), before + 1);

  // Read back and listed.
  EXPECT_EQ(ok("read_page_marking", {{"notebookId", notebook_}, {"pageVersionId", page_}}), kept);
  // The same marking is found by its own id as well as by its page, and both must give back
  // exactly what "mark_page" answered.
  EXPECT_EQ(ok("read_page_marking", {{"notebookId", notebook_}, {"markingId", kept["id"]}}), kept);
  // No notebook is named in the request, so each entry has to say which notebook it belongs to.
  const json::Value listed = ok("list_page_markings", json::Value::object());
  ASSERT_EQ(listed.size(), 1U);
  EXPECT_EQ(listed[0]["notebookId"], notebook_);
  EXPECT_EQ(listed[0]["markingId"], kept["id"]);

  // The same request again: the same marking, nothing marked or kept anew.
  const json::Value again = line("mark_page", envelope("mark-1", notebook_, before,
                                                       {{"pageVersionId", page_},
                                                        {"extractionId", extraction},
                                                        {"practice", practice},
                                                        {"lesson", lesson}}));
  // The replay carries the revision from before the first marking, which is now one behind. It
  // still gets the first answer, id included, and no revision conflict.
  EXPECT_EQ(again, first);
  EXPECT_EQ(revision(), before + 1);
  EXPECT_EQ(markings(), 1);

  // The same command id with other content.
  const json::Value conflict = line("mark_page", envelope("mark-1", notebook_, before,
                                                          {{"pageVersionId", page_}, {"extractionId", extraction}}));
  // This request reuses the id but drops the practice and the lesson. Its revision is stale too,
  // yet the answer is the command conflict, so the used id is looked at ahead of the revision.
  EXPECT_EQ(conflict["error"]["code"], "command_conflict") << conflict.dump();
  EXPECT_EQ(conflict["error"]["message"], "This command identity has already been used for different content.");

  // A second marking of the page is a new version, its parent the first.
  const json::Value second = mark("mark-2", extraction);
  ASSERT_TRUE(second.contains("ok")) << second.dump();
  EXPECT_EQ(second["ok"]["number"], 2);
  EXPECT_EQ(second["ok"]["parentId"], kept["id"]);
  EXPECT_TRUE(second["ok"]["practice"].is_null());
  // The first marking named a practice and this one names none, but the lines of the slipped
  // exercise get the same verdicts and codes.
  EXPECT_EQ(codes(second["ok"]["exercises"][1]), codes(slipped));
}

TEST_F(MarkPage, RefusesBeforeAnyMarking) {
  const std::string extraction = read_page(page_lines());
  struct Case {
    const char* what;
    json::Value args;
    std::string code;
    std::string message;
  };
  // All the envelopes are built before the first is sent. They can share one revision because a
  // refused command leaves the notebook where it was. The first case also names a page that does
  // not exist, so its message shows that the practice is checked earlier.
  const std::vector<Case> cases = {
      {"a practice naming an unknown slip, before the page is looked at",
       envelope("m-1", notebook_, revision(),
                {{"pageVersionId", "nowhere"},
                 {"extractionId", extraction},
                 {"practice", {{"slip", "no-such-slip"}, {"exercise", "e"}}}}),
       "invalid_request", "Name the slip and the exercise the page practises."},
      {"a lesson that names nothing",
       envelope("m-2", notebook_, revision(),
                {{"pageVersionId", page_}, {"extractionId", extraction}, {"lesson", {{"theme", "Equations!"}}}}),
       "invalid_request", "Name the theme, and the lesson, whose problem the page tries."},
      {"no notebook", json::Value{{"commandId", "m-3"}, {"expectedRevision", 1}, {"payload", json::Value::object()}},
       "invalid_request", "Name the notebook."},
      {"another page's reading",
       envelope("m-4", notebook_, revision(), {{"pageVersionId", page_}, {"extractionId", "no-such-reading"}}),
       "not_found", "This reading does not belong to the notebook."},
      {"an earlier revision", envelope("m-5", notebook_, 1, {{"pageVersionId", page_}, {"extractionId", extraction}}),
       "revision_conflict", ""},
  };
  for (const Case& c : cases) {
    const json::Value answer = line("mark_page", c.args);
    EXPECT_EQ(answer["error"]["code"], c.code) << c.what << ": " << answer.dump();
    // A case may leave its message empty, and then just the code is compared.
    if (!c.message.empty()) {
      EXPECT_EQ(answer["error"]["message"], c.message) << c.what;
    }
  }
  {
    // Sets the finished attempt back to pending directly in the store. It still belongs to this
    // page and notebook, so the missing result is the one thing left to refuse.
    auto guard = service_->store();
    ASSERT_TRUE((*guard)->connection().execute("UPDATE page_extraction_attempts SET status='pending' WHERE id=?1",
                                               {extraction}));
  }
  const json::Value unread = mark("m-6", extraction);
  EXPECT_EQ(unread["error"]["code"], "reading_missing");
  EXPECT_EQ(unread["error"]["message"], "This page has no finished reading to mark.");
  // Checked once at the end, so it covers the table's cases and the unfinished reading together.
  EXPECT_EQ(markings(), 0);
}

TEST_F(MarkPage, ChoosesLinesWithoutTouchingTheNotebook) {
  // Called for the notebook it sets up; the extraction id is not needed, since "choose_lines" is
  // handed its reading in the arguments.
  read_page(page_lines());
  const std::uint64_t before = revision();
  // An empty array is refused in the same way as a missing reading.
  for (const json::Value& args : {json::Value{{"reading", json::Value::array()}}, json::Value::object()}) {
    const json::Value refused = line("choose_lines", args);
    EXPECT_EQ(refused["error"]["code"], "invalid_request");
    EXPECT_EQ(refused["error"]["message"], "Supply the reading to choose from.");
  }
  const json::Value chosen =
      ok("choose_lines", {{"reading", {{"width", 1000}, {"height", 1000}, {"lines", page_lines()}}}});
  ASSERT_EQ(chosen["exercises"].size(), 3U);
  EXPECT_EQ(chosen["rules"], 6);
  EXPECT_EQ(chosen["exercises"][1]["lines"][2]["text"], "5x-3x=7-5");
  EXPECT_EQ(chosen["exercises"][1]["lines"][2]["joined"], true);
  EXPECT_EQ(chosen["exercises"][2]["leftOut"][0]["why"], "sentence");

  // A lone equals sign has nothing on either side, so no exercise can be made from it. The answer
  // is an error of its own, not an empty list of exercises.
  const json::Value incomplete = line(
      "choose_lines", {{"reading", {{"width", 1000}, {"height", 1000}, {"lines", {record("math", "=", 40)}}}}});
  EXPECT_EQ(incomplete["error"]["code"], "choice_incomplete") << incomplete.dump();
  EXPECT_EQ(revision(), before);
  EXPECT_EQ(markings(), 0);
}

// A process killed while it marks a page has kept nothing of the marking, and
// the folder it marked in is gone once the store is opened again.
TEST(MarkPageKilled, KeepsNothingAndLeavesNoScratchFolder) {
  // The data folder lies inside this one, and the child's answer file beside it, so that file
  // never mixes with what the store keeps.
  lumaro::testing::TempDir dir;
  const fs::path data = dir.path() / "data";
  json::Value request;
  FakePagePhotos photos;
  // Four copies make 12 exercises and 48 lines. The longer marking leaves more time for the parent
  // to see it under way and kill the child.
  photos.reply(page_reply(page_lines(4)));
  std::string notebook, page, extraction;
  std::uint64_t revision = 0;
  {
    // The runtime is declared before the service, so it outlives it. The block closes both before
    // the fork, because the child gets just the forking thread and opens the same data folder for
    // itself.
    Runtime runtime;
    auto opened = AppService::open_with_account(page_readers(photos.url()), [](const json::Value&) {},
                                                account::Account::with_config(data, std::nullopt),
                                                AppService::Base{.runtime = &runtime, .arms = commands()});
    ASSERT_TRUE(opened.has_value());
    std::shared_ptr<AppService> service = std::move(*opened);
    // Calls the service directly, without the JSON text of the runner. An error fails the test
    // without stopping it and yields null.
    auto run = [&](std::string_view name, json::Value args) {
      Answer answer = service->run(std::string(name), std::move(args));
      EXPECT_TRUE(answer.has_value()) << name << ": " << (answer ? "" : answer.error().message);
      return answer ? *answer : json::Value();
    };
    notebook = run("create_notebook", {{"commandId", "c-1"}, {"title", "Página"}})["notebook"]["id"].get<std::string>();
    auto current = [&] {
      auto guard = service->store();
      return store::testing_support::notebook_revision(**guard, notebook);
    };
    {
      auto guard = service->store();
      page = add_page(**guard, notebook, 1);
    }
    run("extract_pages", envelope("x-1", notebook, current(), {{"pageVersionIds", {page}}}));
    // A found id ends the loop through its condition; the wait happens just in rounds where the
    // attempt is not complete.
    for (int i = 0; i < 2000 && extraction.empty(); ++i) {
      const json::Value listed = run("list_page_extractions", {{"notebookId", notebook}, {"pageVersionId", page}});
      if (listed["attempts"].size() == 1 && listed["attempts"][0]["status"] == "complete")
        extraction = listed["attempts"][0]["id"].get<std::string>();
      else
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(extraction.empty());
    // The attempt is complete before its job is: a job still running at the
    // shutdown is ended as interrupted, which moves the notebook on past the
    // revision the marking is sent with.
    for (int i = 0; i < 2000 && !run("page_extraction_activity", json::Value::object()).is_null(); ++i)
      std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(run("page_extraction_activity", json::Value::object()).is_null());
    // Read once no job is active and before the shutdown. It is both the revision the marking is
    // sent with and the one expected after the kill.
    revision = current();
    service->shutdown();
  }
  // Built before the fork, so the child finds it ready in its copy of the memory.
  request = envelope("mark-1", notebook, revision, {{"pageVersionId", page}, {"extractionId", extraction}});

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must leave through _exit on every path. Returning would run the rest of the test
  // twice, and its copy of the temporary folder object would clean up the folder the parent still
  // uses.
  if (child == 0) {
    Runtime runtime;
    // Every environment lookup answers nothing, so the child does not depend on variables set on
    // the machine. The page was read earlier, and its reading is already in the store.
    auto opened = AppService::open_with_provider_file(
        data, std::nullopt, {},
        AppService::Base{.runtime = &runtime,
                         .environment = [](std::string_view) { return std::optional<std::string>(); },
                         .arms = commands()});
    if (!opened) ::_exit(2);
    // Getting this far means the kill came too late. The answer goes out through a temporary
    // stream, which is closed at the end of its statement; _exit would not flush it. Exit status 3
    // stands for this case, 2 for a service that did not open.
    const std::optional<std::string> out =
        run_line(**opened, json::write(json::Value{{"command", "mark_page"}, {"args", request}}));
    // Marked before it was killed: the test reports what it answered.
    std::ofstream(dir.path() / "answer") << out.value_or("");
    ::_exit(3);
  }

  const fs::path marking = data / std::string(store::kScratchFolder);
  bool marking_under_way = false;
  int status = 0;
  bool ended = false;
  // Polls about every millisecond, for at least 60 seconds, until a scratch folder holds a
  // database file or the child has ended.
  for (int i = 0; i < 60000 && !marking_under_way && !ended; ++i) {
    // The folder does not exist until marking starts. With an error code that round simply finds
    // nothing; the throwing form would end the test.
    std::error_code ec;
    for (fs::directory_iterator it(marking, ec), end; !ec && it != end; it.increment(ec))
      if (fs::exists(it->path() / "notebooks.sqlite3")) marking_under_way = true;
    if (!marking_under_way) {
      // With WNOHANG the call gives 0 while the child runs and its pid once it has ended. That
      // also reaps the child, so ended must then keep the code below from signalling or waiting
      // for it again.
      ended = ::waitpid(child, &status, WNOHANG) == child;
      std::this_thread::sleep_for(1ms);
    }
  }
  if (!ended) {
    ::kill(child, SIGKILL);
    // Waits until the child is really gone, so it no longer has the store open when the parent
    // opens it below.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
  }
  std::ifstream answer(dir.path() / "answer");
  // If no scratch folder was seen, the child's own answer is printed, which tells a refused or
  // already finished marking from one that never started.
  ASSERT_TRUE(marking_under_way) << std::string(std::istreambuf_iterator<char>(answer), {});
  // The child may still finish between the sighting and the signal. It then counts as exited, not
  // killed, and the test fails here instead of checking a completed marking.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);

  // Opening the store is the step that clears the scratch folder, so the check for the folder has
  // to come after it.
  app::Result<store::Store> reopened = store::Store::open_in(data);
  ASSERT_TRUE(reopened.has_value()) << reopened.error().code;
  EXPECT_FALSE(fs::exists(marking));
  const auto count = reopened->connection().query_row("SELECT count(*) FROM page_markings", {},
                                                      [](const base::Row& row) { return row.get<std::int64_t>(0); });
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(*count, 0);
  // The notebook stands at the very revision the killed request was sent with, so the marking did
  // not move it even in part.
  EXPECT_EQ(store::testing_support::notebook_revision(*reopened, notebook), revision);
}

}  // namespace
}  // namespace lumaro::service::marking
