// The claim reader's entry: what one exercise's lines claim, judged line by
// line in a scratch notebook of its own.
//
// `mark_said` is the one seam between a marking and the reading of claims: it
// puts the exercise's problem and facts into the notebook, reads the values
// and intervals its sentences state and the system its problem or first two
// lines make, then hands each line to exactly one judge (a preset code, a
// derivative claim, a check line, a drawn curve, a line under the system, a
// written point, an axis, a drawn line of the plane, arithmetic, and finally
// a step of working) and writes exactly one mark per line. A last pass marks
// the working carried from a wrong first line and names the right line of
// division slips. A line whose keyboard signs can be read two ways ("+-" or
// "!=" right after an operand) is marked as its signs read and, where that
// does not make it right, as written too, each reading carried down the page
// as a state of the working; the reading under which the working holds is
// the one kept.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/marker/engine.hpp"
#include "app/marker/records.hpp"
#include "app/service/service.hpp"
#include "core/notation/notation.hpp"

namespace lumaro::service::marker {

// The marking of one exercise and the scratch notebook it was marked in.
struct Said {
  Marked marked;
  json::Value notebook;
};

// Marks the lines of one exercise in a fresh notebook of the scratch service.
// `problem`, `facts` and `sentences` (each with the position of the line it
// stands before) come from a page's exercise; the marking run gives none.
Task<app::Result<Said>> mark_said(std::shared_ptr<AppService> scratch, std::vector<LineIn> lines,
                                  std::optional<std::string> problem, std::vector<std::string> facts,
                                  std::vector<std::pair<std::size_t, std::string>> sentences,
                                  const notation::Notation* row);
// As the first `mark_said`, answering only the marking, which the service's
// memo keeps by the exact inputs (the lines with their codes and flags, the
// problem, facts, sentences and notation): a marking does not depend on
// anything else, so a page marked again with the same lines, or an exercise
// marked once for the page and once to see whether the next goes on from it,
// is marked once. Failures are never kept.
Task<app::Result<Marked>> marked_in(std::shared_ptr<AppService> scratch, std::vector<LineIn> lines,
                                    std::optional<std::string> problem, std::vector<std::string> facts,
                                    std::vector<std::pair<std::size_t, std::string>> sentences,
                                    const notation::Notation* row);
// The marking `marked_in` would answer from the memo alone for these inputs,
// if the memo holds it.
std::optional<Marked> remembered_marking(Memo& memo, const std::vector<LineIn>& lines,
                                         const std::optional<std::string>& problem,
                                         const std::vector<std::string>& facts,
                                         const std::vector<std::pair<std::size_t, std::string>>& sentences,
                                         const notation::Notation& row);
// The same over any channel to a scratch service (`send_to` of one, or a
// channel that watches what the marker asks).
Task<app::Result<Said>> mark_said(Send send, std::vector<LineIn> lines, std::optional<std::string> problem,
                                  std::vector<std::string> facts,
                                  std::vector<std::pair<std::size_t, std::string>> sentences,
                                  const notation::Notation* row);

}  // namespace lumaro::service::marker
