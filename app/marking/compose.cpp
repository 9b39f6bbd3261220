/*
 * Builds the page in one pass over the units. Each unit gathers the lines of its exercises, its
 * statement and verdict are worked out from lines and marks together, and only then are both moved
 * into kept lines. The page's verdict comes last, from the exercises' verdicts. Lines and marks
 * are paired by index throughout, so whatever adds a line must add its mark at the same place.
 */
#include "app/marking/compose.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "app/practice/practice.hpp"

namespace lumaro::service::marking {
namespace {

using lumaro::marking::choice::ChosenLine;
using lumaro::marking::choice::Exercise;
using lumaro::marking::choice::LineBox;

ChosenLine drawn_line(const LineBox& box) {
  ChosenLine line;
  line.text = std::string(kDrawingText);
  line.kind = "drawn";
  line.box = box;
  line.confidence = nullptr;
  return line;
}

KeptLine kept_line(ChosenLine line, marker::Mark mark) {
  KeptLine kept;
  kept.text = std::move(line.text);
  kept.joined = line.joined;
  kept.kind = std::move(line.kind);
  kept.source = "reading";
  kept.confidence = std::move(line.confidence);
  kept.box = line.box;
  kept.from = std::move(line.from);
  kept.mark = std::move(mark);
  return kept;
}

// The empty list is refused first: all_of holds for an empty list, and compose takes the front
// position of every unit that passes.
bool covered(const marker::MarkedUnit& unit, std::size_t exercises) {
  return !unit.positions.empty() &&
         std::all_of(unit.positions.begin(), unit.positions.end(), [&](std::size_t at) { return at < exercises; });
}

}  // namespace

Unkept compose(store::MarkingSource source, lumaro::marking::choice::Chosen choice,
               std::vector<marker::MarkedUnit> units, std::optional<json::Value> practice,
               std::optional<json::Value> lesson, const notation::Notation& notation) {
  // Dropping units before the loop lets the test for the last unit below find the last one kept;
  // were a bad final unit skipped inside the loop, the drawings would be lost with it.
  std::erase_if(units, [&](const marker::MarkedUnit& unit) { return !covered(unit, choice.exercises.size()); });

  Unkept page;
  for (std::size_t p = 0; p < units.size(); ++p) {
    marker::MarkedUnit& unit = units[p];
    const Exercise& opened = choice.exercises[unit.positions.front()];
    KeptExercise kept;
    kept.label = opened.label;
    std::vector<ChosenLine> lines = opened.lines;
    kept.left_out = opened.leftOut;
    for (std::size_t i = 1; i < unit.positions.size(); ++i) {
      const Exercise& part = choice.exercises[unit.positions[i]];
      // The step holds the index its first line is about to take: an exercise of 3 lines with
      // parts of 2 and 1 gives steps at 3 and 5.
      kept.steps.push_back(Step{part.label, lines.size()});
      lines.insert(lines.end(), part.lines.begin(), part.lines.end());
      kept.left_out.insert(kept.left_out.end(), part.leftOut.begin(), part.leftOut.end());
    }
    std::vector<marker::Mark>& marks = unit.marked.lines;
    if (p + 1 == units.size()) {
      for (const LineBox& box : choice.drawings) {
        lines.push_back(drawn_line(box));
        marks.push_back(marker::Mark::blank(std::string(kDrawingPhoto)));
      }
    }

    std::vector<std::string> texts;
    texts.reserve(lines.size());
    for (const ChosenLine& line : lines) texts.push_back(line.text);
    // Statement and verdict read the line texts and the marks, so both must come before the loop
    // that moves them out.
    kept.statement = statement_of(texts, marks, notation);
    kept.verdict = verdict::exercise_verdict(p, lines.empty() ? std::string_view() : lines.front().text, marks);

    const std::size_t paired = std::min(lines.size(), marks.size());
    kept.lines.reserve(paired);
    for (std::size_t i = 0; i < paired; ++i) kept.lines.push_back(kept_line(std::move(lines[i]), std::move(marks[i])));
    page.exercises.push_back(std::move(kept));
  }

  std::vector<verdict::Verdict> verdicts;
  verdicts.reserve(page.exercises.size());
  for (const KeptExercise& exercise : page.exercises) verdicts.push_back(exercise.verdict);
  page.verdict = verdict::page_verdict(verdicts);
  page.page_version_id = std::move(source.page_version_id);
  page.extraction_id = std::move(source.extraction_id);
  page.image = std::move(source.image);
  page.rules = choice.rules;
  page.marker = marker::kMarker;
  page.practice = practice ? std::move(*practice) : json::Value(nullptr);
  page.lesson = lesson ? std::move(*lesson) : json::Value(nullptr);
  page.drawings = std::move(choice.drawings);
  return page;
}

}  // namespace lumaro::service::marking
