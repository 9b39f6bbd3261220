// A passage: a stretch of one reading version of one page version.
//
// `start` and `end` count Unicode scalar values of the reading's text and make a
// half-open range. The record carries any two counts; whether they fit the
// reading is checked where passages are accepted, not here.
//
// Passages travel inside other subsystems' records (input origins, question
// contexts, review states), so the reader is strict: an object only, every key
// required, unknown keys refused.
#pragma once

#include <cstdint>
#include <string>

#include "core/json/record.hpp"

namespace lumaro::pages {

struct PagePassage {
  std::string page_version_id;
  std::string reading_version_id;
  std::uint64_t start = 0;
  std::uint64_t end = 0;

  static const json::Record& json_record();
  bool operator==(const PagePassage&) const = default;
};

}  // namespace lumaro::pages
