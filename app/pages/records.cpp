/*
 * Gives each page record the table that ties its members to JSON keys, with the members that may
 * be missing marked as such. The first call builds the static table and later calls return the
 * same object, so a caller may hold the reference for the rest of the run. The lists in a
 * collection and in a review state hold records that have tables of their own.
 */
#include "app/pages/records.hpp"

namespace lumaro::pages {

using json::Presence;

// The strings are the stored spelling, apart from the member names: renaming a member is free, but
// changing a string makes rows already stored miss the key. A row without "leftOut" stands for
// left_out false.
const json::Record& ImageAsset::json_record() {
  static const json::Field fields[] = {
      json::field<&ImageAsset::id>("id"),
      json::field<&ImageAsset::notebook_id>("notebookId"),
      json::field<&ImageAsset::sha256>("sha256"),
      json::field<&ImageAsset::mime>("mime"),
      json::field<&ImageAsset::byte_length>("byteLength"),
      json::field<&ImageAsset::width>("width"),
      json::field<&ImageAsset::height>("height"),
      json::field<&ImageAsset::left_out>("leftOut", Presence::OmitWhenDefault),
  };
  static const json::Record record{"ImageAsset", fields, json::Unknown::Skip, false};
  return record;
}

// A version with no parent keeps "parentVersionId" as null, so it has the same set of keys as one
// whose parent is known.
const json::Record& PageVersion::json_record() {
  static const json::Field fields[] = {
      json::field<&PageVersion::id>("id"),
      json::field<&PageVersion::page_id>("pageId"),
      json::field<&PageVersion::notebook_id>("notebookId"),
      json::field<&PageVersion::parent_version_id>("parentVersionId", Presence::NullWhenAbsent),
      json::field<&PageVersion::original_asset_id>("originalAssetId"),
      json::field<&PageVersion::name>("name"),
      json::field<&PageVersion::origin>("origin"),
      json::field<&PageVersion::created_at>("createdAt"),
  };
  static const json::Record record{"PageVersion", fields, json::Unknown::Skip, false};
  return record;
}

const json::Record& PageEntry::json_record() {
  static const json::Field fields[] = {
      json::field<&PageEntry::page_id>("pageId"),
      json::field<&PageEntry::page_version_id>("pageVersionId"),
      json::field<&PageEntry::quarter_turns>("quarterTurns"),
  };
  static const json::Record record{"PageEntry", fields, json::Unknown::Skip, false};
  return record;
}

// The vector's order is the page order, and each element goes through PageEntry's own table.
const json::Record& PageCollection::json_record() {
  static const json::Field fields[] = {
      json::field<&PageCollection::id>("id"),
      json::field<&PageCollection::notebook_id>("notebookId"),
      json::field<&PageCollection::parent_id>("parentId", Presence::NullWhenAbsent),
      json::field<&PageCollection::entries>("entries"),
  };
  static const json::Record record{"PageCollection", fields, json::Unknown::Skip, false};
  return record;
}

// Extraction and parent are independent: either, both or neither may be null, and the table
// doesn't tie "corrected" to them.
const json::Record& PageReading::json_record() {
  static const json::Field fields[] = {
      json::field<&PageReading::id>("id"),
      json::field<&PageReading::notebook_id>("notebookId"),
      json::field<&PageReading::page_version_id>("pageVersionId"),
      json::field<&PageReading::extraction_id>("extractionId", Presence::NullWhenAbsent),
      json::field<&PageReading::parent_id>("parentId", Presence::NullWhenAbsent),
      json::field<&PageReading::text>("text"),
      json::field<&PageReading::corrected>("corrected"),
  };
  static const json::Record record{"PageReading", fields, json::Unknown::Skip, false};
  return record;
}

// Refuse covers the keys of the state itself; each passage in the list refuses unknown keys
// through its own record.
const json::Record& PageReviewState::json_record() {
  static const json::Field fields[] = {
      json::field<&PageReviewState::id>("id"),
      json::field<&PageReviewState::selected_page_id>("selectedPageId", Presence::NullWhenAbsent),
      json::field<&PageReviewState::source_mode>("sourceMode"),
      json::field<&PageReviewState::interpretation_mode>("interpretationMode"),
      json::field<&PageReviewState::passages>("passages"),
  };
  static const json::Record record{"PageReviewState", fields, json::Unknown::Refuse, false};
  return record;
}

}  // namespace lumaro::pages
