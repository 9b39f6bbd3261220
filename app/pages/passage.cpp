/*
 * Ties the passage's members to their JSON keys in static tables built on the first call, so later
 * calls return a reference to the same record.
 */
#include "app/pages/passage.hpp"

namespace lumaro::pages {

const json::Record& PagePassage::json_record() {
  static const json::Field fields[] = {json::field<&PagePassage::page_version_id>("pageVersionId"),
                                       json::field<&PagePassage::reading_version_id>("readingVersionId"),
                                       json::field<&PagePassage::start>("start"),
                                       json::field<&PagePassage::end>("end")};
  static const json::Record record{"PagePassage", fields, json::Unknown::Refuse, false};
  return record;
}

}  // namespace lumaro::pages
