// The envelope of a notebook command: which command, on which notebook, against
// which revision, with which arguments.
//
// Every notebook command but create_notebook arrives as exactly these four
// members. The reader only decides the shape: it does not check identifiers,
// look inside the payload or compare the revision; those checks belong to the
// command frame. Its failure text is for developers only: every caller replaces
// it with a fixed failure of its own.
#pragma once

#include <cstdint>
#include <string>

#include "core/json/json.hpp"

namespace lumaro::store {

struct Mutation {
  std::string command_id;
  std::string notebook_id;
  std::uint64_t expected_revision = 0;
  json::Value payload;
};

// Reads an object holding exactly "commandId", "notebookId", "expectedRevision"
// and "payload", or an array of those four in that order. The identifiers must
// be strings (any, the empty one included), the revision a JSON integer from 0
// to 2^64-1 written without fraction or exponent, the payload any value.
// The arguments are taken over: the payload is moved, not copied.
json::Result<Mutation> read_mutation(json::Value arguments);

// The object form of an envelope sent as the array of four: the frame reads
// the command identifier by name, and the same command hashes and replays
// alike in both forms. Any other value comes back unchanged; the members are
// not checked here (read_mutation does that).
json::Value envelope_object(json::Value arguments);

}  // namespace lumaro::store
