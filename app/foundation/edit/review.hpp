// Reviews of transcribed lines: cutting a draft into a review batch, and the
// answer shown to the learner for that batch under the current choices.
//
// `batch` splits a draft's text at line feeds and at the LaTeX display
// wrappers and line breaks, trims each line (white space and leading or
// trailing "$") and gives every line a fresh symbol scope; at most 32 lines.
// `review` reads every line as its choice would make it an item and answers,
// line by line, its reading, the context it would get and what it would
// support, or why it cannot be read. It never fails and changes nothing.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/batch.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::notation {
struct Notation;
}

namespace lumaro::foundation {

// The lines of a draft text, in order, without the empty ones.
std::vector<std::string> review_lines(std::string_view text);

// "review_limit" for more than 32 lines.
app::Result<Batch> batch(std::string_view notebook_id, std::optional<std::string> base_document_id,
                         std::optional<std::string> draft_version_id, std::string_view text,
                         std::vector<json::Value> sources);

// `choices` are taken by position; a line without one has the empty choice.
// With a notation row every line is read as typed in it (see typed.hpp); the
// entries keep the text as typed.
json::Value review(const Batch& batch, std::span<const json::Value> choices,
                   const notation::Notation* row = nullptr);

}  // namespace lumaro::foundation
