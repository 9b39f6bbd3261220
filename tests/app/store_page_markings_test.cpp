// Page markings in the store: keeping them as commands (chains per page,
// replay, conflicts, stale revisions), reading them back, the checks the
// marking commands make first, and the brief of each notebook's first page.
#include <gtest/gtest.h>

#include <functional>

#include "app/store/pages/markings.hpp"
#include "tests/app/page_extraction_fixture.hpp"

namespace lumaro::store {
namespace {

using providers::pages::PageRecognition;
using testing_support::add_page;
using testing_support::envelope;
using testing_support::expect_failure;
using testing_support::parse;

class PageMarkings : public testing_support::StoreFixture {
 protected:
  std::string notebook_;

  void SetUp() override {
    StoreFixture::SetUp();
    notebook_ = create("Pages");
  }

  json::Value request(std::string_view command_id, json::Value payload = json::Value::object()) {
    return envelope(command_id, notebook_, revision(notebook_), std::move(payload));
  }

  app::Result<json::Value> keep(json::Value marking, std::optional<json::Value> args = std::nullopt) {
    const json::Value sent = args ? *args : request(fresh_id());
    return store().keep_marking("mark_page", sent, marking);
  }

  json::Value kept(json::Value marking) {
    auto answer = keep(std::move(marking));
    EXPECT_TRUE(answer.has_value()) << (answer ? "" : answer.error().code + " " + answer.error().message);
    return answer ? *answer : json::Value::object();
  }

  std::optional<std::string> head_of(std::string_view key) {
    auto found = marking::head(db(), notebook_, key);
    EXPECT_TRUE(found.has_value());
    return found ? *found : std::nullopt;
  }

  json::Value read(json::Value args) {
    args["notebookId"] = notebook_;
    auto answer = store().page_marking(args);
    EXPECT_TRUE(answer.has_value()) << (answer ? "" : answer.error().code + " " + answer.error().message);
    return answer ? *answer : json::Value();
  }

  std::int64_t markings() { return integer("SELECT COUNT(*) FROM page_markings"); }
};

TEST_F(PageMarkings, KeepingSetsTheStoresMembersAndChainsThePage) {
  run("UPDATE notebooks SET notation='pt' WHERE id=?1", notebook_);
  const std::uint64_t before = revision(notebook_);
  const json::Value first = kept(parse(R"({"id":"mine","number":40,"parentId":"x","exercises":[],"z":{"b":1,"a":2}})"));
  EXPECT_NE(first["id"], "mine");
  EXPECT_EQ(first["id"].get<std::string>().size(), 36U);
  EXPECT_EQ(first["notebookId"], notebook_);
  EXPECT_EQ(first["parentId"], nullptr);
  EXPECT_EQ(first["number"], 1);
  EXPECT_EQ(first["notation"], "pt");
  EXPECT_EQ(first["z"], parse(R"({"a":2,"b":1})"));
  EXPECT_EQ(revision(notebook_), before + 1);
  EXPECT_EQ(text("SELECT updated_at FROM notebooks WHERE id=?1", notebook_), first["createdAt"]);
  // Stored as compact text with sorted keys, and answered as stored.
  EXPECT_EQ(text("SELECT data FROM page_markings WHERE id=?1", first["id"].get<std::string>()), json::write(first));
  EXPECT_EQ(text("SELECT result FROM commands WHERE id='cmd-1'"),
            R"({"markingId":")" + first["id"].get<std::string>() + "\"}");

  // A later change of notation leaves the kept marking as it was.
  run("UPDATE notebooks SET notation='en' WHERE id=?1", notebook_);
  const json::Value second = kept(parse(R"({"exercises":[]})"));
  EXPECT_EQ(second["parentId"], first["id"]);
  EXPECT_EQ(second["number"], 2);
  EXPECT_EQ(second["notation"], "en");
  EXPECT_EQ(head_of(""), second["id"].get<std::string>());

  EXPECT_EQ(read(json::Value::object()), second);
  json::Value older = json::Value::object();
  older["markingId"] = first["id"];
  EXPECT_EQ(read(older), first);
}

// The answer is the marking as written, not its text read back: the two must
// write the same bytes for every kind of member a marking holds.
TEST_F(PageMarkings, TheAnswerWritesAsTheStoredText) {
  const json::Value answer = kept(parse(
      R"({"exercises":[{"lines":[{"confidence":0.1,"mark":{"at":1.0,"far":1e300,"tiny":-2.5e-7,"zero":-0.0},)"
      R"("text":"x² − 1 = 0,5 \"é\" \\ \n\u0001"}]}],"big":18446744073709551615,"low":-9223372036854775808,)"
      R"("keys":{"b":[true,false,null],"a":{}}})"));
  const std::string stored = text("SELECT data FROM page_markings WHERE id=?1", answer["id"].get<std::string>());
  EXPECT_EQ(json::write(answer), stored);
  json::Value named = json::Value::object();
  named["markingId"] = answer["id"];
  EXPECT_EQ(json::write(read(named)), stored);
}

TEST_F(PageMarkings, PageKeysSeparateTheChains) {
  // Whatever is not text names the written page; each page version has its own chain.
  const json::Value a = kept(parse(R"({"k":1})"));
  const json::Value b = kept(parse(R"({"pageVersionId":null})"));
  const json::Value c = kept(parse(R"({"pageVersionId":7})"));
  const json::Value v1 = kept(parse(R"({"pageVersionId":"v-1"})"));
  const json::Value v2 = kept(parse(R"({"pageVersionId":"v-2"})"));
  const json::Value v1b = kept(parse(R"({"pageVersionId":"v-1"})"));
  EXPECT_EQ(b["parentId"], a["id"]);
  EXPECT_EQ(c["number"], 3);
  EXPECT_EQ(v1["number"], 1);
  EXPECT_EQ(v2["number"], 1);
  EXPECT_EQ(v2["parentId"], nullptr);
  EXPECT_EQ(v1b["number"], 2);
  EXPECT_EQ(v1b["parentId"], v1["id"]);
  EXPECT_EQ(head_of(""), c["id"].get<std::string>());
  EXPECT_EQ(head_of("v-1"), v1b["id"].get<std::string>());
  EXPECT_EQ(head_of("v-2"), v2["id"].get<std::string>());
  EXPECT_EQ(head_of("v-3"), std::nullopt);
}

TEST_F(PageMarkings, ANumberThatIsNoCountRestartsAtOne) {
  const struct {
    const char* stored;
    int next;
  } cases[] = {{"'\"4\"'", 1}, {"-3", 1}, {"2.5", 1}, {"null", 1}, {"6", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const json::Value previous = kept(json::Value::object());
    run(std::string("UPDATE page_markings SET data=json_set(data,'$.number',json(") + c.stored + ")) WHERE id=?1",
        previous["id"].get<std::string>());
    EXPECT_EQ(kept(json::Value::object())["number"], c.next);
  }
}

TEST_F(PageMarkings, ReplayAnswersTheKeptMarkingAndWritesNothing) {
  const json::Value args = request("mark-1", parse(R"({"pageVersionId":"v-1"})"));
  const json::Value first = *keep(parse(R"({"pageVersionId":"v-1","x":1})"), args);
  const std::uint64_t after = revision(notebook_);

  auto again = keep(parse(R"({"pageVersionId":"v-1","x":2})"), args);
  ASSERT_TRUE(again.has_value()) << again.error().message;
  EXPECT_EQ(*again, first);
  EXPECT_EQ(markings(), 1);
  EXPECT_EQ(revision(notebook_), after);
  // The same identity stays answerable after the notebook moved on.
  kept(json::Value::object());
  EXPECT_EQ(*keep(json::Value::object(), args), first);

  json::Value other = args;
  other["payload"]["pageVersionId"] = "v-2";
  expect_failure(keep(json::Value::object(), other), "command_conflict",
                 "This command identity has already been used for different content.");
  EXPECT_EQ(markings(), 2);
}

TEST_F(PageMarkings, RefusedKeepsWriteNothing) {
  json::Value stale = request("stale-1");
  stale["expectedRevision"] = revision(notebook_) - 1;
  json::Value ahead = request("ahead-1");
  ahead["expectedRevision"] = revision(notebook_) + 1;
  json::Value extra = request("extra-1");
  extra["more"] = true;
  json::Value nobody = request("nobody-1");
  nobody["notebookId"] = "missing";
  json::Value bad_id = request("bad id");
  const struct {
    json::Value args;
    json::Value marking;
    const char* code;
    const char* message;
  } cases[] = {
      {stale, json::Value::object(), "revision_conflict", "The notebook changed before the page was marked."},
      {ahead, json::Value::object(), "revision_conflict", "The notebook changed before the page was marked."},
      {extra, json::Value::object(), "invalid_request", "The page marking request is malformed."},
      {request("array-1"), json::Value::array(), "invalid_request", "The page marking request is malformed."},
      {nobody, json::Value::object(), "not_found", "This notebook is unavailable."},
      {bad_id, json::Value::object(), "invalid_request", "The record identifier is invalid."},
  };
  const std::uint64_t before = revision(notebook_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    expect_failure(keep(c.marking, c.args), c.code, c.message);
  }
  EXPECT_EQ(markings(), 0);
  EXPECT_EQ(integer("SELECT COUNT(*) FROM page_marking_heads"), 0);
  EXPECT_EQ(integer("SELECT COUNT(*) FROM commands WHERE result LIKE '%markingId%'"), 0);
  EXPECT_EQ(revision(notebook_), before);
}

TEST_F(PageMarkings, AFailureInsideTheTransactionLeavesNoRow) {
  // The previous head no longer parses: the keep fails after its first reads.
  const json::Value first = kept(json::Value::object());
  run("UPDATE page_markings SET data='{' WHERE id=?1", first["id"].get<std::string>());
  const std::uint64_t before = revision(notebook_);
  expect_failure(keep(json::Value::object()), "invalid_data", "The notebook command or stored record is invalid.");
  EXPECT_EQ(markings(), 1);
  EXPECT_EQ(revision(notebook_), before);
  EXPECT_EQ(head_of(""), first["id"].get<std::string>());
}

TEST_F(PageMarkings, ReadingAPageMarking) {
  EXPECT_EQ(read(json::Value::object()), nullptr);
  const std::string page = add_page(store(), notebook_, 1);
  json::Value by_page = json::Value::object();
  by_page["pageVersionId"] = page;
  EXPECT_EQ(read(by_page), nullptr);
  json::Value on_page = json::Value::object();
  on_page["pageVersionId"] = page;
  const json::Value marked = kept(on_page);
  EXPECT_EQ(read(by_page), marked);
  EXPECT_EQ(read(json::Value::object()), nullptr);

  auto foreign = store().page_marking(parse(R"({"notebookId":")" + notebook_ + R"(","pageVersionId":"v-9"})"));
  expect_failure(foreign, "not_found", "This record does not belong to the notebook.");
  auto unknown = store().page_marking(parse(R"({"notebookId":")" + notebook_ + R"(","markingId":"m-9"})"));
  expect_failure(unknown, "not_found", "This record does not belong to the notebook.");
  // A marking of another notebook is not found through this one.
  const std::string other = create("Other");
  auto elsewhere = store().page_marking(
      parse(R"({"notebookId":")" + other + R"(","markingId":")" + marked["id"].get<std::string>() + "\"}"));
  expect_failure(elsewhere, "not_found", "This record does not belong to the notebook.");
  expect_failure(store().page_marking(parse(R"({"notebookId":"none"})")), "not_found", "This notebook is unavailable.");
  expect_failure(store().page_marking(json::Value::object()), "invalid_request", "Missing notebookId.");
}

TEST_F(PageMarkings, TheChecksRefuseStaleAndMalformedRequests) {
  json::Value extra = request("x");
  extra["more"] = 1;
  json::Value stale = request("x");
  stale["expectedRevision"] = 0;
  const auto failure = [](const app::Status& done) { return done ? model::AppError("", "") : done.error(); };
  const struct {
    const char* name;
    std::function<model::AppError(const json::Value&)> check;
    const char* malformed;
  } checks[] = {
      {"write", [&](const json::Value& a) { return failure(store().written_page(a)); },
       "The page writing request is malformed."},
      {"mark",
       [&](const json::Value& a) {
         auto r = store().marking_source(a);
         return r ? model::AppError("", "") : r.error();
       },
       "The page marking request is malformed."},
      {"amend",
       [&](const json::Value& a) {
         auto r = store().amendable_marking(a);
         return r ? model::AppError("", "") : r.error();
       },
       "The page amending request is malformed."},
  };
  for (const auto& c : checks) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.check(extra).message, c.malformed);
    const model::AppError conflict = c.check(stale);
    EXPECT_EQ(conflict.code, "revision_conflict");
    EXPECT_EQ(conflict.message, "The notebook changed before the page was marked.");
  }
}

TEST_F(PageMarkings, WritingAPageNeedsANotebookWithoutPhotographs) {
  EXPECT_TRUE(store().written_page(request("w-1")).has_value());
  add_page(store(), notebook_, 1);
  const app::Status refused = store().written_page(request("w-2"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "invalid_request");
  EXPECT_EQ(refused.error().message, "This notebook holds a photographed page.");
}

TEST_F(PageMarkings, OnlyTheHeadCanBeAmended) {
  const json::Value first = kept(parse(R"({"pageVersionId":"v-1"})"));
  const json::Value other_page = kept(parse(R"({"pageVersionId":"v-2"})"));
  json::Value payload = json::Value::object();
  payload["markingId"] = first["id"];
  auto amendable = store().amendable_marking(request("a-1", payload));
  ASSERT_TRUE(amendable.has_value()) << amendable.error().message;
  EXPECT_EQ(*amendable, first);

  const json::Value second = kept(parse(R"({"pageVersionId":"v-1"})"));
  expect_failure(store().amendable_marking(request("a-2", payload)), "stale_marking",
                 "This marking is not the latest of its page. Open the page again.");
  payload["markingId"] = second["id"];
  EXPECT_TRUE(store().amendable_marking(request("a-3", payload)).has_value());
  payload["markingId"] = "m-none";
  expect_failure(store().amendable_marking(request("a-4", payload)), "not_found",
                 "This record does not belong to the notebook.");
  expect_failure(store().amendable_marking(request("a-5")), "invalid_request", "Missing markingId.");
}

class MarkingSources : public PageMarkings {
 protected:
  std::string page_;
  std::string attempt_;

  void SetUp() override {
    PageMarkings::SetUp();
    page_ = add_page(store(), notebook_, 1);
    json::Value payload = json::Value::object();
    payload["pageVersionIds"] = json::Value::array({page_});
    auto admitted = store().admit_page_extraction(request("extract-1", payload), true);
    ASSERT_TRUE(admitted.has_value()) << admitted.error().message;
    auto handed = store().next_page_attempt((*admitted)["jobId"].get<std::string>());
    ASSERT_TRUE(handed.has_value() && handed->has_value());
    attempt_ = (**handed).data["id"].get<std::string>();
    PageRecognition reading;
    reading.text = "x = 2";
    reading.lines = parse(R"([{"text":"x = 2"}])");
    reading.confidence = 0.9;
    ASSERT_TRUE(store().finish_page_attempt(attempt_, reading).has_value());
  }

  app::Result<MarkingSource> source(std::string_view version, std::string_view attempt) {
    json::Value payload = json::Value::object();
    payload["pageVersionId"] = version;
    payload["extractionId"] = attempt;
    return store().marking_source(request("mark-1", payload));
  }

  void set_status(std::string_view status) {
    run("UPDATE page_extraction_attempts SET status=?1,data=json_set(data,'$.status',?1) WHERE id=?2",
        {status, attempt_});
  }
};

TEST_F(MarkingSources, AFinishedReadingIsHandedOver) {
  auto found = source(page_, attempt_);
  ASSERT_TRUE(found.has_value()) << found.error().message;
  const std::string asset = text("SELECT json_extract(data,'$.assetId') FROM page_extraction_attempts WHERE id=?1",
                                 attempt_);
  const std::int64_t width = integer("SELECT json_extract(data,'$.width') FROM image_assets WHERE id=?1", asset);
  const std::int64_t height = integer("SELECT json_extract(data,'$.height') FROM image_assets WHERE id=?1", asset);
  EXPECT_EQ(found->page_version_id, page_);
  EXPECT_EQ(found->extraction_id, attempt_);
  json::Value reading = json::Value::object();
  reading["lines"] = parse(R"([{"text":"x = 2"}])");
  reading["width"] = width;
  reading["height"] = height;
  EXPECT_EQ(found->reading, reading);
  json::Value image = json::Value::object();
  image["assetId"] = asset;
  image["width"] = width;
  image["height"] = height;
  EXPECT_EQ(found->image, image);

  // An empty reading without lines is marked with no lines.
  set_status("empty");
  run("UPDATE page_extraction_attempts SET data=json_remove(data,'$.lines') WHERE id=?1", attempt_);
  found = source(page_, attempt_);
  ASSERT_TRUE(found.has_value()) << found.error().message;
  EXPECT_EQ(found->reading["lines"], json::Value::array());
}

TEST_F(MarkingSources, AReadingThatCannotBeMarkedIsRefused) {
  for (const char* status : {"queued", "pending", "failed", "canceled", "interrupted"}) {
    SCOPED_TRACE(status);
    set_status(status);
    auto refused = source(page_, attempt_);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, "reading_missing");
    EXPECT_EQ(refused.error().message, "This page has no finished reading to mark.");
  }
  set_status("complete");
  const std::string second = add_page(store(), notebook_, 2);
  const struct {
    std::string version;
    std::string attempt;
    const char* code;
    const char* message;
  } cases[] = {
      {second, attempt_, "invalid_request", "This reading belongs to another page."},
      {page_, "no-such-attempt", "not_found", "This reading does not belong to the notebook."},
      {"no-such-page", attempt_, "not_found", "This record does not belong to the notebook."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto refused = source(c.version, c.attempt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, c.code);
    EXPECT_EQ(refused.error().message, c.message);
  }
}

// ---- summaries ----

json::Value brief(std::string_view marking) {
  return marking::summary(parse(marking), "n-1", nullptr, nullptr, "2026-01-01T00:00:00.000Z");
}

TEST(PageMarkingSummary, TheBriefOfAMarking) {
  const struct {
    const char* name;
    const char* marking;
    const char* member;
    const char* expected;
  } cases[] = {
      {"strip of the verdict's exercise",
       R"({"exercises":[{"lines":[{"mark":{"verdict":"right"}}]},{"lines":[{"mark":{"verdict":"wrong"}},
          {"mark":{"verdict":"unjudged"}},{"mark":{"carried":true}},{"mark":{"verdict":"given"}},{}]}],
          "verdict":{"exercise":1}})",
       "strip", R"(["wrong","open","carried","given","right"])"},
      {"strip of the first exercise when the verdict names none", R"({"exercises":[{"lines":[{}]}],"verdict":{"exercise":-1}})",
       "strip", R"(["right"])"},
      {"no strip past the exercises", R"({"exercises":[{"lines":[{}]}],"verdict":{"exercise":3}})", "strip", "[]"},
      {"drawn lines on one row count once",
       R"({"exercises":[{"lines":[{"kind":"drawn","row":1},{"kind":"drawn","row":1},{"kind":"drawn","row":1},
          {"kind":"typed","row":1}]}],"verdict":{"line":3}})",
       "number", "2"},
      {"the verdict on the last drawn line",
       R"({"exercises":[{"lines":[{"kind":"drawn","row":1},{"kind":"drawn","row":1},{"kind":"drawn","row":1},
          {"kind":"typed","row":1}]}],"verdict":{"line":2}})",
       "number", "1"},
      {"drawn lines without a row count each",
       R"({"exercises":[{"lines":[{"kind":"drawn","row":null},{"kind":"drawn","row":null}]}],"verdict":{"line":1}})",
       "number", "2"},
      {"a line past the end", R"({"exercises":[{"lines":[{}]}],"verdict":{"line":1}})", "number", "null"},
      {"the first line not drawn",
       R"j({"exercises":[{"lines":[{"text":"o desenho"},{"text":"curva (0;0) (1;1)"},{"text":"y = 2x"}]}],
          "practice":{"equation":"y = x"}})j",
       "firstLine", R"("y = 2x")"},
      {"all drawn: the practice equation",
       R"({"exercises":[{"lines":[{"text":"reta"},{"text":"traço"},{"text":5}]}],"practice":{"equation":"y = x"}})",
       "firstLine", R"("y = x")"},
      {"all drawn, no practice", R"({"exercises":[{"lines":[{"text":"ponto"}]}]})", "firstLine", "null"},
      {"no exercises: no first line", R"({"practice":{"equation":"y = x"}})", "firstLine", "null"},
      {"slips once each, in order",
       R"({"exercises":[{"lines":[{"mark":{"slip":{"kind":"sign"}}},{"mark":{"slip":{"kind":"carry"}}}]},
          {"lines":[{"mark":{"slip":{"kind":"sign"}}},{"mark":{"slip":{"kind":3}}}]}]})",
       "slips", R"(["sign","carry"])"},
      {"statements of two exercises",
       R"({"exercises":[{"lines":[{}],"statement":{}},{"lines":[{}],"statement":{}},{"lines":[]}]})", "statements",
       "true"},
      {"one exercise with lines has no statements", R"({"exercises":[{"lines":[{}],"statement":{}}]})",
       "statements", "false"},
      {"a statement missing", R"({"exercises":[{"lines":[{}],"statement":{}},{"lines":[{}],"statement":"s"}]})",
       "statements", "false"},
      {"written by hand", R"({"rows":[{"ink":{}}]})", "byHand", "true"},
      {"drawn", R"({"rows":[{"drawing":{}},{"ink":{}}]})", "byHand", "true"},
      {"typed", R"({"rows":[{"ink":null},{"ink":{}}]})", "byHand", "false"},
      {"copied members", R"({"id":"m","lesson":[1],"verdict":"v","practice":2,"notation":"pt"})", "lesson", "[1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(brief(c.marking)[c.member], parse(c.expected));
  }
}

TEST(PageMarkingSummary, WithoutAMarkingEveryMemberIsEmpty) {
  const json::Value empty = marking::summary(nullptr, "n-1", "v-1", "a-1", "t");
  EXPECT_EQ(empty, parse(R"({"byHand":false,"firstLine":null,"lesson":null,"markingId":null,"notation":null,
    "notebookId":"n-1","number":null,"pageVersionId":"v-1","practice":null,"slips":[],"statements":false,
    "strip":[],"thumbnailAssetId":"a-1","updatedAt":"t","verdict":null})"));
}

TEST_F(PageMarkings, TheListingBriefsEachNotebooksFirstPage) {
  // notebook_: no pages and unmarked, so not listed.
  const std::string written = create("Written");
  const std::string photographed = create("Photographed");
  const std::string first_page = add_page(store(), photographed, 1);
  const std::string second_page = add_page(store(), photographed, 2);

  json::Value on_written = json::Value::object();
  on_written["exercises"] = parse(R"([{"lines":[{"text":"x = 1"}]}])");
  auto w = store().keep_marking("write_page", envelope("w-1", written, revision(written), json::Value::object()),
                                on_written);
  ASSERT_TRUE(w.has_value()) << w.error().message;
  json::Value on_second = json::Value::object();
  on_second["pageVersionId"] = second_page;
  ASSERT_TRUE(store()
                  .keep_marking("mark_page", envelope("m-1", photographed, revision(photographed), json::Value::object()),
                                on_second)
                  .has_value());
  run("UPDATE notebooks SET updated_at='2026-05-01T00:00:00.000Z'");
  run("UPDATE notebooks SET updated_at='2026-06-01T00:00:00.000Z' WHERE id=?1", photographed);

  auto listed = store().page_marking_summaries();
  ASSERT_TRUE(listed.has_value()) << listed.error().message;
  ASSERT_EQ(listed->size(), 2U) << json::write(*listed);
  // Newest first; the marking of the second page is not shown.
  const json::Value& photo = (*listed)[0];
  EXPECT_EQ(photo["notebookId"], photographed);
  EXPECT_EQ(photo["pageVersionId"], first_page);
  EXPECT_EQ(photo["markingId"], nullptr);
  const std::string thumbnail = text(
      "SELECT asset_id FROM page_derivatives WHERE page_version_id=?1 AND quarter_turns=0 AND purpose='thumbnail'",
      first_page);
  EXPECT_EQ(photo["thumbnailAssetId"], thumbnail);
  EXPECT_EQ(photo["updatedAt"], "2026-06-01T00:00:00.000Z");
  const json::Value& page = (*listed)[1];
  EXPECT_EQ(page["notebookId"], written);
  EXPECT_EQ(page["pageVersionId"], nullptr);
  EXPECT_EQ(page["thumbnailAssetId"], nullptr);
  EXPECT_EQ(page["markingId"], (*w)["id"]);
  EXPECT_EQ(page["firstLine"], "x = 1");

  // Equal times: by id.
  run("UPDATE notebooks SET updated_at='2026-05-01T00:00:00.000Z'");
  listed = store().page_marking_summaries();
  ASSERT_TRUE(listed.has_value());
  ASSERT_EQ(listed->size(), 2U);
  EXPECT_LT((*listed)[0]["notebookId"].get<std::string>(), (*listed)[1]["notebookId"].get<std::string>());
}

TEST_F(PageMarkings, AFirstPageWithoutThumbnailFailsTheListing) {
  const std::string page = add_page(store(), notebook_, 1);
  run("DELETE FROM page_derivatives WHERE page_version_id=?1 AND purpose='thumbnail'", page);
  expect_failure(store().page_marking_summaries(), "storage_error",
                 "The notebook storage operation could not be completed.");
}

}  // namespace
}  // namespace lumaro::store
