// The context a learner's choice gives an interpreted line.
//
// `review_choice` works out the effective choice for one line: the context of
// the version the line replaces ("previousContext") as defaults, trimmed of
// what no longer fits the line as it now reads (a target that is gone, given
// values of symbols that are gone or became the target, the evaluation
// argument of a changed target), with the learner's explicit choice laid over
// it. `context_for` checks that choice against the interpretation and builds a
// new Context version with a fresh id.
#pragma once

#include <string_view>

#include "app/foundation/context.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"
#include "core/interpret/interpret.hpp"

namespace lumaro::notation {
struct Notation;
}

namespace lumaro::foundation {

// Never fails; a line that does not read keeps its defaults. With a notation
// row the line is read as typed in it (see typed.hpp).
json::Value review_choice(const json::Value& line, const json::Value& choice,
                          const notation::Notation* row = nullptr);

app::Result<Context> context_for(std::string_view notebook_id, std::string_view scope_id,
                                 const scalar::Interpretation& interpretation, const json::Value& choice);

}  // namespace lumaro::foundation
