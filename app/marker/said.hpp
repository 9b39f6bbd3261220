// The claim reader's entry: what one exercise's lines claim, judged line by
// line in a scratch notebook of its own.
//
// `mark_said` is the one seam between the marking run and the reading of
// claims: the run hands it each exercise and takes back one mark per line.
// The body behind it here reads the kinds of claim the judges of working know:
// a written point is a starting point; a drawn straight line is judged as a
// graph or through the points above it; arithmetic (divisions with remainder,
// checks of the line above, bare calculations) is judged by undoing it; every
// other line is a step of working, judged against the thread it is joined to
// or the most recent threads, or the start of a thread of its own. A value a
// right line states is known from the next line on. Problems, facts,
// sentences, systems, check lines, curves and the other claims are read by the
// full claim reader, which takes this seam's place.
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
// The same over any channel to a scratch service (`send_to` of one, or a
// channel that watches what the marker asks).
Task<app::Result<Said>> mark_said(Send send, std::vector<LineIn> lines, std::optional<std::string> problem,
                                  std::vector<std::string> facts,
                                  std::vector<std::pair<std::size_t, std::string>> sentences,
                                  const notation::Notation* row);

}  // namespace lumaro::service::marker
