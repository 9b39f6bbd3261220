// The test of whether a line's source still stands, shared by the document's
// reconciliation (store::foundation::reconcile, declared with the document's
// head in documents.hpp) and the algebra groups' share of it.
//
// A reference stands when:
//  - its "kind" is not the text "ink" or "page" (typed input always stands);
//  - "page": its "pageVersionId" is the page version of an entry of the
//    notebook's current page collection;
//  - "ink": the source revision it names ("sourceRevisionId"; missing counts
//    as the empty id) is stored for this notebook and shows at least one stroke
//    that the current source revision shows. A revision that is missing or
//    does not read makes the reference fail the test, not the reconciliation.
// The current collection and source revision are read once, when the check is
// made; each named revision is read at most once.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::foundation {

class SourceCheck {
 public:
  // The notebook's current page collection and source revision; a notebook
  // without either fails with the storage error of the missing row.
  static app::Result<SourceCheck> current(base::Connection& connection, std::string_view notebook_id);

  app::Result<bool> valid(const json::Value& reference);
  app::Result<std::size_t> count_valid(const std::vector<json::Value>& references);

  // Whether a value that carries "sources" (a given value, an evaluation
  // argument) keeps them all: a missing, non-list or empty list keeps.
  app::Result<bool> keeps(const json::Value& holder);

  // Drops every given value holding a reference that no longer stands;
  // answers whether one was dropped.
  app::Result<bool> filter_given_values(std::vector<json::Value>& given_values);

 private:
  SourceCheck(base::Connection& connection, std::string_view notebook_id)
      : connection_(connection), notebook_id_(notebook_id) {}

  base::Connection& connection_;
  std::string notebook_id_;
  std::set<std::string> page_versions_;
  std::set<std::string> active_strokes_;
  std::map<std::string, bool> revisions_;  // named revision -> shares an active stroke
};

// What a topic's reconciliation propagates over: the notebook and a copy of
// `document` with every item it lists and the Numbers, counting and sequence contexts
// of its items, the notebook's current draft, the id of its current source
// revision and its notation; no steps, batch or typed mathematics. A missing
// draft, source or notebook row is the storage error of the missing row.
app::Result<lumaro::foundation::Snapshot> topic_snapshot(base::Connection& connection, std::string_view notebook_id,
                                                         const lumaro::foundation::Document& document);

}  // namespace lumaro::store::foundation
