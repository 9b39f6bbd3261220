// Reading the stored text of a document record that keeps free JSON values.
//
// A record read from text refuses a key repeated in one of its own objects (the
// record itself and the records nested in it, such as item references). The
// free JSON values it keeps whole (an item's meaning, a context's given values,
// a step's conclusion) are plain values, and a plain value read from text keeps
// the last of a repeated key. The JSON reader knows only "refuse everywhere" or
// "keep the last everywhere", so a record tells here which of its objects are
// its own by their place in the text.
//
// The strict reading is tried first; only text that it refuses is read again to
// find out where a repeated key stands, so well-formed rows cost one parse.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/json/json.hpp"

namespace lumaro::foundation {

// One step from the outermost value of a text to a value nested in it: the key
// of an object member or the index of an array element.
struct PathStep {
  bool is_index = false;
  std::size_t index = 0;
  std::string key;

  // True for the member `key` of an object or the element `index` of an array:
  // the same field of a record in its object and in its positional form.
  bool names(std::string_view field_key, std::size_t field_index) const {
    return is_index ? index == field_index : key == field_key;
  }
};

// Says whether the object reached by `path` is one of the record's own objects.
using OwnObject = bool (*)(std::span<const PathStep> path);

// Reads one JSON value from text with the limits of every record (nesting, only
// whitespace after it); a repeated key refuses the text when it stands in an
// object that `own` claims, and otherwise the last occurrence is kept.
json::Result<json::Value> parse_record_text(std::string_view text, OwnObject own);

}  // namespace lumaro::foundation
