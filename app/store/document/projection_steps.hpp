// The per-element steps of the page's picture of a notebook's document.
//
// The projection lists a document's lines in summary form, leaving out lines
// that logic working steps conclude (they are shown inside their proofs), and
// a line accepted from page readings carries one source record per passage.
// These steps only read; each record is read by its id within the notebook.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/foundation/item.hpp"
#include "app/model/error.hpp"
#include "app/model/refs.hpp"
#include "app/pages/passage.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::foundation {

// How many characters (Unicode scalar values) of a line's text a summary keeps.
inline constexpr std::size_t kSummaryCharacters = 160;

// The summary of one item version: {"authoredText" (its first 160
// characters), "contextVersionId", "family", "functionDomain", "itemId",
// "kind", "scopeId", "versionId"}. "kind" is the meaning's payload "kind" when
// that is a text (the empty text included), else "text"; "functionDomain" is
// the payload's "domain" only for the kind "functionSpec".
json::Value item_summary(const lumaro::foundation::Item& item);

// What one working step concludes: the item id, when it is a logic step
// whose conclusion names an item id as text; `read` is false for a step that
// could not be read (which concludes nothing).
struct StepConclusion {
  bool read = false;
  std::optional<std::string> item_id;
};

// What each of `step_ids` concludes, in order. A stored step never changes,
// so what it concludes is the same whenever it is read: the steps `known`
// answers for (null: not known) are taken from it, and only the others are
// read, in one statement (the whole read failing, none of them is read).
// Never fails.
using KnownConclusion = std::function<const std::optional<std::string>*(const std::string& step_id)>;
std::vector<StepConclusion> step_conclusions(base::Connection& connection, std::string_view notebook_id,
                                             const std::vector<std::string>& step_ids, const KnownConclusion& known);

// The summaries of at most `count` of `references`, in order, leaving out every
// reference whose item id is in `left_out` (those do not count). Only the
// versions listed are read; the first that cannot be fails the whole list.
app::Result<std::vector<json::Value>> item_summaries(base::Connection& connection, std::string_view notebook_id,
                                                     const std::vector<lumaro::foundation::ItemRef>& references,
                                                     const std::unordered_set<std::string>& left_out,
                                                     std::size_t count);

// The summary already made of an item version, or null. An item version never
// changes once stored, so its summary is the same whenever it is made.
using KnownSummary = std::function<const json::Value*(const std::string& version_id)>;

// As above, with the versions `known` answers for taken from it; only the
// others are read (the first of them that cannot be fails the whole list).
app::Result<std::vector<json::Value>> item_summaries(base::Connection& connection, std::string_view notebook_id,
                                                     const std::vector<lumaro::foundation::ItemRef>& references,
                                                     const std::unordered_set<std::string>& left_out,
                                                     std::size_t count, const KnownSummary& known);

// One source record per passage, in order: the passage's JSON object with
// "kind": "page".
std::vector<json::Value> passage_sources(const std::vector<::lumaro::pages::PagePassage>& passages);

}  // namespace lumaro::store::foundation
