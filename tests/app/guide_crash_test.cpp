// A process killed while a guide streams: every piece the page was told of is
// in the store, and the next opening ends the guide as interrupted, with no
// request left running.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "app/store/requests/guide_attempts.hpp"
#include "app/store/requests/requests.hpp"
#include "tests/app/guides/scripted_profile.hpp"
#include "tests/app/store_commands_fixture.hpp"
#include "tests/support/fake_service.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::service {
namespace guide_crash_test {
namespace {

using lumaro::testing::delta;
using lumaro::testing::FakeService;
using store::testing_support::envelope;
using namespace std::chrono_literals;

// The process splits at the fork: the child is the app that will be killed, the parent serves the
// model's stream and later reads what the child left on disk. The two share only the data
// directory, the fake's address and one pipe.
TEST(GuideCrash, AKilledProcessLeavesAnInterruptedGuideWithEveryToldPiece) {
  lumaro::testing::TempDir dir;
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  // The fake is bound before the fork and served by the parent only: two
  // pieces, then a stream that stays open.
  auto fake = std::make_unique<FakeService>();
  fake->server().Post("/chat/completions", [](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/event-stream", [](std::size_t offset, httplib::DataSink& sink) {
      // The offset counts the bytes already sent, so it is zero only on the first call and the two
      // deltas go out once. Later calls send a server-sent-events comment line, which carries no
      // data, so the guide can neither gain a third piece nor finish.
      if (offset == 0) {
        const std::string first = delta("{\"version\":1,") + delta("\"title\":\"Half");
        return sink.write(first.data(), first.size());
      }
      std::this_thread::sleep_for(20ms);
      return sink.write(": wait\n", 7);
    });
  });
  const std::string url = fake->url("/chat/completions");

  // A fork carries only the calling thread into the child, so it comes before the fake is started
  // in the parent. The url is already set and reaches the child with the copied memory.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    guides::testing::ScriptedProfile polynomial{"polynomial-guide-v1"};
    const guides::ProfileEntry entries[1] = {{"polynomial-guide-v1", &polynomial}};
    const guides::ProfileTable table{entries};
    Runtime runtime;
    providers::Providers made;
    made.client = providers::HttpClient::make();
    made.chat_endpoint = url;
    made.deepseek_api_key = std::string("sk-guide-crash");
    std::mutex mutex;
    std::condition_variable told;
    int pieces = 0;
    auto opened = AppService::open_with_account(
        std::move(made),
        [&](const json::Value& event) {
          // Events of other kinds are dropped here, so the count holds guide pieces only. The
          // mutex guards the count because events can arrive while the main thread waits on it.
          if (event["kind"] != "guideProgress") return;
          std::lock_guard lock(mutex);
          ++pieces;
          told.notify_all();
        },
        account::Account::with_config(dir.path() / "data", std::nullopt),
        AppService::Base{.runtime = &runtime, .guide_profiles = &table});
    // Each failing step leaves with its own exit number through _exit, which skips destructors and
    // the test framework's exit work in the child. The exit also closes the pipe, so the parent
    // reads end of file instead of a line.
    if (!opened) _exit(2);
    AppService& service = **opened;
    json::Value create = json::Value::object();
    create["commandId"] = "create-1";
    create["title"] = "Kept";
    const Answer created = service.run("create_notebook", create);
    if (!created) _exit(3);
    const std::string notebook = (*created)["notebook"]["id"].get<std::string>();
    json::Value expression = json::Value::object();
    expression["expression"] = "x^2 - 1";
    if (!service.run("accept_expression", envelope("accept-1", notebook, 1, expression))) _exit(4);
    json::Value draft = json::Value::object();
    draft["text"] = "Which roots?";
    if (!service.run("save_question_draft", envelope("draft-1", notebook, 2, draft))) _exit(5);
    json::Value open = json::Value::object();
    open["notebookId"] = notebook;
    // The notebook is read back after both commands because start_guide needs the ids of the saved
    // draft and of the current math revision.
    const Answer shown = service.run("open_notebook", open);
    if (!shown) _exit(6);
    json::Value payload = json::Value::object();
    payload["questionDraftVersionId"] = (*shown)["questionDraft"]["id"];
    payload["mathRevisionId"] = (*shown)["notebook"]["currentMathRevisionId"];
    const Answer asked = service.run("start_guide", envelope("guide-1", notebook, 3, payload));
    if (!asked) _exit(7);
    std::unique_lock lock(mutex);
    // The predicate is tested under the lock before sleeping, so pieces told before this point
    // still count.
    told.wait(lock, [&] { return pieces == 2; });
    const std::string line = notebook + " " + (*asked)["requestId"].get<std::string>() + "\n";
    // The line is written only after both pieces were told; its arrival is the parent's signal
    // that the kill may happen.
    if (::write(report[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(8);
    // The child stays alive here with the stream open, so the guide is cut off by SIGKILL and no
    // orderly shutdown runs first.
    for (;;) ::pause();
  }
  ::close(report[1]);
  fake->start();
  // The parent has closed its own write end, so a child that exits early ends this loop with end
  // of file rather than a hang.
  std::string line;
  char c = 0;
  while (::read(report[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  ::kill(child, SIGKILL);
  // Waiting for the child ensures that the process is gone, with its file handles and locks,
  // before the store is opened again.
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(report[0]);
  fake.reset();
  const auto space = line.find(' ');
  ASSERT_NE(space, std::string::npos) << "the child reported nothing";
  const std::string notebook = line.substr(0, space);
  const std::string request = line.substr(space + 1);

  auto opened = store::Store::open_in(dir.path() / "data");
  ASSERT_TRUE(opened.has_value()) << opened.error().code;
  base::Connection& db = opened->connection();
  EXPECT_EQ(*store::requests::status(db, request), "interrupted");
  const app::Result<json::Value> guide = store::guides::read(db, notebook, request);
  ASSERT_TRUE(guide.has_value()) << guide.error().message;
  EXPECT_EQ((*guide)["status"], "interrupted");
  EXPECT_EQ((*guide)["terminalReason"], "app_stopped");
  // The stored text is the two deltas joined, cut in the middle of a JSON string. It is kept as
  // received, and the result stays null.
  EXPECT_EQ((*guide)["rawResponse"], "{\"version\":1,\"title\":\"Half");
  EXPECT_TRUE((*guide)["result"].is_null());
  // No request is left pending: a new tutor request may be admitted.
  EXPECT_EQ(*db.query_row("SELECT count(*) FROM requests WHERE status='pending'", {},
                          [](const base::Row& row) { return row.get<std::int64_t>(0); }),
            0);
}

}  // namespace
}  // namespace guide_crash_test
}  // namespace lumaro::service
