// "write_page": a page written in the application, marked as one exercise.
//
// The rows become lines in page order (a handwritten row or a drawing may give
// several), all of one thread of working; each line remembers the row it came
// from, so the page can show every mark beside its row, and the rows are kept
// as they came so that the page can be written again from the marking.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/marker/parts.hpp"
#include "app/marking/commands.hpp"
#include "app/marking/drawings.hpp"
#include "app/marking/hand.hpp"
#include "app/marking/keeping.hpp"
#include "app/marking/records.hpp"
#include "app/marking/rows.hpp"
#include "app/practice/practice.hpp"
#include "app/practice/texts.hpp"
#include "app/store/store.hpp"
#include "core/json/record.hpp"
#include "core/reading/forms.hpp"

namespace lumaro::service::marking {
namespace {

constexpr std::string_view kWritePage = "write_page";
// Counts lines, not rows: a page within the row limit can still exceed this, because one row may
// give several lines.
constexpr std::size_t kMostLines = 100;

model::AppError refused(std::string_view message) { return model::AppError("invalid_request", std::string(message)); }

// The lines of the page, growing in step, one entry per line.
struct PageLines {
  struct Source {
    std::size_t row = 0;
    // A view is enough because it is set from string literals, which outlive every copy of the
    // Source.
    std::string_view kind;  // "typed", "drawing", "hand" or "correction"
    std::optional<double> confidence;
  };
  // texts, sources, codes and names share one index, the line's position on the page.
  std::vector<std::string> texts;
  std::vector<Source> sources;
  std::vector<std::optional<std::string>> codes;
  std::vector<std::optional<std::string>> names;
  // One entry per row, not per line; Source::row is the index into it. A typed row followed by a
  // handwritten row of two lines gives three texts from rows 0, 1 and 1, but two entries here.
  std::vector<json::Value> rows;

  // Lines are added through this method alone, which keeps the four lists at equal length.
  void add(std::string text, Source source, std::optional<std::string> code = std::nullopt,
           std::optional<std::string> name = std::nullopt) {
    texts.push_back(std::move(text));
    sources.push_back(source);
    codes.push_back(std::move(code));
    names.push_back(std::move(name));
  }
};

// The rows as lines, or the refusal of the first row that gives none.
app::Result<PageLines> lines_of(std::vector<RowIn> rows, const std::optional<std::string>& practice_point) {
  PageLines page;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (auto* typed = std::get_if<row::Typed>(&rows[r])) {
      page.add(typed->text, {r, "typed", std::nullopt});
      page.rows.push_back(json::Value{{"text", typed->text}});
    } else if (auto* drawn = std::get_if<row::Drawing>(&rows[r])) {
      // The ink is read before it is moved into the kept row below.
      const std::vector<drawing::Read> readings = drawing_read(drawn->referencial, drawn->ink);
      if (readings.empty()) return std::unexpected(refused("A drawing holds nothing that can be read."));
      // The range is evaluated once, before the first add, so page.texts holds just the lines of
      // earlier rows when it is passed.
      for (DrawnLine& line : drawing_lines(readings, page.texts, practice_point))
        page.add(std::move(line.text), {r, "drawing", std::nullopt}, std::move(line.code), std::move(line.name));
      page.rows.push_back(
          json::Value{{"drawing", {{"ink", std::move(drawn->ink)}, {"referencial", drawn->referencial.json_value()}}}});
    } else {
      auto& hand = std::get<row::Hand>(rows[r]);
      // The line above may come from a row of any kind; it is a copy, so it stays valid while
      // page.texts grows.
      const std::optional<std::string> above =
          page.texts.empty() ? std::nullopt : std::optional<std::string>(page.texts.back());
      std::vector<std::string> lines = hand_lines(hand.text, above);
      if (lines.empty()) return std::unexpected(refused("A row written by hand holds nothing that can be a line."));
      const std::string_view kind = hand.corrected ? "correction" : "hand";
      // All lines of the row share its confidence, since it was given for the row as a whole.
      for (std::string& line : lines) page.add(std::move(line), {r, kind, hand.confidence});
      json::Value record{{"text", std::move(hand.text)},
                         {"ink", std::move(hand.ink)},
                         {"confidence", hand.confidence ? json::Value(*hand.confidence) : json::Value(nullptr)}};
      // The key is written only when true, so a kept row without it was not corrected.
      if (hand.corrected) record["corrected"] = true;
      page.rows.push_back(std::move(record));
    }
  }
  // Checked once all rows are turned into lines: 100 lines pass, 101 are refused.
  if (page.texts.size() > kMostLines) return std::unexpected(refused("A page holds 100 lines at most."));
  return page;
}

// The texts and codes are copied, not moved, because the page's own lists are needed again for the
// verdict and the kept lines.
std::vector<marker::LineIn> marker_lines(const PageLines& page) {
  std::vector<marker::LineIn> lines;
  lines.reserve(page.texts.size());
  for (std::size_t i = 0; i < page.texts.size(); ++i)
    lines.push_back(marker::LineIn{.text = page.texts[i],
                                   .drawing_code = page.codes[i],
                                   .joined = i > 0,
                                   .drawn = page.sources[i].kind == "drawing"});
  return lines;
}

std::string line_kind(const PageLines::Source& source, std::string_view text) {
  // A drawing is settled first, so its text is not tested for being a check.
  if (source.kind == "drawing") return "drawn";
  return lumaro::marking::forms::check_of(text) ? "check" : "line";
}

}  // namespace

// Each step that can fail returns its error at once, and the checks on the arguments and the store
// come before the marking. The result is kept as the last step, so a page refused on the way is
// not kept.
Task<Answer> write_page(AppService& service, std::string, json::Value args) {
  // An earlier answer to the same command is returned as it is, before any argument is examined or
  // any line marked.
  if (app::Result<std::optional<json::Value>> earlier = replayed(service, kWritePage, args); !earlier)
    co_return std::unexpected(std::move(earlier.error()));
  else if (*earlier)
    co_return std::move(**earlier);

  app::Result<std::optional<json::Value>> practice = practice_of(args);
  if (!practice) co_return std::unexpected(std::move(practice.error()));
  std::optional<std::string> point;
  // contains() must come first: on a value that is not const, indexing a missing key would insert
  // a null, and this same practice is kept with the page later.
  if (*practice && (**practice).contains("point") && (**practice)["point"].is_string())
    point = (**practice)["point"].get<std::string>();
  app::Result<std::optional<json::Value>> lesson = lesson_of(args);
  if (!lesson) co_return std::unexpected(std::move(lesson.error()));
  app::Result<std::vector<RowIn>> rows = rows_in(args);
  if (!rows) co_return std::unexpected(std::move(rows.error()));
  app::Result<const notation::Notation*> notation = notation_of(service, args);
  if (!notation) co_return std::unexpected(std::move(notation.error()));
  {
    // The guard lives in its own block so that it is gone before the coroutine suspends for the
    // marking.
    app::Result<StoreGuard> store = service.store();
    if (!store) co_return std::unexpected(std::move(store.error()));
    if (app::Status fits = (*store)->written_page(args); !fits) co_return std::unexpected(std::move(fits.error()));
  }

  app::Result<PageLines> page = lines_of(std::move(*rows), point);
  if (!page) co_return std::unexpected(std::move(page.error()));

  // Without a practice this stays default-constructed, and its facts and problem are passed to the
  // marker in that state.
  Practised read;
  if (*practice) read = practised(**practice, page->texts.empty() ? std::string_view() : page->texts.front(), **notation);
  std::vector<std::vector<marker::LineIn>> exercises;
  // The whole page goes in as one exercise, which is why just the first unit is read below.
  exercises.push_back(marker_lines(*page));
  Task<app::Result<std::vector<marker::MarkedUnit>>> marking = marker::mark_parts_given(
      service.shared_from_this(), std::move(exercises), std::move(read.facts), **notation, std::move(read.problem));
  app::Result<std::vector<marker::MarkedUnit>> units = co_await marking;
  if (!units) co_return std::unexpected(std::move(units.error()));
  if (units->empty()) co_return std::unexpected(model::AppError("internal_error", "The page was not marked."));
  // A reference into units, whose marks are moved out one by one in the loop below.
  std::vector<marker::Mark>& marks = units->front().marked.lines;

  KeptExercise exercise;
  // Must run before that loop, which empties both the texts and the marks this verdict is computed
  // from.
  exercise.verdict =
      verdict::exercise_verdict(0, page->texts.empty() ? std::string_view() : page->texts.front(), marks);
  // Lines and marks are paired by position, and the smaller count keeps the index within both
  // lists.
  const std::size_t paired = std::min(page->texts.size(), marks.size());
  for (std::size_t i = 0; i < paired; ++i) {
    const PageLines::Source& source = page->sources[i];
    KeptLine line;
    // The kind is worked out from the text, so this has to come before the text is moved on the
    // next line.
    line.kind = line_kind(source, page->texts[i]);
    line.text = std::move(page->texts[i]);
    line.joined = i > 0;
    line.source = std::string(source.kind);
    line.confidence = source.confidence ? json::Value(*source.confidence) : json::Value(nullptr);
    line.row = source.row;
    line.name = std::move(page->names[i]);
    line.mark = std::move(marks[i]);
    exercise.lines.push_back(std::move(line));
  }

  Unkept written;
  written.image = nullptr;
  written.practice = *practice ? std::move(**practice) : json::Value(nullptr);
  written.lesson = *lesson ? std::move(**lesson) : json::Value(nullptr);
  written.rows = std::move(page->rows);
  // With a single exercise, the page's verdict equals that exercise's. It is read here before the
  // exercise is moved into the list.
  written.verdict = verdict::page_verdict(std::vector{exercise.verdict});
  written.exercises.push_back(std::move(exercise));
  // Keeps the result under the same command name and arguments that the replay test at the top
  // looks up.
  co_return keep(service, kWritePage, args, json::to_value(written));
}

}  // namespace lumaro::service::marking
