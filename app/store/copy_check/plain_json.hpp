// The copy check's reading of JSON texts without building their values; the
// texts of tests/support/json_texts.hpp hold it to json::parse.
//
// Whether a text reads as JSON the way json::parse reads it with repeated
// keys refused, answered for the plainest texts (most of a store's records)
// without building the value: the copy check asks it of every record.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace lumaro::store {

// json::parse(text, {.refuse_duplicates = true}) succeeds. A text of
// printable ASCII strings without escapes, numbers whose value is finite,
// objects of at most 32 members and nesting within json::kMaxDepth is read
// here; any other text is handed to json::parse itself, so the answer is
// always that reader's.
bool reads_as_json(std::string_view text);

// Whether the text is plain JSON as reads_as_json reads one without asking
// json::parse: then json::parse reads it whatever its options (no key is
// repeated in it) but a bound on its bytes; false says nothing.
bool plainly_json(std::string_view text);

// A source revision read in place: views of its text.
struct PlainSource {
  std::string_view id;
  std::optional<std::string_view> parent_id;
  std::vector<std::string_view> active_stroke_ids;
};

// A source revision's text read in place when it is written as the store
// writes one: an object of "id" (a string), "parentId" (a string or null, or
// absent) and "activeStrokeIds" (a list of strings), each once and no other
// member, every string printable ASCII without an escape, with white space
// only between the parts. Its record's own reader (json::from_text of
// model::SourceRevision) reads such a text alike, to the same members; false
// for any other text, which that reader is left to read.
bool plain_source(std::string_view text, PlainSource& out);

}  // namespace lumaro::store
