// The order in which a prepared edit is committed.
//
// The document store owns the tables; this file owns the order. The store
// implements CommitTarget (each call writes or checks one thing inside the
// notebook command's transaction) and hands a Prepared to commit_in_order,
// which:
//   1. refuses a stale edit: the notebook's current document must be the one
//      the edit was prepared against (both none, or equal ids);
//   2. takes the commit time once, and writes it into the batch's, every
//      item's and every evidence record's "createdAt";
//   3. drafts, 4. source checks, 5. the batch, 6. contexts, 7. items,
//   8. evidence records, 9. steps, each list in its order;
//  10. the document, inserted and then made the head;
//  11. the topic parts: logic, connected, geometry, sequences, integers,
//      counting, probability, data;
//  12. the view-state changes: the selected item, then the algebra selection.
// The first failure stops the commit and is returned; the caller's transaction
// then undoes whatever was written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"

namespace lumaro::foundation {

class CommitTarget {
 public:
  virtual ~CommitTarget() = default;

  virtual app::Result<std::optional<std::string>> current_document_id() = 0;
  // UTC text with milliseconds, "%Y-%m-%dT%H:%M:%fZ" of the database clock.
  virtual app::Result<std::string> commit_time() = 0;

  virtual app::Status insert_draft(const model::DraftVersion& draft) = 0;
  virtual app::Status check_sources(const std::vector<json::Value>& sources) = 0;
  // The inserts below also check the source references their record holds.
  virtual app::Status insert_batch(const Batch& batch) = 0;
  virtual app::Status insert_context(const Context& context) = 0;
  virtual app::Status insert_item(const Item& item) = 0;
  virtual app::Status insert_evidence(const json::Value& record) = 0;
  virtual app::Status insert_step(const Step& step) = 0;
  virtual app::Status insert_document(const Document& document) = 0;
  virtual app::Status make_head(const std::string& document_id) = 0;

  // An empty part writes nothing.
  virtual app::Status commit_logic(const logic::LogicPrepared& part) = 0;
  virtual app::Status commit_connected(const connected::ConnectedPrepared& part) = 0;
  virtual app::Status commit_geometry(const geometry::GeometryPrepared& part) = 0;
  virtual app::Status commit_sequences(const sequences::SequencePrepared& part) = 0;
  virtual app::Status commit_integers(const integers::IntegerPrepared& part) = 0;
  virtual app::Status commit_counting(const std::vector<counting::CountingContext>& part) = 0;
  virtual app::Status commit_probability(const std::vector<probability::ProbabilityContext>& part) = 0;
  virtual app::Status commit_data(const data::DataPrepared& part) = 0;

  virtual app::Status select_item(const std::string& item_id) = 0;
  virtual app::Status select_algebra(const json::Value& selection) = 0;
};

// "stale_document" unless `current` and `base` are both none or equal.
app::Status check_base_document(const std::optional<std::string>& current, const std::optional<std::string>& base);

app::Status commit_in_order(Prepared prepared, CommitTarget& target);

}  // namespace lumaro::foundation
