// The entry points that the tables of a topic investigation whose records are
// context versions and one view state (counting, integers) declare, under the
// topic's own namespace: each forwards to the one reconciliation and view
// state of the topics (topic_reconcile.cpp, view_state.hpp) with that topic's
// tables. `LUMARO_TOPIC_TABLES(Context)` declares them inside the topic's
// namespace, `Context` being the topic's context record:
//
// - `migrate`: the topic's schema step; called by the store's opening only.
// - `view`: the notebook's topic view state as stored; {"generation": 0,
//   "items": {}} when it has none.
// - `validate_view`: checks an item view patch key by key, in ascending byte
//   order of the keys; the first refused key decides the error. Reads no
//   store.
// - `set_view`: saves the topic's "set_<topic>_view" payload (`generation`,
//   and optionally `reviewDraft` and an `itemView` for the topic's item
//   `itemId` of the current document) inside the command's transaction. A
//   payload not newer than the stored view is dropped and still succeeds.
// - `reconcile`: the document's topic items after an edit of their sources or
//   of the shared groups, inside the notebook command's transaction (the
//   caller then writes the new document version). It rebinds the topic's
//   items of `document` to the group versions the document now lists, and
//   marks those whose group left it "missing_dependency": new item and context
//   versions are written and `document` lists them. A document without an item
//   of the topic is left as it is without another read. Answers whether an
//   item got a new version.
// - `reconcile_values`: clears each input of the item's context whose sources
//   are all gone (a non-empty list of which none stands): the input becomes a
//   local one without a value and without sources. When one was cleared, a new
//   context version and a new item version pointing at it are written
//   (context first) and `item` becomes the new version. An item of another
//   topic is left alone. Answers whether the item got a new version.
// - `insert`: writes topic context versions, each as its compact text; a
//   context of another notebook or one over 256 KiB is refused.
#pragma once

#include <string_view>
#include <vector>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::foundation {
class SourceCheck;
}

#define LUMARO_TOPIC_TABLES(Context)                                                                             \
  app::Status migrate(base::Connection& connection);                                                            \
  app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id);                     \
  app::Status validate_view(const json::Value& patch);                                                           \
  app::Result<view_state::Saved> set_view(base::Connection& connection, std::string_view notebook_id,            \
                                          const json::Value& payload);                                           \
  app::Result<bool> reconcile(base::Connection& connection, std::string_view notebook_id,                        \
                              lumaro::foundation::Document& document);                                           \
  app::Result<bool> reconcile_values(base::Connection& connection, std::string_view notebook_id,                 \
                                     lumaro::foundation::Item& item, foundation::SourceCheck& sources);           \
  app::Status insert(base::Connection& connection, std::string_view notebook_id, const std::vector<Context>& contexts);
