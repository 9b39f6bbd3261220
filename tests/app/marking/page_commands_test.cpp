// The page marking commands through the command runner, as the page sends
// them: a page imported into a notebook and read by a fake page-photo service
// on 127.0.0.1, then "mark_page" with its replay and conflict, the refusals
// that come before any marking, "choose_lines", a process killed while it
// marks, and "amend_page_marking" correcting a line of a kept marking.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <thread>
#include <vector>

#include "app/account/account.hpp"
#include "app/marking/commands.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/runner.hpp"
#include "app/service/service.hpp"
#include "app/store/store.hpp"
#include "tests/app/fake_page_photos.hpp"
#include "tests/app/marking/page_reading.hpp"
#include "tests/app/page_extraction_fixture.hpp"
#include "tests/app/provided_service_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::service::marking {
namespace page_commands_test {
namespace {

namespace fs = std::filesystem;
using store::testing_support::add_page;
using store::testing_support::envelope;
using testing_support::FakePagePhotos;
using testing_support::page_readers;
using testing_support::Reply;
using namespace std::chrono_literals;
using testing_support::page_lines;
using testing_support::record;

Reply page_reply(const json::Value& lines) {
  Reply reply;
  reply.body = json::write(json::Value{{"text", "a page"}, {"line_data", lines}, {"confidence", 0.9}, {"request_id", "r1"}});
  return reply;
}

class MarkPage : public testing_support::ProvidedServiceTest {
 protected:
  void SetUp() override { open(page_readers(photos_.url())); }

  // The answer line of one command sent through the command runner.
  json::Value line(std::string_view command, json::Value args) {
    const json::Value sent{{"command", command}, {"args", std::move(args)}};
    const std::optional<std::string> out = run_line(*service_, json::write(sent));
    EXPECT_TRUE(out.has_value());
    return out ? json::Value::parse(*out) : json::Value();
  }
  json::Value ok(std::string_view command, json::Value args) {
    json::Value answer = line(command, std::move(args));
    EXPECT_TRUE(answer.contains("ok")) << command << ": " << answer.dump();
    return answer.value("ok", json::Value());
  }
  std::uint64_t revision() {
    auto guard = service_->store();
    return store::testing_support::notebook_revision(**guard, notebook_);
  }
  std::int64_t markings() {
    auto guard = service_->store();
    return *(*guard)->connection().query_row("SELECT count(*) FROM page_markings", {},
                                             [](const base::Row& row) { return row.get<std::int64_t>(0); });
  }

  // One page read as `lines`, in a new notebook unless the test made one;
  // answers the finished extraction.
  std::string read_page(const json::Value& lines) {
    photos_.reply(page_reply(lines));
    if (notebook_.empty())
      notebook_ = ok("create_notebook", {{"commandId", "create-1"}, {"title", "Página"}, {"notation", "pt"}})["notebook"]
                      ["id"]
                          .get<std::string>();
    {
      auto guard = service_->store();
      page_ = add_page(**guard, notebook_, 1);
    }
    ok("extract_pages", envelope("extract-1", notebook_, revision(), {{"pageVersionIds", {page_}}}));
    // Read once the job has ended: ending it moves the notebook's revision.
    for (int i = 0; i < 2000; ++i) {
      const json::Value listed = ok("list_page_extractions", {{"notebookId", notebook_}, {"pageVersionId", page_}});
      if (listed["attempts"].size() == 1 && listed["attempts"][0]["status"] == "complete" &&
          ok("page_extraction_activity", json::Value::object()).is_null())
        return listed["attempts"][0]["id"].get<std::string>();
      std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "the page was not read";
    return {};
  }

  json::Value mark(std::string_view command_id, const std::string& extraction, json::Value extra = json::Value::object()) {
    json::Value payload{{"pageVersionId", page_}, {"extractionId", extraction}};
    for (const auto& [key, value] : extra.items()) payload[key] = value;
    return line("mark_page", envelope(command_id, notebook_, revision(), std::move(payload)));
  }

  // Keeps `marking` as the page's newest marking, as a marking command would.
  json::Value kept(json::Value marking) {
    auto guard = service_->store();
    auto stored = (*guard)->keep_marking(
        "mark_page", envelope("kept-" + std::to_string(++kept_), notebook_, store::testing_support::notebook_revision(**guard, notebook_), json::Value::object()),
        marking);
    EXPECT_TRUE(stored.has_value()) << stored.error().message;
    return stored ? *stored : json::Value();
  }

  json::Value amend(const json::Value& marking, json::Value exercise, json::Value change,
                    std::string command_id = "") {
    if (command_id.empty()) command_id = "amend-" + std::to_string(++kept_);
    return line("amend_page_marking",
                envelope(command_id, notebook_, revision(),
                         {{"markingId", marking["id"]}, {"exercise", std::move(exercise)}, {"change", std::move(change)}}));
  }

  FakePagePhotos photos_;
  std::string notebook_;
  std::string page_;
  int kept_ = 0;
};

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
  ASSERT_EQ(clean["lines"].size(), 4U);
  EXPECT_EQ(clean["lines"][0]["text"], "2x+3=11");
  for (const json::Value& line : clean["lines"]) EXPECT_EQ(line["source"], "reading");

  const json::Value& slipped = kept["exercises"][1];
  EXPECT_EQ(slipped["label"], "2.");
  ASSERT_EQ(slipped["lines"].size(), 5U);
  EXPECT_EQ(slipped["lines"][2]["text"], "5x-3x=7-5");
  EXPECT_EQ(slipped["lines"][2]["mark"]["verdict"], "wrong") << slipped.dump();
  EXPECT_EQ(slipped["lines"][2]["mark"]["slip"]["kind"], "moved-keeps-sign") << slipped["lines"][2].dump();
  EXPECT_EQ(slipped["verdict"]["wrong"], 1);
  EXPECT_EQ(slipped["verdict"]["line"], 2);

  // The sentence around the third exercise's equations went to the marker and
  // stays beside the exercise.
  const json::Value& said = kept["exercises"][2];
  ASSERT_EQ(said["leftOut"].size(), 2U);
  EXPECT_EQ(said["leftOut"][0]["why"], "sentence");
  EXPECT_EQ(said["leftOut"][0]["text"], "x=9");
  EXPECT_EQ(said["leftOut"][1]["text"], "x/3+2=5");
  EXPECT_EQ(kept["verdict"]["code"], slipped["verdict"]["code"]) << kept["verdict"].dump();
  EXPECT_EQ(revision(), before + 1);

  // Read back and listed.
  EXPECT_EQ(ok("read_page_marking", {{"notebookId", notebook_}, {"pageVersionId", page_}}), kept);
  EXPECT_EQ(ok("read_page_marking", {{"notebookId", notebook_}, {"markingId", kept["id"]}}), kept);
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
  EXPECT_EQ(again, first);
  EXPECT_EQ(revision(), before + 1);
  EXPECT_EQ(markings(), 1);

  // The same command id with other content.
  const json::Value conflict = line("mark_page", envelope("mark-1", notebook_, before,
                                                          {{"pageVersionId", page_}, {"extractionId", extraction}}));
  EXPECT_EQ(conflict["error"]["code"], "command_conflict") << conflict.dump();
  EXPECT_EQ(conflict["error"]["message"], "This command identity has already been used for different content.");

  // A second marking of the page is a new version, its parent the first.
  const json::Value second = mark("mark-2", extraction);
  ASSERT_TRUE(second.contains("ok")) << second.dump();
  EXPECT_EQ(second["ok"]["number"], 2);
  EXPECT_EQ(second["ok"]["parentId"], kept["id"]);
  EXPECT_TRUE(second["ok"]["practice"].is_null());
  EXPECT_EQ(codes(second["ok"]["exercises"][1]), codes(slipped));
}

// A photographed practice page worked without the statement is marked
// against the exercise's statement; corrected to copy the statement first, it
// is marked from the copied line.
TEST_F(MarkPage, APracticePageIsMarkedAgainstTheStatementItLeavesOut) {
  json::Value lines = json::Value::array();
  lines.push_back(record("math", "3x + 2 = 18", 40));
  lines.push_back(record("math", "3x = 16", 80));
  lines.push_back(record("math", "x = \\frac{16}{3}", 120));
  const std::string extraction = read_page(lines);
  const json::Value practice{{"slip", "term-not-multiplied"}, {"exercise", "P15a"}};
  const json::Value marked = mark("mark-practice", extraction, {{"practice", practice}});
  ASSERT_TRUE(marked.contains("ok")) << marked.dump();
  EXPECT_EQ(marked["ok"]["practice"], practice);
  const json::Value& first = marked["ok"]["exercises"][0]["lines"][0]["mark"];
  EXPECT_EQ(first["verdict"], "wrong") << marked.dump();
  EXPECT_EQ(first["problem"], false);
  EXPECT_EQ(first["slip"]["kind"], "term-not-multiplied");
  EXPECT_EQ(marked["ok"]["verdict"]["code"], "fault_carried");

  const json::Value amended =
      amend(marked["ok"], 0, {{"kind", "insert"}, {"at", 0}, {"text", "3(x + 2) = 18"}});
  ASSERT_TRUE(amended.contains("ok")) << amended.dump();
  const json::Value& copied = amended["ok"]["exercises"][0]["lines"];
  ASSERT_EQ(copied.size(), 4U) << amended.dump();
  EXPECT_EQ(copied[0]["mark"]["verdict"], "given") << amended.dump();
  EXPECT_EQ(copied[1]["mark"]["verdict"], "wrong");
  EXPECT_EQ(copied[1]["mark"]["against"], 0);
  EXPECT_EQ(copied[1]["mark"]["slip"]["kind"], "term-not-multiplied");
}

TEST_F(MarkPage, RefusesBeforeAnyMarking) {
  const std::string extraction = read_page(page_lines());
  struct Case {
    const char* what;
    json::Value args;
    std::string code;
    std::string message;
  };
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
    if (!c.message.empty()) {
      EXPECT_EQ(answer["error"]["message"], c.message) << c.what;
    }
  }
  {
    auto guard = service_->store();
    ASSERT_TRUE((*guard)->connection().execute("UPDATE page_extraction_attempts SET status='pending' WHERE id=?1",
                                               {extraction}));
  }
  const json::Value unread = mark("m-6", extraction);
  EXPECT_EQ(unread["error"]["code"], "reading_missing");
  EXPECT_EQ(unread["error"]["message"], "This page has no finished reading to mark.");
  EXPECT_EQ(markings(), 0);
}

TEST_F(MarkPage, ChoosesLinesWithoutTouchingTheNotebook) {
  read_page(page_lines());
  const std::uint64_t before = revision();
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

  const json::Value incomplete = line(
      "choose_lines", {{"reading", {{"width", 1000}, {"height", 1000}, {"lines", {record("math", "=", 40)}}}}});
  EXPECT_EQ(incomplete["error"]["code"], "choice_incomplete") << incomplete.dump();
  EXPECT_EQ(revision(), before);
  EXPECT_EQ(markings(), 0);
}

using AmendPageMarking = MarkPage;

// A marking as the store keeps it, of one exercise of `count` lines "x = 1",
// "x = 2", ... with parts beginning at 0, 2 and 5, a drawing, and a lesson.
json::Value crafted(const std::string& page, const std::string& extraction, std::size_t count) {
  json::Value lines = json::Value::array();
  for (std::size_t i = 0; i < count; ++i)
    lines.push_back(json::Value{{"text", "x = " + std::to_string(i + 1)},
                                {"joined", i > 0},
                                {"kind", "line"},
                                {"source", "reading"},
                                {"confidence", 0.9},
                                {"box", {{"x", 0.1}, {"y", 0.01 * static_cast<double>(i)}, {"w", 0.2}, {"h", 0.01}}},
                                {"from", {{{"record", i}, {"row", 1}, {"rows", 1}}}},
                                {"mark", {{"verdict", "given"}}}});
  json::Value steps = json::Value::array(
      {json::Value{{"label", "a)"}, {"at", 0}}, json::Value{{"label", "b)"}, {"at", 2}}, json::Value{{"label", "c)"}, {"at", 5}}});
  return json::Value{{"pageVersionId", page},
                     {"extractionId", extraction},
                     {"rules", 6},
                     {"marker", 22},
                     {"image", {{"assetId", "a-1"}, {"width", 48}, {"height", 32}}},
                     {"practice", nullptr},
                     {"lesson", {{"theme", "equations"}, {"lesson", "first-degree-2"}, {"part", "discover"}}},
                     {"drawings", {{{"x", 0.5}, {"y", 0.5}, {"w", 0.1}, {"h", 0.1}}}},
                     {"exercises", {{{"label", "1."}, {"lines", lines}, {"leftOut", json::Value::array()}, {"steps", steps}}}},
                     {"verdict", nullptr}};
}

std::vector<std::string> texts_of(const json::Value& exercise) {
  std::vector<std::string> found;
  for (const json::Value& line : exercise["lines"]) found.push_back(line["text"].get<std::string>());
  return found;
}

std::vector<std::int64_t> steps_of(const json::Value& exercise) {
  std::vector<std::int64_t> found;
  for (const json::Value& step : exercise["steps"]) found.push_back(step["at"].get<std::int64_t>());
  return found;
}

TEST_F(AmendPageMarking, ACorrectedLineIsMarkedAgainAndKeptAsTheNewestMarking) {
  const std::string extraction = read_page(page_lines());
  const json::Value first = mark("mark-1", extraction);
  ASSERT_TRUE(first.contains("ok")) << first.dump();
  const json::Value& marked = first["ok"];
  ASSERT_EQ(marked["exercises"][1]["lines"][2]["mark"]["verdict"], "wrong");

  const json::Value change{{"kind", "replace"}, {"at", 2}, {"text", "  5x - 3x = 7 + 5 "}};
  const json::Value amended = amend(marked, 1, change, "amend-first");
  ASSERT_TRUE(amended.contains("ok")) << amended.dump();
  const json::Value& kept = amended["ok"];
  EXPECT_EQ(kept["number"], 2);
  EXPECT_EQ(kept["parentId"], marked["id"]);
  EXPECT_EQ(kept["marker"], 22);
  EXPECT_EQ(kept["pageVersionId"], page_);
  EXPECT_EQ(kept["extractionId"], extraction);
  EXPECT_EQ(kept["image"], marked["image"]);
  const json::Value& fixed = kept["exercises"][1]["lines"][2];
  EXPECT_EQ(fixed["text"], "5x - 3x = 7 + 5");
  EXPECT_EQ(fixed["source"], "correction");
  EXPECT_EQ(fixed["kind"], "line");
  EXPECT_TRUE(fixed["confidence"].is_null());
  EXPECT_EQ(fixed["box"], marked["exercises"][1]["lines"][2]["box"]);
  EXPECT_EQ(fixed["joined"], true);
  EXPECT_EQ(fixed["mark"]["verdict"], "ok") << fixed.dump();
  // The next line, right before, is now a step away from the corrected one.
  EXPECT_EQ(kept["exercises"][1]["lines"][3]["mark"]["verdict"], "wrong");
  EXPECT_EQ(kept["exercises"][0], marked["exercises"][0]);
  EXPECT_EQ(ok("read_page_marking", {{"notebookId", notebook_}, {"pageVersionId", page_}}), kept);

  // The same request again answers the same marking and keeps nothing more.
  const std::uint64_t after = revision();
  EXPECT_EQ(line("amend_page_marking", envelope("amend-first", notebook_, after - 1,
                                                {{"markingId", marked["id"]}, {"exercise", 1}, {"change", change}})),
            amended);
  EXPECT_EQ(revision(), after);
  EXPECT_EQ(markings(), 2);

  // The first marking is no longer the latest of its page.
  const json::Value stale = amend(marked, 1, change);
  EXPECT_EQ(stale["error"]["code"], "stale_marking");
  EXPECT_EQ(stale["error"]["message"], "This marking is not the latest of its page. Open the page again.");
}

TEST_F(AmendPageMarking, InsertingAndRemovingMoveTheJoinsAndTheParts) {
  const std::string extraction = read_page(page_lines());
  json::Value marking = kept(crafted(page_, extraction, 6));

  json::Value inserted = amend(marking, 0, {{"kind", "insert"}, {"at", 2}, {"text", "x = 9"}});
  ASSERT_TRUE(inserted.contains("ok")) << inserted.dump();
  const json::Value& one = inserted["ok"]["exercises"][0];
  EXPECT_EQ(texts_of(one), (std::vector<std::string>{"x = 1", "x = 2", "x = 9", "x = 3", "x = 4", "x = 5", "x = 6"}));
  EXPECT_EQ(steps_of(one), (std::vector<std::int64_t>{0, 3, 6}));
  EXPECT_EQ(one["lines"][2]["joined"], true);
  EXPECT_TRUE(one["lines"][2]["box"].is_null());
  EXPECT_EQ(one["lines"][2]["from"], json::Value::array());
  EXPECT_EQ(one["lines"][2]["source"], "correction");
  ASSERT_EQ(one["lines"].size(), 7U);
  for (const json::Value& line : one["lines"]) EXPECT_TRUE(line["mark"].contains("verdict"));
  EXPECT_EQ(inserted["ok"]["lesson"], marking["lesson"]);
  EXPECT_TRUE(inserted["ok"]["practice"].is_null());
  EXPECT_EQ(inserted["ok"]["rules"], 6);
  EXPECT_FALSE(inserted["ok"].contains("drawings"));
  EXPECT_TRUE(inserted["ok"]["verdict"].is_object());

  json::Value removed = amend(inserted["ok"], 0, {{"kind", "remove"}, {"at", 2}});
  ASSERT_TRUE(removed.contains("ok")) << removed.dump();
  EXPECT_EQ(steps_of(removed["ok"]["exercises"][0]), (std::vector<std::int64_t>{0, 2, 5}));

  json::Value replaced = amend(removed["ok"], 0, {{"kind", "replace"}, {"at", 5}, {"text", "x = 6 : 6 = 6"}});
  ASSERT_TRUE(replaced.contains("ok")) << replaced.dump();
  EXPECT_EQ(steps_of(replaced["ok"]["exercises"][0]), (std::vector<std::int64_t>{0, 2, 5}));
  EXPECT_EQ(replaced["ok"]["exercises"][0]["lines"][5]["kind"], "check");

  json::Value first_out = amend(replaced["ok"], 0, {{"kind", "remove"}, {"at", 0}});
  ASSERT_TRUE(first_out.contains("ok")) << first_out.dump();
  EXPECT_EQ(first_out["ok"]["exercises"][0]["lines"][0]["text"], "x = 2");
  EXPECT_EQ(first_out["ok"]["exercises"][0]["lines"][0]["joined"], false);
  EXPECT_EQ(steps_of(first_out["ok"]["exercises"][0]), (std::vector<std::int64_t>{0, 1, 4}));

  json::Value at_top = amend(first_out["ok"], 0, {{"kind", "insert"}, {"at", 0}, {"text", "x = 0"}});
  ASSERT_TRUE(at_top.contains("ok")) << at_top.dump();
  EXPECT_EQ(at_top["ok"]["exercises"][0]["lines"][0]["joined"], false);
}

TEST_F(AmendPageMarking, RefusesAChangeItCannotMake) {
  const std::string extraction = read_page(page_lines());
  const json::Value marking = kept(crafted(page_, extraction, 3));
  const std::string longest(240, 'y');
  struct Case {
    const char* what;
    json::Value exercise;
    json::Value change;
    std::string_view message;
  };
  const std::string_view exercise = "Name the exercise of the line.";
  const std::string_view change = "Name the change: replace, insert or remove, and its line.";
  const std::string_view empty = "Write the line: an empty line is not kept.";
  const std::vector<Case> cases = {
      {"an exercise of -1", -1, {{"kind", "remove"}, {"at", 0}}, exercise},
      {"an exercise of 1.5", 1.5, {{"kind", "remove"}, {"at", 0}}, exercise},
      {"an exercise past the last", 1, {{"kind", "remove"}, {"at", 0}}, exercise},
      {"an unknown kind", 0, {{"kind", "Replace"}, {"at", 0}, {"text", "x = 1"}}, change},
      {"no at", 0, {{"kind", "remove"}}, change},
      {"a negative at", 0, {{"kind", "remove"}, {"at", -1}}, change},
      {"a fractional at", 0, {{"kind", "remove"}, {"at", 0.5}}, change},
      {"a replacement past the last line", 0, {{"kind", "replace"}, {"at", 3}, {"text", "x = 1"}}, change},
      {"an insertion one past the end", 0, {{"kind", "insert"}, {"at", 4}, {"text", "x = 1"}}, change},
      {"a text of spaces", 0, {{"kind", "replace"}, {"at", 0}, {"text", "   "}}, empty},
      {"a text of 241 characters", 0, {{"kind", "insert"}, {"at", 3}, {"text", longest + "y"}}, empty},
      {"no text", 0, {{"kind", "insert"}, {"at", 0}}, empty},
  };
  for (const Case& c : cases) {
    const json::Value answer = amend(marking, c.exercise, c.change);
    EXPECT_EQ(answer["error"]["code"], "invalid_request") << c.what << ": " << answer.dump();
    EXPECT_EQ(answer["error"]["message"], c.message) << c.what;
  }
  EXPECT_EQ(markings(), 1);
  const json::Value appended = amend(marking, 0, {{"kind", "insert"}, {"at", 3}, {"text", longest}});
  ASSERT_TRUE(appended.contains("ok")) << appended.dump();
  EXPECT_EQ(appended["ok"]["exercises"][0]["lines"][3]["text"], longest);

  // A full exercise takes no more lines.
  const json::Value full = kept(crafted(page_, extraction, 100));
  EXPECT_EQ(amend(full, 0, {{"kind", "insert"}, {"at", 100}, {"text", "x = 1"}})["error"]["message"], change);

  // A written page is written again, never amended.
  json::Value written = crafted(page_, extraction, 2);
  written.erase("pageVersionId");
  const json::Value page = kept(written);
  const json::Value refused = amend(page, 0, {{"kind", "remove"}, {"at", 0}});
  EXPECT_EQ(refused["error"]["message"], "A written page is changed by writing it.");
}

using WritePage = MarkPage;

json::Value hand_row(std::string read, json::Value confidence = 0.85) {
  return json::Value{{"read", std::move(read)},
                     {"ink", {{"strokes", {"10 10 20 20 30 15"}}, {"width", 300}, {"height", 60}}},
                     {"confidence", std::move(confidence)}};
}

// A grid from -5 to 5 on a pad of 100 by 100: a grid unit is 10 pixels, the
// origin at (50, 50), y upwards.
json::Value drawing_row(std::vector<std::string> strokes) {
  return json::Value{{"drawing",
                      {{"referencial", {{"x", {-5, 5}}, {"y", {-5, 5}}, {"step", 1}}},
                       {"ink", {{"strokes", strokes}, {"width", 100}, {"height", 100}}}}}};
}

TEST_F(WritePage, MarksTypedDrawnAndHandwrittenRowsAsOneExercise) {
  notebook_ = ok("create_notebook", {{"commandId", "create-1"}, {"title", "Escrita"}, {"notation", "pt"}})["notebook"]["id"]
                  .get<std::string>();
  // A point written, then drawn with its coordinates swapped; another written,
  // then drawn with the sign of y flipped; then a handwritten row.
  const json::Value rows = json::Value::array({"A = (1; 3)", "B = (2; -3)", drawing_row({"80 40", "70 20"}),
                                               hand_row("y = 2x + 1")});
  const json::Value args = envelope("write-1", notebook_, revision(), {{"lines", rows}});
  const json::Value first = line("write_page", args);
  ASSERT_TRUE(first.contains("ok")) << first.dump();
  const json::Value& kept = first["ok"];
  EXPECT_TRUE(kept["pageVersionId"].is_null());
  EXPECT_TRUE(kept["extractionId"].is_null());
  EXPECT_TRUE(kept["image"].is_null());
  EXPECT_TRUE(kept["practice"].is_null());
  EXPECT_TRUE(kept["lesson"].is_null());
  EXPECT_EQ(kept["rules"], 6);
  EXPECT_EQ(kept["marker"], 22);
  EXPECT_FALSE(kept.contains("drawings"));
  EXPECT_EQ(kept["number"], 1);
  ASSERT_EQ(kept["exercises"].size(), 1U);
  const json::Value& exercise = kept["exercises"][0];
  EXPECT_EQ(exercise["label"], "");
  EXPECT_FALSE(exercise.contains("statement"));

  const json::Value& lines = exercise["lines"];
  ASSERT_EQ(lines.size(), 5U) << lines.dump();
  const std::vector<std::tuple<std::string, std::string, std::size_t>> expected = {
      {"A = (1; 3)", "typed", 0}, {"B = (2; -3)", "typed", 1}, {"A(3;1)", "drawing", 2}, {"B(2;3)", "drawing", 2},
      {"y=2x+1", "hand", 3}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [text, source, row] = expected[i];
    EXPECT_EQ(lines[i]["text"], text) << i;
    EXPECT_EQ(lines[i]["source"], source) << i;
    EXPECT_EQ(lines[i]["row"], row) << i;
    EXPECT_EQ(lines[i]["joined"], i > 0) << i;
    EXPECT_TRUE(lines[i]["box"].is_null()) << i;
    EXPECT_EQ(lines[i]["from"], json::Value::array()) << i;
    EXPECT_FALSE(lines[i].contains("name")) << i;
  }
  EXPECT_EQ(lines[2]["kind"], "drawn");
  EXPECT_EQ(lines[0]["kind"], "line");
  EXPECT_TRUE(lines[0]["confidence"].is_null());
  EXPECT_EQ(lines[4]["confidence"], 0.85);
  // The swapped and the flipped point are the learner's slips.
  EXPECT_EQ(lines[2]["mark"]["verdict"], "wrong") << lines[2].dump();
  EXPECT_EQ(lines[3]["mark"]["verdict"], "wrong") << lines[3].dump();

  ASSERT_EQ(kept["rows"].size(), 4U);
  EXPECT_EQ(kept["rows"][0], (json::Value{{"text", "A = (1; 3)"}}));
  EXPECT_EQ(kept["rows"][2]["drawing"]["referencial"], rows[2]["drawing"]["referencial"]);
  EXPECT_EQ(kept["rows"][2]["drawing"]["ink"], rows[2]["drawing"]["ink"]);
  EXPECT_EQ(kept["rows"][3], (json::Value{{"text", "y = 2x + 1"}, {"ink", rows[3]["ink"]}, {"confidence", 0.85}}));

  // A repeat answers the same marking; the same id with other rows is refused.
  const std::uint64_t after = revision();
  EXPECT_EQ(line("write_page", args), first);
  EXPECT_EQ(revision(), after);
  const json::Value other = line("write_page", envelope("write-1", notebook_, after, {{"lines", {"x = 1"}}}));
  EXPECT_EQ(other["error"]["code"], "command_conflict");

  // Writing again makes the page's next version.
  json::Value corrected = hand_row("y = 2x - 1", "high");
  corrected["corrected"] = true;
  const json::Value again =
      line("write_page", envelope("write-2", notebook_, after, {{"lines", json::Value::array({"x = 1", corrected})}}));
  ASSERT_TRUE(again.contains("ok")) << again.dump();
  EXPECT_EQ(again["ok"]["number"], 2);
  EXPECT_EQ(again["ok"]["parentId"], kept["id"]);
  EXPECT_EQ(again["ok"]["exercises"][0]["lines"][1]["source"], "correction");
  EXPECT_TRUE(again["ok"]["exercises"][0]["lines"][1]["confidence"].is_null());
  EXPECT_EQ(again["ok"]["rows"][1]["corrected"], true);
  EXPECT_TRUE(again["ok"]["rows"][1]["confidence"].is_null());
  EXPECT_EQ(ok("read_page_marking", {{"notebookId", notebook_}}), again["ok"]);
}

TEST_F(WritePage, RefusesRowsItCannotKeepAndKeepsNothing) {
  notebook_ = ok("create_notebook", {{"commandId", "create-1"}, {"title", "Escrita"}})["notebook"]["id"].get<std::string>();
  json::Value many = json::Value::array();
  for (int i = 0; i < 101; ++i) many.push_back("x = " + std::to_string(i));
  json::Value ninety_nine = json::Value::array();
  for (int i = 0; i < 99; ++i) ninety_nine.push_back("x = " + std::to_string(i));
  ninety_nine.push_back(hand_row("2x = 4 \\\\ x = 2"));
  json::Value wide_ink = hand_row("x = 1");
  wide_ink["ink"]["strokes"] = {"1234567 1"};
  struct Case {
    const char* what;
    json::Value lines;
    std::string_view message;
  };
  const std::vector<Case> cases = {
      {"101 rows", many, "Supply the lines of the page."},
      {"a row that is a number", json::Value::array({"x = 1", 7}), "Supply the lines of the page."},
      {"no rows", json::Value::array(), "Supply the lines of the page."},
      {"ink over its limits", json::Value::array({wide_ink}), "The ink of a row is not a drawing the page can keep."},
      {"a grid of step 3", json::Value::array({json::Value{{"drawing", {{"referencial", {{"x", {-3, 3}}, {"y", {-3, 3}}, {"step", 3}}}, {"ink", {{"strokes", {"1 1"}}, {"width", 10}, {"height", 10}}}}}}}),
       "A drawing names its referencial and the ink drawn on it."},
      {"a handwritten row that gives no line", json::Value::array({"x = 1", hand_row("\\quad")}),
       "A row written by hand holds nothing that can be a line."},
      {"101 lines from 100 rows", ninety_nine, "A page holds 100 lines at most."},
  };
  int n = 0;
  for (const Case& c : cases) {
    const json::Value answer =
        line("write_page", envelope("w-" + std::to_string(++n), notebook_, revision(), {{"lines", c.lines}}));
    EXPECT_EQ(answer["error"]["code"], "invalid_request") << c.what << ": " << answer.dump();
    EXPECT_EQ(answer["error"]["message"], c.message) << c.what;
  }
  const json::Value stale = line("write_page", envelope("w-stale", notebook_, 0, {{"lines", {"x = 1"}}}));
  EXPECT_EQ(stale["error"]["code"], "revision_conflict");
  EXPECT_EQ(markings(), 0);

  // A notebook that holds a photographed page is not written in.
  read_page(page_lines());
  const json::Value photographed = line("write_page", envelope("w-photo", notebook_, revision(), {{"lines", {"x = 1"}}}));
  EXPECT_EQ(photographed["error"]["message"], "This notebook holds a photographed page.");
}

// A process killed while it marks a page has kept nothing of the marking, and
// the folder it marked in is gone once the store is opened again.
TEST(MarkPageKilled, KeepsNothingAndLeavesNoScratchFolder) {
  lumaro::testing::TempDir dir;
  const fs::path data = dir.path() / "data";
  json::Value request;
  FakePagePhotos photos;
  photos.reply(page_reply(page_lines(4)));
  std::string notebook, page, extraction;
  std::uint64_t revision = 0;
  {
    Runtime runtime;
    auto opened = AppService::open_with_account(page_readers(photos.url()), [](const json::Value&) {},
                                                account::Account::with_config(data, std::nullopt),
                                                AppService::Base{.runtime = &runtime, .arms = commands()});
    ASSERT_TRUE(opened.has_value());
    std::shared_ptr<AppService> service = std::move(*opened);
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
    for (int i = 0; i < 2000 && extraction.empty(); ++i) {
      const json::Value listed = run("list_page_extractions", {{"notebookId", notebook}, {"pageVersionId", page}});
      if (listed["attempts"].size() == 1 && listed["attempts"][0]["status"] == "complete" &&
          run("page_extraction_activity", json::Value::object()).is_null())
        extraction = listed["attempts"][0]["id"].get<std::string>();
      else
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(extraction.empty());
    revision = current();
    service->shutdown();
  }
  request = envelope("mark-1", notebook, revision, {{"pageVersionId", page}, {"extractionId", extraction}});

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Runtime runtime;
    auto opened = AppService::open_with_provider_file(
        data, std::nullopt, {},
        AppService::Base{.runtime = &runtime,
                         .environment = [](std::string_view) { return std::optional<std::string>(); },
                         .arms = commands()});
    if (!opened) ::_exit(2);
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
  for (int i = 0; i < 60000 && !marking_under_way && !ended; ++i) {
    std::error_code ec;
    for (fs::directory_iterator it(marking, ec), end; !ec && it != end; it.increment(ec))
      if (fs::exists(it->path() / "notebooks.sqlite3")) marking_under_way = true;
    if (!marking_under_way) {
      ended = ::waitpid(child, &status, WNOHANG) == child;
      std::this_thread::sleep_for(1ms);
    }
  }
  if (!ended) {
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
  }
  std::ifstream answer(dir.path() / "answer");
  ASSERT_TRUE(marking_under_way) << std::string(std::istreambuf_iterator<char>(answer), {});
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);

  app::Result<store::Store> reopened = store::Store::open_in(data);
  ASSERT_TRUE(reopened.has_value()) << reopened.error().code;
  EXPECT_FALSE(fs::exists(marking));
  const auto count = reopened->connection().query_row("SELECT count(*) FROM page_markings", {},
                                                      [](const base::Row& row) { return row.get<std::int64_t>(0); });
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(*count, 0);
  EXPECT_EQ(store::testing_support::notebook_revision(*reopened, notebook), revision);
}

}  // namespace
}  // namespace page_commands_test
}  // namespace lumaro::service::marking
