// What an edit of the mathematical document reads, and what it produces.
//
// The document store builds a Snapshot of one notebook while it holds the
// store (the topic stores add their parts); the edit pipeline turns a copy of
// it into a Prepared on a blocking worker, without the store; the store then
// commits the Prepared (see commit.hpp) only while the notebook's current
// document is still the one the edit started from.
//
// Both are plain values that live for one command: copied (each preparation
// branch works on its own copy of the snapshot; the document's records are
// shared by the copies until one changes them), moved between the store and
// the worker, never used by two threads at once, never compared and never
// written as JSON.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/foundation/batch.hpp"
#include "app/foundation/records/connected/parts.hpp"
#include "app/foundation/context.hpp"
#include "app/foundation/records/counting/parts.hpp"
#include "app/foundation/records/data/parts.hpp"
#include "app/foundation/document.hpp"
#include "app/foundation/records/geometry/parts.hpp"
#include "app/foundation/records/integers/parts.hpp"
#include "app/foundation/item.hpp"
#include "app/foundation/records/logic/parts.hpp"
#include "app/foundation/records/probability/parts.hpp"
#include "app/foundation/records/sequences/parts.hpp"
#include "app/foundation/shared_list.hpp"
#include "app/foundation/step.hpp"
#include "app/model/editing.hpp"
#include "app/model/math.hpp"

namespace lumaro::foundation {

// The seed of a notebook's first document: its current mathematics revision,
// whose expression becomes the first item.
struct Seed {
  model::MathRevision revision;
  std::vector<json::Value> sources;  // of the draft the revision was accepted from
  // A draft version for the edit to create when no stored draft at or before
  // the revision has its text and origin.
  std::optional<model::DraftVersion> draft;
};

struct Snapshot {
  data::DataSnapshot data;
  probability::ProbabilitySnapshot probability;
  counting::CountingSnapshot counting;
  std::vector<integers::IntegerContext> integer;
  std::vector<sequences::SequenceContext> sequence;
  geometry::GeometrySnapshot geometry;
  connected::ConnectedSnapshot connected;
  logic::LogicSnapshot logic;
  std::string notebook_id;
  std::optional<Document> document;  // none while the notebook has no document
  // The records below are shared with the store's document cache and with
  // copies of the snapshot until one of them changes (see shared_list.hpp).
  SharedList<Item> items;  // those `document` lists, in its order
  // The contexts the scalar items name, in item order; topic items keep
  // theirs in the topic parts.
  SharedList<Context> contexts;
  SharedList<Step> steps;  // in the order of the document's workingStepIds
  model::DraftVersion draft;        // the draft the request works from
  std::optional<Batch> batch;       // the review batch the request names or submits
  std::optional<Seed> mathematics;  // only without a document, with a current revision
  std::string source_revision_id;   // the notebook's current ink
  std::string notation = "pt";
};

// Every record here is new: the store inserts each as a new row. The default
// value is the empty edit: no records, no checks, no view-state change.
struct Prepared {
  data::DataPrepared data;
  std::vector<probability::ProbabilityContext> probability;
  std::vector<counting::CountingContext> counting;
  integers::IntegerPrepared integer;
  sequences::SequencePrepared sequence;
  geometry::GeometryPrepared geometry;
  connected::ConnectedPrepared connected;
  logic::LogicPrepared logic;
  // One list of source references per accepted review item; ink sources must
  // be the notebook's current ink.
  std::vector<std::vector<json::Value>> source_checks;
  std::vector<model::DraftVersion> drafts;
  std::optional<Document> document;  // none when the edit leaves the document as it was
  std::vector<Item> items;           // "createdAt" empty until the commit
  std::vector<Context> contexts;
  std::vector<Step> steps;
  std::vector<json::Value> evidence;  // objects with at least "id" and "notebookId"
  std::optional<Batch> batch;
  std::optional<std::string> selected_item_id;
  // The document the edit was prepared against; none when there was none.
  std::optional<std::string> base_document_id;
};

}  // namespace lumaro::foundation
