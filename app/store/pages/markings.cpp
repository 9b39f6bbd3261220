/*
 * Stores page markings, answers questions about them and lists every notebook with a brief of its
 * latest one. A new marking is a new row in page_markings; the row in page_marking_heads for its
 * notebook and page key is then moved to it, and the marking it replaced stays reachable as its
 * parent. written_page, source and amendable check a request and gather what it works on, without
 * writing. keep does the writing in one transaction that also moves the notebook's revision and
 * records the command, so that a repeated command is answered from the record. The JSON helpers
 * treat absent or misshapen members as nothing found, so a brief can be built from any marking.
 */
#include "app/store/pages/markings.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "app/base/connection.hpp"
#include "app/model/notebook.hpp"
#include "app/store/frame/envelope.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/frame/receipts.hpp"
#include "app/store/ids.hpp"
#include "app/store/pages/page_jobs.hpp"
#include "app/store/pages/page_state.hpp"
#include "app/store/pages/page_commands.hpp"
#include "app/store/records.hpp"
#include "app/store/store.hpp"
#include "core/drawing/curve_text.hpp"
#include "core/support/result.hpp"

namespace lumaro::store {
namespace marking {
namespace {

using model::AppError;

constexpr std::string_view kHead = "SELECT marking_id FROM page_marking_heads WHERE notebook_id=?1 AND page_key=?2";
constexpr std::string_view kInsertMarking = "INSERT INTO page_markings VALUES(?1,?2,?3)";
// The first marking of a page inserts its head and later ones move it. The primary key on notebook
// and page key keeps one head for each page.
constexpr std::string_view kMoveHead =
    "INSERT INTO page_marking_heads VALUES(?1,?2,?3) ON CONFLICT(notebook_id,page_key) DO UPDATE SET "
    "marking_id=excluded.marking_id";
constexpr std::string_view kMoveNotebook = "UPDATE notebooks SET revision=?1,updated_at=?2 WHERE id=?3";
constexpr std::string_view kInsertCommand = "INSERT INTO commands VALUES(?1,?2,?3,?4)";
// The notebook is part of the condition, so a reading of another notebook gives no row, just like
// an unknown id.
constexpr std::string_view kAttempt =
    "SELECT page_version_id,status,data FROM page_extraction_attempts WHERE id=?1 AND notebook_id=?2";
// The id settles ties between equal times, which keeps the listing in a stable order.
constexpr std::string_view kNotebooks = "SELECT id,updated_at FROM notebooks ORDER BY updated_at DESC,id";
constexpr std::string_view kThumbnail =
    "SELECT asset_id FROM page_derivatives WHERE page_version_id=?1 AND quarter_turns=?2 AND purpose='thumbnail' AND "
    "profile=?3";

constexpr std::string_view kStale = "This marking is not the latest of its page. Open the page again.";

// Points into `value`, so it must not outlive it. A member holding null gives a pointer to that
// null, while a missing one gives nullptr; callers that care must test both.
const json::Value* member(const json::Value& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

// A member that is a JSON integer of zero or more.
std::optional<std::uint64_t> count_member(const json::Value& value, std::string_view key) {
  const json::Value* found = member(value, key);
  if (found == nullptr) return std::nullopt;
  // Tested before the signed case, so that a number above the signed maximum is kept whole. A
  // negative number, or one that is not an integer, ends as none.
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  if (found->is_number_integer() && found->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(found->get<std::int64_t>());
  return std::nullopt;
}

const json::Value* array_member(const json::Value& value, std::string_view key) {
  const json::Value* found = member(value, key);
  return found != nullptr && found->is_array() ? found : nullptr;
}

bool object_member(const json::Value& value, std::string_view key) {
  const json::Value* found = member(value, key);
  return found != nullptr && found->is_object();
}

// Missing and null both come out as null, so the members of an answer are present whatever the
// marking holds.
json::Value copy_or_null(const json::Value& value, std::string_view key) {
  const json::Value* found = member(value, key);
  return found != nullptr ? *found : json::Value(nullptr);
}

// The envelope of a marking command, read for its shape only; `malformed`
// names the command's own refusal.
app::Result<Mutation> envelope(const json::Value& arguments, std::string_view malformed) {
  // The reader's own error is dropped for the command's single refusal.
  json::Result<Mutation> read = read_mutation(arguments);
  if (!read) return std::unexpected(AppError("invalid_request", std::string(malformed)));
  return std::move(*read);
}

// Refuses a request made against another state of the notebook: with revision 8 stored, an
// expected revision of 7 is a conflict. The limit is checked here so that the later step to
// revision + 1 cannot pass kLastRevision.
app::Result<model::Notebook> current_notebook(base::Connection& db, const Mutation& envelope) {
  model::Notebook found = LUMARO_TRY(notebook(db, envelope.notebook_id));
  if (found.revision != envelope.expected_revision)
    return std::unexpected(AppError("revision_conflict", "The notebook changed before the page was marked."));
  if (found.revision >= static_cast<std::uint64_t>(kLastRevision))
    return std::unexpected(AppError("invalid_request", "Notebook revision limit reached."));
  return found;
}

// The notebook id goes into the lookup with the marking id, so callers must pass the notebook the
// request was checked against.
app::Result<json::Value> kept(base::Connection& db, std::string_view notebook_id, std::string_view marking_id) {
  return v3::object<json::Value>(db, Table::PageMarkings, notebook_id, marking_id);
}

// The new marking's number: one past the previous head's, restarting at 1
// when that number is not a count (or could not grow).
std::uint64_t next_number(const std::optional<json::Value>& previous) {
  // A head numbered 4 gives 5; a page without a head gives 1.
  if (!previous) return 1;
  const std::optional<std::uint64_t> number = count_member(*previous, "number");
  if (!number || *number == std::numeric_limits<std::uint64_t>::max()) return 1;
  return *number + 1;
}

// Everything after the replay, inside the transaction; any failure leaves the
// transaction to roll back.
app::Status keep_in(base::Connection& db, std::string_view command, const json::Value& arguments,
                        const Mutation& request, const std::string& command_id, json::Value& marking) {
  // Read again inside the write transaction: no other writer can move the revision between this
  // check and the update below.
  const model::Notebook book = LUMARO_TRY(current_notebook(db, request));
  // Taken from the marking's pageVersionId, which the stamping below leaves alone, so the head is
  // looked up and moved under the same key.
  const std::string key = page_key(marking);
  std::optional<json::Value> previous;
  if (const std::optional<std::string> head_id = LUMARO_TRY(head(db, book.id, key)))
    previous = LUMARO_TRY(kept(db, book.id, *head_id));

  const std::string marking_id = store::id();
  const std::string created_at = LUMARO_TRY(pages::now(db));
  // These assignments replace whatever the caller's marking held under the same names. Amending
  // marking "a", number 3, therefore yields a new id with parentId "a" and number 4.
  marking["id"] = marking_id;
  marking["notebookId"] = book.id;
  marking["parentId"] = previous ? copy_or_null(*previous, "id") : json::Value(nullptr);
  marking["number"] = next_number(previous);
  marking["createdAt"] = created_at;
  marking["notation"] = book.notation;
  // Written only after the last stamp, because keep answers with this same value and it has to
  // match the stored text.
  std::string text = json::write(marking);

  // The marking goes in before the head, whose marking_id references it.
  LUMARO_CHECK(db.execute(kInsertMarking, {marking_id, book.id, text}));
  LUMARO_CHECK(db.execute(kMoveHead, {book.id, key, marking_id}));
  // The marking's creation time also becomes the notebook's updated_at, which moves the notebook
  // to the front of the summaries.
  LUMARO_CHECK(db.execute(kMoveNotebook, {static_cast<std::int64_t>(book.revision + 1), created_at, book.id}));
  const std::string payload_hash = LUMARO_TRY(hash(command, arguments));
  // Only the id is recorded. A replay uses it to load the marking, so the command row holds no
  // second copy.
  json::Value result = json::Value::object();
  result["markingId"] = marking_id;
  LUMARO_CHECK(db.execute(kInsertCommand, {command_id, book.id, payload_hash, json::write(result)}));
  return {};
}

// Whether a line's text merely names a drawing, as these Portuguese words for a line, a point, a
// curve, a stroke and "the drawing" do, or describes a curve that curve_of recognizes. The words
// must match the whole text: "reta" does, "a reta" is not matched by the list.
bool is_drawing(std::string_view text) {
  static constexpr std::array<std::string_view, 5> kWords = {"reta", "ponto", "curva", "traço", "o desenho"};
  for (std::string_view word : kWords)
    if (text == word) return true;
  return drawing::curve_of(text).has_value();
}

// Each line of each exercise, in order, until `visit` answers false.
template <class F>
void each_line(const json::Value& exercises, F&& visit) {
  for (const json::Value& exercise : exercises) {
    const json::Value* lines = array_member(exercise, "lines");
    if (lines == nullptr) continue;
    for (const json::Value& line : *lines)
      if (!visit(line)) return;
  }
}

// The text that represents a page in a listing: the first line, over all exercises, that is text
// and not a drawing. With the lines "ponto" and "x=2", "ponto" is passed over. When no line
// serves, the practice equation is used, and null when there is none.
json::Value first_line(const json::Value& marking) {
  const json::Value* exercises = array_member(marking, "exercises");
  if (exercises == nullptr) return nullptr;
  json::Value found(nullptr);
  each_line(*exercises, [&](const json::Value& line) {
    const json::Value* text = member(line, "text");
    // True means carry on here: a line without usable text is skipped and does not end the search.
    if (text == nullptr || !text->is_string() || is_drawing(text->get_ref<const std::string&>())) return true;
    found = *text;
    return false;
  });
  if (!found.is_null()) return found;
  const json::Value* practice = member(marking, "practice");
  const json::Value* equation = practice == nullptr ? nullptr : member(*practice, "equation");
  return equation != nullptr && equation->is_string() ? *equation : json::Value(nullptr);
}

// The distinct kinds of slip in the order they first appear: lines with kinds a, b and a give [a,
// b]. A line without a slip adds nothing.
json::Value slips(const json::Value& marking) {
  json::Value listed = json::Value::array();
  const json::Value* exercises = array_member(marking, "exercises");
  if (exercises == nullptr) return listed;
  each_line(*exercises, [&](const json::Value& line) {
    const json::Value* mark = member(line, "mark");
    const json::Value* slip = mark == nullptr ? nullptr : member(*mark, "slip");
    const json::Value* kind = slip == nullptr ? nullptr : member(*slip, "kind");
    if (kind != nullptr && kind->is_string() && std::find(listed.begin(), listed.end(), *kind) == listed.end())
      listed.push_back(*kind);
    return true;
  });
  return listed;
}

// The lines of the exercise the verdict points to (the first when it points
// nowhere readable); none when there is no such exercise or it has no lines.
const json::Value* verdict_lines(const json::Value& marking) {
  const json::Value* verdict = member(marking, "verdict");
  const std::uint64_t exercise = verdict == nullptr ? 0 : count_member(*verdict, "exercise").value_or(0);
  const json::Value* exercises = array_member(marking, "exercises");
  // Exercises are counted from 0, so with two exercises an index of 2 gives none. The comparison
  // comes before the narrowing to size_t.
  if (exercises == nullptr || exercise >= exercises->size()) return nullptr;
  return array_member((*exercises)[static_cast<std::size_t>(exercise)], "lines");
}

// One state for each line, in line order, so the position in the strip is the line's index.
// "unjudged" shows as "open", while "wrong" and "given" keep their names. Any other verdict, or
// none, is "carried" when the mark's `carried` is true and "right" otherwise.
json::Value strip(const json::Value* lines) {
  json::Value states = json::Value::array();
  if (lines == nullptr) return states;
  for (const json::Value& line : *lines) {
    const json::Value* mark = member(line, "mark");
    const json::Value* verdict = mark == nullptr ? nullptr : member(*mark, "verdict");
    const std::string said = verdict != nullptr && verdict->is_string() ? verdict->get<std::string>() : std::string();
    if (said == "unjudged") {
      states.push_back("open");
    } else if (said == "wrong" || said == "given") {
      states.push_back(said);
    } else {
      const json::Value* carried = mark == nullptr ? nullptr : member(*mark, "carried");
      states.push_back(carried != nullptr && carried->is_boolean() && carried->get<bool>() ? "carried" : "right");
    }
  }
  return states;
}

bool drawn(const json::Value& line) {
  const json::Value* kind = member(line, "kind");
  return kind != nullptr && kind->is_string() && kind->get_ref<const std::string&>() == "drawn";
}

// The displayed number of the line the verdict points to: consecutive drawn
// lines on one row show as one line.
json::Value number(const json::Value& marking, const json::Value* lines) {
  const json::Value* verdict = member(marking, "verdict");
  const std::optional<std::uint64_t> line = verdict == nullptr ? std::nullopt : count_member(*verdict, "line");
  // The line is counted from 0, so it must be below the number of lines; a verdict that points
  // past the end has no number.
  if (!line || lines == nullptr || lines->size() <= *line) return nullptr;
  std::uint64_t shown = 0;
  for (std::size_t i = 0; i <= *line; ++i) {
    if (i > 0) {
      const json::Value& here = (*lines)[i];
      const json::Value& before = (*lines)[i - 1];
      const json::Value* row = member(here, "row");
      const json::Value* row_before = member(before, "row");
      // Two lines without a row, or with a null one, are not on the same row, so each of them
      // counts.
      const bool same_row = row != nullptr && !row->is_null() && row_before != nullptr && *row == *row_before;
      if (drawn(here) && drawn(before) && same_row) continue;
    }
    ++shown;
  }
  return shown;
}

// True when at least two exercises have lines and each exercise with lines has a statement object.
// Exercises without lines are passed over: two stated ones and an empty one give true, while a
// single stated one gives false.
bool statements(const json::Value& marking) {
  const json::Value* exercises = array_member(marking, "exercises");
  if (exercises == nullptr) return false;
  std::size_t with_lines = 0;
  for (const json::Value& exercise : *exercises) {
    const json::Value* lines = array_member(exercise, "lines");
    if (lines == nullptr || lines->empty()) continue;
    if (!object_member(exercise, "statement")) return false;
    ++with_lines;
  }
  return with_lines >= 2;
}

// Judged by the first row alone: an ink or drawing object there makes the page handwritten, and
// later rows are not looked at.
bool by_hand(const json::Value& marking) {
  const json::Value* rows = array_member(marking, "rows");
  if (rows == nullptr || rows->empty()) return false;
  return object_member(rows->front(), "ink") || object_member(rows->front(), "drawing");
}

}  // namespace

// A marking without a pageVersionId has the empty key. A notebook's written page is filed under
// it, so it has one head just as each photographed page does.
std::string page_key(const json::Value& marking) {
  const json::Value* version = member(marking, "pageVersionId");
  return version != nullptr && version->is_string() ? version->get<std::string>() : std::string();
}

// A page that has not been marked is an ordinary answer here: optional_row turns the missing row
// into none, and other failures pass through.
app::Result<std::optional<std::string>> head(base::Connection& db, std::string_view notebook_id,
                                             std::string_view key) {
  return optional_row(
      db.query_row(kHead, {notebook_id, key}, [](const base::Row& row) { return row.get<std::string>(0); }));
}

// Stores `marking` as the page's new head and answers it as stored. On success the caller's
// marking has been stamped and moved from; on a replay it is left alone, and the marking stored
// the first time is answered.
app::Result<json::Value> keep(Store& store, std::string_view command, const json::Value& given,
                              json::Value& marking) {
  base::Connection& db = store.connection();
  const json::Value arguments = envelope_object(given);
  // Must come before the envelope's revision is compared. A command that moved the notebook from 7
  // to 8 still expects 7 when it is repeated, and would otherwise be refused as a conflict instead
  // of getting its first answer.
  if (std::optional<json::Value> stored = LUMARO_TRY(replay(db, command, arguments))) {
    const std::string notebook_id(LUMARO_TRY(text(arguments, "notebookId")));
    const std::string marking_id(LUMARO_TRY(text(*stored, "markingId")));
    return kept(db, notebook_id, marking_id);
  }
  const Mutation request = LUMARO_TRY(envelope(arguments, "The page marking request is malformed."));
  // keep_in assigns members by name, which needs an object.
  if (!marking.is_object())
    return std::unexpected(AppError("invalid_request", "The page marking request is malformed."));
  const std::string command_id(LUMARO_TRY(text(arguments, "commandId")));

  // Immediate, as every command that writes: a deferred transaction that has
  // read cannot wait for the write lock.
  base::Transaction transaction = LUMARO_TRY(db.transaction(base::Connection::Begin::Immediate));
  LUMARO_CHECK(keep_in(db, command, arguments, request, command_id, marking));
  // The content's hash as keep_in stores it.
  const std::string payload_hash = LUMARO_TRY(hash(command, arguments));
  // The callback looks for this command's row, by id and content hash, on the connection it is
  // handed and not on `db`. The row is written in the same transaction as the marking, so finding
  // it shows that the marking was stored too.
  const bool unconfirmed = LUMARO_TRY(store.commit_settled(
      transaction, [&](base::Connection& reopened) { return command_stored(reopened, command_id, payload_hash); }));
  // The marking as stored: its text is the writer's own, which reads back as
  // the same value, so it is answered as it is rather than read again.
  json::Value answer = std::move(marking);
  // Set on the answer only, after the text was written, so the stored marking does not carry it.
  if (unconfirmed) mark_unconfirmed(answer);
  return answer;
}

// Answers one marking. A markingId names it directly, even an older one; otherwise the head of the
// given page is read, or that of the written page when no page version is given.
app::Result<json::Value> read(base::Connection& db, const json::Value& arguments) {
  const std::string notebook_id(LUMARO_TRY(text(arguments, "notebookId")));
  // Read only for its failure: an unknown notebook is refused here and does not look like a page
  // without a marking.
  LUMARO_CHECK(notebook(db, notebook_id));
  if (const json::Value* id = member(arguments, "markingId"); id != nullptr && id->is_string())
    return kept(db, notebook_id, id->get_ref<const std::string&>());
  std::string key;
  if (const json::Value* version = member(arguments, "pageVersionId"); version != nullptr && version->is_string()) {
    key = version->get<std::string>();
    // Confirms that the page version can be read for this notebook. Without it a wrong id would
    // find no head and be answered with null, as an unmarked page is.
    LUMARO_CHECK(v3::object<json::Value>(db, Table::PageVersions, notebook_id, key));
  }
  const std::optional<std::string> head_id = LUMARO_TRY(head(db, notebook_id, key));
  if (!head_id) return json::Value(nullptr);
  return kept(db, notebook_id, *head_id);
}

// Confirms that the notebook is at the expected revision and has no photographed pages, which a
// written page cannot share a notebook with.
app::Status written_page(base::Connection& db, const json::Value& arguments) {
  const Mutation request = LUMARO_TRY(envelope(arguments, "The page writing request is malformed."));
  const model::Notebook book = LUMARO_TRY(current_notebook(db, request));
  const json::Value pages = LUMARO_TRY(pages::collection(db, book.id));
  const json::Value* entries = array_member(pages, "entries");
  if (entries != nullptr && !entries->empty())
    return std::unexpected(AppError("invalid_request", "This notebook holds a photographed page."));
  return {};
}

// Gathers what a marking is made from: the finished reading's lines, and the image with its size.
// The notebook, the page version and the reading are checked in turn, so the first mismatch
// decides the refusal.
app::Result<MarkingSource> source(base::Connection& db, const json::Value& arguments) {
  const Mutation request = LUMARO_TRY(envelope(arguments, "The page marking request is malformed."));
  const model::Notebook book = LUMARO_TRY(current_notebook(db, request));
  const std::string version_id(LUMARO_TRY(text(request.payload, "pageVersionId")));
  const std::string extraction_id(LUMARO_TRY(text(request.payload, "extractionId")));
  LUMARO_CHECK(v3::object<json::Value>(db, Table::PageVersions, book.id, version_id));

  struct Attempt {
    std::string page_version_id;
    std::string status;
    std::string data;
  };
  const std::optional<Attempt> attempt = LUMARO_TRY(optional_row(db.query_row(
      kAttempt, {extraction_id, book.id}, [](const base::Row& row) -> base::Result<Attempt> {
        return Attempt{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::string>(1)),
                       LUMARO_TRY(row.get<std::string>(2))};
      })));
  if (!attempt) return std::unexpected(AppError("not_found", "This reading does not belong to the notebook."));
  // The query ties the reading only to the notebook, so a reading of another page in the same
  // notebook has to be caught here.
  if (attempt->page_version_id != version_id)
    return std::unexpected(AppError("invalid_request", "This reading belongs to another page."));
  // An "empty" reading is finished too and may be marked; any other status means there is no
  // finished reading.
  if (attempt->status != "complete" && attempt->status != "empty")
    return std::unexpected(AppError("reading_missing", "This page has no finished reading to mark."));
  const json::Value data = LUMARO_TRY(read_json<json::Value>(attempt->data));
  const std::string asset_id(LUMARO_TRY(text(data, "assetId")));
  const json::Value asset = LUMARO_TRY(v3::object<json::Value>(db, Table::ImageAssets, book.id, asset_id));

  MarkingSource found{version_id, extraction_id, json::Value::object(), json::Value::object()};
  const json::Value* lines = member(data, "lines");
  // A reading stored without lines gives an empty list, so `lines` is present in the answer.
  found.reading["lines"] = lines != nullptr ? *lines : json::Value::array();
  // Width and height come from the asset's record and not from the reading. They are given twice,
  // once with the lines and once with the image.
  found.reading["width"] = copy_or_null(asset, "width");
  found.reading["height"] = copy_or_null(asset, "height");
  found.image["assetId"] = copy_or_null(asset, "id");
  found.image["width"] = copy_or_null(asset, "width");
  found.image["height"] = copy_or_null(asset, "height");
  return found;
}

// Answers a marking that may still be amended, which is only the head of its page. If marking 5
// has replaced marking 4, a request to amend 4 is refused as stale.
app::Result<json::Value> amendable(base::Connection& db, const json::Value& arguments) {
  const Mutation request = LUMARO_TRY(envelope(arguments, "The page amending request is malformed."));
  const model::Notebook book = LUMARO_TRY(current_notebook(db, request));
  const std::string marking_id(LUMARO_TRY(text(request.payload, "markingId")));
  json::Value marking = LUMARO_TRY(kept(db, book.id, marking_id));
  // The page is taken from the stored marking itself, so the request needs to name only the
  // marking.
  const std::optional<std::string> head_id = LUMARO_TRY(head(db, book.id, page_key(marking)));
  if (!head_id || *head_id != marking_id) return std::unexpected(AppError("stale_marking", std::string(kStale)));
  return marking;
}

// Also works on a null marking, for a page not marked yet: the helpers then give null, false or an
// empty list, and the brief has the same members as for a marked page.
json::Value summary(const json::Value& marking, std::string_view notebook_id, const json::Value& page_version_id,
                    const json::Value& thumbnail_asset_id, std::string_view updated_at) {
  // Found once and shared by `number` and `strip`, so both speak of the same exercise.
  const json::Value* lines = verdict_lines(marking);
  json::Value brief = json::Value::object();
  brief["byHand"] = by_hand(marking);
  brief["firstLine"] = first_line(marking);
  brief["lesson"] = copy_or_null(marking, "lesson");
  brief["markingId"] = copy_or_null(marking, "id");
  brief["notation"] = copy_or_null(marking, "notation");
  brief["notebookId"] = notebook_id;
  brief["number"] = number(marking, lines);
  brief["pageVersionId"] = page_version_id;
  brief["practice"] = copy_or_null(marking, "practice");
  brief["slips"] = slips(marking);
  brief["statements"] = statements(marking);
  brief["strip"] = strip(lines);
  brief["thumbnailAssetId"] = thumbnail_asset_id;
  brief["updatedAt"] = updated_at;
  brief["verdict"] = copy_or_null(marking, "verdict");
  return brief;
}

// Lists the notebooks, latest change first, each with the brief of one page. A failure on any
// notebook fails the whole listing.
app::Result<json::Value> summaries(base::Connection& db) {
  struct Listed {
    std::string id;
    std::string updated_at;
  };
  base::Statement statement = LUMARO_TRY(db.prepare(kNotebooks));
  // Gathered into a vector first, so the queries made for each notebook do not run in the middle
  // of this one.
  const std::vector<Listed> books = LUMARO_TRY(base::collect(
      LUMARO_TRY(statement.query_map({}, [](const base::Row& row) -> base::Result<Listed> {
        return Listed{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::string>(1))};
      }))));

  json::Value answer = json::Value::array();
  for (const Listed& book : books) {
    const json::Value pages = LUMARO_TRY(pages::collection(db, book.id));
    const json::Value* entries = array_member(pages, "entries");
    // Stays empty for a notebook without photographed pages, which makes the head lookup below ask
    // for its written page.
    std::string key;
    json::Value version_id(nullptr);
    json::Value thumbnail_id(nullptr);
    if (entries != nullptr && !entries->empty()) {
      // Only the first page represents a notebook; markings of its later pages do not show in the
      // listing.
      const json::Value& first = entries->front();
      key = LUMARO_TRY(text(first, "pageVersionId"));
      const json::Value* turns = member(first, "quarterTurns");
      if (turns == nullptr || !turns->is_number_integer()) return std::unexpected(invalid_data());
      // The quarter turns are part of the lookup, so a turned page gets the thumbnail made for
      // that turn. They must be an integer, as checked above.
      thumbnail_id = LUMARO_TRY(db.query_row(kThumbnail, {key, turns->get<std::int64_t>(), pages::kImageProfile},
                                             [](const base::Row& row) { return row.get<std::string>(0); }));
      version_id = key;
    }
    const std::optional<std::string> head_id = LUMARO_TRY(head(db, book.id, key));
    // A notebook without photographed pages is listed only once its written
    // page has been marked.
    if (version_id.is_null() && !head_id) continue;
    // A photographed page without a head goes on with a null marking, so it is still listed.
    const json::Value marking = head_id ? LUMARO_TRY(kept(db, book.id, *head_id)) : json::Value(nullptr);
    answer.push_back(summary(marking, book.id, version_id, thumbnail_id, book.updated_at));
  }
  return answer;
}

}  // namespace marking

// Passes the arguments as they came, because keep applies envelope_object itself before it looks
// for a replay.
app::Result<json::Value> Store::keep_marking(std::string_view command, const json::Value& arguments,
                                             json::Value& marking) {
  return marking::keep(*this, command, arguments, marking);
}

app::Result<json::Value> Store::page_marking(const json::Value& arguments) {
  return marking::read(*connection_, arguments);
}

// Unlike keep, written_page, source and amendable expect arguments already put through
// envelope_object, so these entries apply it first.
app::Status Store::written_page(const json::Value& arguments) {
  return marking::written_page(*connection_, envelope_object(arguments));
}

app::Result<MarkingSource> Store::marking_source(const json::Value& arguments) {
  return marking::source(*connection_, envelope_object(arguments));
}

app::Result<json::Value> Store::amendable_marking(const json::Value& arguments) {
  return marking::amendable(*connection_, envelope_object(arguments));
}

app::Result<json::Value> Store::page_marking_summaries() { return marking::summaries(*connection_); }

}  // namespace lumaro::store
