// The logic proof tables of the notebook database (schema step 7) and what
// the store does with them.
//
// Proof versions, stored checks and saved models are immutable rows; the logic
// view state is one row per notebook. Logic contexts live in math_contexts, not
// here. The step creates the four tables and three indexes and records version
// 7 in one IMMEDIATE transaction, once: from version 7 on it runs nothing.
//
// Every operation runs on the store's one connection inside whatever
// transaction the caller holds; none opens one of its own (the schema step
// aside). Records are compact JSON text of at most 262,144 bytes.
//
// The logic view state is {"generation", "selection" (an item, or
// {"kind": "proof", "proofId"} naming a proof of the current document),
// "proofs": {proofId: {"lens", "expandedBlocks", "scrollTop", "draft",
// "blockId"}}}; a patch whose generation is not above the stored one is
// dropped whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "app/store/records.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::logic {

// Schema step 7; called by the store's opening only.
app::Status migrate(base::Connection& connection);

// One record row (id, notebook, compact text); over 256 KiB: "result_limit".
app::Status insert(base::Connection& connection, Table table, std::string_view notebook_id, std::string_view id,
                   const json::Value& record);

// The logic part of a prepared edit: models, contexts, proof versions (each
// model reference checked against its stored model), then the selection.
app::Status commit(base::Connection& connection, std::string_view notebook_id,
                   const lumaro::foundation::logic::LogicPrepared& part);

// The logic contexts of the snapshot's logic items, every proof its document
// lists and, when `proof_ref` is given and not null, that proof version, each
// with what it names (context, steps, items); nothing is added twice.
app::Status augment(base::Connection& connection, lumaro::foundation::Snapshot& snapshot,
                    const json::Value* proof_ref);
app::Status load_proof(base::Connection& connection, lumaro::foundation::Snapshot& snapshot,
                       lumaro::foundation::logic::Proof proof);

// {"proofs": the document's proof summaries, "viewState": the view state with a
// selection of a proof no longer listed answered as null}.
app::Result<json::Value> project(base::Connection& connection, std::string_view notebook_id,
                                 const lumaro::foundation::Document& document);

app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id);
app::Result<view_state::Saved> set_view(base::Connection& connection, std::string_view notebook_id,
                                        const json::Value& patch);

// The most recently stored check of a proof version, or none.
app::Result<std::optional<json::Value>> latest_check(base::Connection& connection, std::string_view notebook_id,
                                                     std::string_view version_id);

// The facts of a tutor question about a saved proof version or one of its
// lines, read from the stored records.
app::Result<json::Value> question(base::Connection& connection, std::string_view notebook_id,
                                  const lumaro::foundation::ProofRef& reference,
                                  const std::optional<std::string>& step_id);

}  // namespace lumaro::store::logic
