// "amend_page_marking": the learner corrects what was read of one line of a
// photographed page (its text replaced, a missed line inserted, a stray one
// removed); every exercise of the page is marked again and the result kept as
// the page's newest marking. The marking amended stays as it was.
//
// The marking is worked on as the JSON the store kept, so that members this
// command does not change (a line's box and places, the learner's left-out
// sentences, the parts' labels) pass through as they were.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/marker/parts.hpp"
#include "app/marking/commands.hpp"
#include "app/marking/keeping.hpp"
#include "app/marking/verdicts.hpp"
#include "app/practice/practice.hpp"
#include "app/practice/texts.hpp"
#include "app/store/store.hpp"
#include "core/json/record.hpp"
#include "core/reading/characters.hpp"
#include "core/reading/forms.hpp"

namespace lumaro::service::marking {
namespace {

// Used both to look up an earlier answer and to keep the new one, so the two must go on sharing
// this name.
constexpr std::string_view kAmend = "amend_page_marking";
// Limits the lines of one exercise, and is checked only when a line is inserted.
constexpr std::size_t kMostLines = 100;
constexpr std::size_t kMostCharacters = 240;

model::AppError refused(std::string_view message) { return model::AppError("invalid_request", std::string(message)); }
model::AppError no_change() { return refused("Name the change: replace, insert or remove, and its line."); }
model::AppError empty_line() { return refused("Write the line: an empty line is not kept."); }

// Looks a key up without ever adding it, and gives a shared null for a missing key or a value that
// is not an object. Calls can therefore be nested, as in member(member(line, "mark"), "code"). The
// result refers into `value`, which must outlive it.
const json::Value& member(const json::Value& value, std::string_view key) {
  static const json::Value none;
  if (!value.is_object()) return none;
  const auto found = value.find(key);
  return found == value.end() ? none : *found;
}

// A whole number from 0, written without a fraction.
std::optional<std::size_t> position(const json::Value& value) {
  if (value.is_number_unsigned()) return value.get<std::size_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<std::size_t>();
  return std::nullopt;
}

// The text of a change, trimmed: not empty, at most 240 characters.
app::Result<std::string> line_text(const json::Value& change) {
  const json::Value& text = member(change, "text");
  if (!text.is_string()) return std::unexpected(empty_line());
  // The limit applies to the trimmed text and counts characters, not bytes, so spaces at the ends
  // cost nothing and a symbol such as ² counts once.
  const std::string_view trimmed = lumaro::marking::trim(text.get_ref<const std::string&>());
  if (trimmed.empty() || lumaro::marking::character_count(trimmed) > kMostCharacters)
    return std::unexpected(empty_line());
  return std::string(trimmed);
}

// The kind follows from the text alone, so a corrected line may change from "line" to "check" or
// back.
std::string kind_of(std::string_view text) { return lumaro::marking::forms::check_of(text) ? "check" : "line"; }

// A step's stored position: negative ones as they are, anything not whole as 0.
std::int64_t step_at(const json::Value& step) {
  const json::Value& at = member(step, "at");
  if (at.is_number_integer()) return at.get<std::int64_t>();
  if (at.is_number_unsigned()) return static_cast<std::int64_t>(at.get<std::uint64_t>());
  return 0;
}

// Moves the steps at or after `from` (insert) or after it (remove) by `by`.
void move_steps(json::Value& exercise, std::size_t from, bool inserted) {
  json::Value& steps = exercise["steps"];
  if (!steps.is_array()) return;
  // Signed, because stored positions may be negative: compared as unsigned numbers, −1 would count
  // as a huge position and be moved.
  const auto edge = static_cast<std::int64_t>(from);
  for (json::Value& step : steps) {
    const std::int64_t at = step_at(step);
    // Inserting at 2 turns steps at 1, 2, 3 into 1, 3, 4, so each stays with its line. Removing at
    // 2 turns them into 1, 2, 2: the step at 2 keeps its number, which now belongs to the line
    // that moved up.
    if (inserted && at >= edge) step["at"] = at + 1;
    if (!inserted && at > edge) step["at"] = at - 1;
  }
}

// Applies the change to one exercise's lines and steps.
app::Status apply(json::Value& exercise, const json::Value& change) {
  json::Value& lines = exercise["lines"];
  const std::size_t count = lines.size();
  const json::Value& kind = member(change, "kind");
  const std::optional<std::size_t> at = position(member(change, "at"));
  // A kind that is missing or not a string becomes an empty name, which matches none of the
  // branches and ends in the refusal at the bottom.
  const std::string_view name = kind.is_string() ? std::string_view(kind.get_ref<const std::string&>()) : "";
  if (name == "replace" && at && *at < count) {
    // The text is checked before the line is touched, so a refused text leaves the exercise as it
    // was.
    std::string text = LUMARO_TRY(line_text(change));
    json::Value& line = lines[*at];
    if (!line.is_object()) line = json::Value::object();
    // Members not set here, such as the box and whether the line is joined, stay with the line. A
    // drawn line becomes a written one, since its kind is overwritten. The number of lines is the
    // same, so no step moves.
    line["kind"] = kind_of(text);
    line["text"] = std::move(text);
    line["source"] = "correction";
    line["confidence"] = nullptr;
    return {};
  }
  // Inserting at `count` is allowed and appends, whereas replace and remove need a line that
  // exists.
  if (name == "insert" && at && *at <= count && count < kMostLines) {
    std::string text = LUMARO_TRY(line_text(change));
    // The entries of a braced list are evaluated in order, so kind_of reads the text before the
    // next entry moves it away. The blank mark only holds the place until the exercise is marked
    // again.
    json::Value line{{"kind", kind_of(text)},
                     {"text", std::move(text)},
                     {"source", "correction"},
                     {"confidence", nullptr},
                     {"joined", *at > 0},
                     {"box", nullptr},
                     {"from", json::Value::array()},
                     {"mark", json::to_value(marker::Mark::blank())}};
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*at), std::move(line));
    move_steps(exercise, *at, true);
    return {};
  }
  if (name == "remove" && at && *at < count) {
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*at));
    // The new first line has no line above it to be joined to.
    if (*at == 0 && !lines.empty() && lines[0].is_object()) lines[0]["joined"] = false;
    move_steps(exercise, *at, false);
    return {};
  }
  // Reached by an unknown kind, a missing or out-of-range position, and an insert into an exercise
  // that already has 100 lines.
  return std::unexpected(no_change());
}

// Rebuilds the marker's input from the stored lines. Each stored line gives exactly one entry,
// even when its text is missing, because the marks are later written back by index.
std::vector<marker::LineIn> marker_lines(const json::Value& lines) {
  std::vector<marker::LineIn> made;
  if (!lines.is_array()) return made;
  for (const json::Value& line : lines) {
    marker::LineIn in;
    const json::Value& text = member(line, "text");
    in.text = text.is_string() ? text.get<std::string>() : std::string();
    const json::Value& joined = member(line, "joined");
    in.joined = joined.is_boolean() && joined.get<bool>();
    in.drawn = member(line, "kind") == "drawn";
    const json::Value& code = member(member(line, "mark"), "code");
    // A drawn line takes its drawing code from the mark it was kept with. Codes without the
    // "drawing_" prefix are results of marking and are not fed back in.
    if (in.drawn && code.is_string() && code.get_ref<const std::string&>().starts_with("drawing_"))
      in.drawing_code = code.get<std::string>();
    made.push_back(std::move(in));
  }
  return made;
}

}  // namespace

Task<Answer> amend_page_marking(AppService& service, std::string, json::Value args) {
  // A repeated request is answered from what was kept, before anything is loaded or marked, so the
  // same change is not applied twice.
  if (app::Result<std::optional<json::Value>> earlier = replayed(service, kAmend, args); !earlier)
    co_return std::unexpected(std::move(earlier.error()));
  else if (*earlier)
    co_return std::move(**earlier);

  app::Result<const notation::Notation*> notation = notation_of(service, args);
  if (!notation) co_return std::unexpected(std::move(notation.error()));
  json::Value marking;
  {
    // The guard lives only in this block, so the store is released before the marking below is
    // awaited.
    app::Result<StoreGuard> store = service.store();
    if (!store) co_return std::unexpected(std::move(store.error()));
    app::Result<json::Value> found = (*store)->amendable_marking(args);
    if (!found) co_return std::unexpected(std::move(found.error()));
    marking = std::move(*found);
  }
  if (member(marking, "pageVersionId").is_null())
    co_return std::unexpected(refused("A written page is changed by writing it."));

  const json::Value& payload = member(args, "payload");
  const json::Value& change = member(payload, "change");
  // A copy, so the change and the new marks leave `marking` untouched; its other members are still
  // read from it further down.
  json::Value exercises = member(marking, "exercises");
  if (!exercises.is_array()) exercises = json::Value::array();
  const std::optional<std::size_t> chosen = position(member(payload, "exercise"));
  if (!chosen || *chosen >= exercises.size()) co_return std::unexpected(refused("Name the exercise of the line."));
  json::Value& exercise = exercises[*chosen];
  if (!member(exercise, "lines").is_array()) co_return std::unexpected(refused("The exercise holds no lines."));
  // A refused change returns here, before anything has been marked or kept.
  if (app::Status changed = apply(exercise, change); !changed) co_return std::unexpected(std::move(changed.error()));

  const json::Value& practice = member(marking, "practice");
  std::vector<std::string> facts;
  if (practice.is_object()) facts = facts_in(practice);

  std::vector<verdict::Verdict> verdicts;
  for (std::size_t i = 0; i < exercises.size(); ++i) {
    json::Value& each = exercises[i];
    std::vector<marker::LineIn> lines = marker_lines(member(each, "lines"));
    // Copied now because the lines are moved into the marker's input, while the verdict still
    // needs the first text afterwards.
    const std::string first = lines.empty() ? std::string() : lines.front().text;
    // Only the page's first exercise is marked against the practice's problem.
    std::optional<std::string> problem;
    if (i == 0 && practice.is_object()) problem = practised_problem(practice, first, **notation);
    // Each exercise is given to the marker in a run of its own, with the same facts each time. Its
    // marks are those of the last unit returned, or none if no unit came back.
    std::vector<std::vector<marker::LineIn>> one;
    one.push_back(std::move(lines));
    Task<app::Result<std::vector<marker::MarkedUnit>>> marking_run = marker::mark_parts_given(
        service.shared_from_this(), std::move(one), facts, **notation, std::move(problem));
    app::Result<std::vector<marker::MarkedUnit>> units = co_await marking_run;
    if (!units) co_return std::unexpected(std::move(units.error()));
    const std::vector<marker::Mark> marks = units->empty() ? std::vector<marker::Mark>() : units->back().marked.lines;
    verdict::Verdict verdict = verdict::exercise_verdict(i, first, marks);
    if (each.is_object() && each["lines"].is_array()) {
      json::Value& kept = each["lines"];
      // Stops at the shorter of the two lists, so a line without a new mark keeps the one it had.
      for (std::size_t l = 0; l < kept.size() && l < marks.size(); ++l)
        if (kept[l].is_object()) kept[l]["mark"] = json::to_value(marks[l]);
    }
    if (each.is_object()) each["verdict"] = json::to_value(verdict);
    verdicts.push_back(std::move(verdict));
  }

  json::Value amended = json::Value::object();
  // These members are carried over by name, and one that the old marking lacks is written as null.
  // A new member of a marking has to be added here to survive an amendment.
  for (const std::string_view key : {"pageVersionId", "extractionId", "rules", "image", "practice", "lesson"})
    amended[std::string(key)] = member(marking, key);
  amended["marker"] = marker::kMarker;
  amended["exercises"] = std::move(exercises);
  amended["verdict"] = json::to_value(verdict::page_verdict(verdicts));
  co_return keep(service, kAmend, args, std::move(amended));
}

}  // namespace lumaro::service::marking
