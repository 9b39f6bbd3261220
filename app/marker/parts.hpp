// Marking the exercises of a page as units.
//
// A page's exercises do not always stand alone: "b)" may carry on the working
// of "a)", and a check line «x = 3 : ...» may check the answer found above it.
// Such an exercise is a part of the exercise above: its lines are marked
// together with those above, as one unit, so that the working it continues is
// there to judge it against. Every unit is marked again, whole, each time it
// gains a part; the last marking stands.
//
// All the units of a page are marked in one marking run (run.hpp): one
// permit, one scratch service, removed when the page is done.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/marker/records.hpp"
#include "app/model/error.hpp"
#include "app/service/service.hpp"
#include "core/notation/notation.hpp"

namespace lumaro::service::marker {

// Sentences of a unit, each with the position in the unit's lines of the first
// line of the exercise it belongs to.
using Numbered = std::vector<std::pair<std::size_t, std::string>>;

// One marked unit: the positions of the exercises it covers (the one that
// opened it, then its parts in page order) and one mark per line of them.
struct MarkedUnit {
  std::vector<std::size_t> positions;
  Marked marked;

  bool operator==(const MarkedUnit&) const = default;
};

// Marks one unit's lines in the scratch service, with its numbered sentences
// and the problem (given only to the page's first unit).
using MarkUnit = std::function<Task<app::Result<Marked>>(std::shared_ptr<AppService> scratch, std::vector<LineIn> lines,
                                                         Numbered sentences, std::optional<std::string> problem)>;

// Marks the exercises of a page, in page order, as units. `sentences` holds
// each exercise's own sentences by position and may be shorter than
// `exercises`. Fails with the marking run's failures and with the first
// failure of the marker; nothing is returned then.
Task<app::Result<std::vector<MarkedUnit>>> mark_parts_said(std::shared_ptr<AppService> service,
                                                           std::vector<std::vector<LineIn>> exercises,
                                                           std::vector<std::string> facts,
                                                           std::vector<std::vector<std::string>> sentences,
                                                           const notation::Notation& notation,
                                                           std::optional<std::string> problem);
// The same for exercises that have no sentences.
Task<app::Result<std::vector<MarkedUnit>>> mark_parts_given(std::shared_ptr<AppService> service,
                                                            std::vector<std::vector<LineIn>> exercises,
                                                            std::vector<std::string> facts,
                                                            const notation::Notation& notation,
                                                            std::optional<std::string> problem);

// The marking run of `mark_parts_said` with the units marked by `mark`.
Task<app::Result<std::vector<MarkedUnit>>> mark_parts(std::shared_ptr<AppService> service,
                                                      std::vector<std::vector<LineIn>> exercises,
                                                      std::vector<std::vector<std::string>> sentences,
                                                      const notation::Notation& notation,
                                                      std::optional<std::string> problem, MarkUnit mark);

// Whether `exercise` goes on from the unit above, given the unit's lines and
// the marks of its latest marking (only lines with a mark count). An exercise
// opening with a check line goes on when the threaded working above holds a
// relation; any other goes on when its first line follows from the latest
// accepted line above that is no check, which a two-line marking in the
// scratch service decides.
Task<app::Result<bool>> goes_on(std::shared_ptr<AppService> scratch, const std::vector<LineIn>& exercise,
                                const std::vector<LineIn>& unit, const std::vector<Mark>& marks,
                                const notation::Notation& notation);

}  // namespace lumaro::service::marker
