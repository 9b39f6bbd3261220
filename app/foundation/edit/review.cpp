/*
 * Cuts a draft into the lines of a batch and later reads that batch line by line under the choices
 * given for it. The lines travel as JSON objects: batch writes the keys "scopeId", "sources" and
 * "text", and review reads them back, so both must keep the same names. In review each line passes
 * from its choice to a reading, a context and a provisional item, and a failure on the way ends
 * that line's entry, not the answer.
 */
#include "app/foundation/edit/review.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "app/foundation/choice.hpp"
#include "app/foundation/operations/operations.hpp"
#include "app/foundation/typed.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/members.hpp"
#include "core/failures/math_error.hpp"
#include "core/interpret/interpret.hpp"
#include "core/support/text.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::foundation {
namespace {

constexpr std::size_t kLineLimit = 32;

using json::member;

json::Value copy_or_null(const json::Value& object, std::string_view key) {
  const json::Value* found = member(object, key);
  return found != nullptr ? *found : json::Value(nullptr);
}

std::string text_or_empty(const json::Value* value) {
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

// Removes the alignment markers "&" of the aligned and align environments.
// Elsewhere an "&" is the learner's own sign (a conjunction of a logic line,
// "R & P") and stays. An environment left open runs to the end of the text.
void drop_alignment_markers(std::string& text) {
  static constexpr std::pair<std::string_view, std::string_view> kAligned[] = {
      {"\\begin{aligned}", "\\end{aligned}"}, {"\\begin{align}", "\\end{align}"}};
  std::string kept;
  kept.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t begin = std::string::npos;
    std::string_view end_marker;
    std::size_t opener = 0;
    // Picks the opener that comes first in the text. npos is the largest value, so an opener that
    // is not found never wins, and "\begin{align}" does not match inside "\begin{aligned}" because
    // of its closing brace.
    for (const auto& [open, close] : kAligned) {
      const std::size_t found = text.find(open, at);
      if (found < begin) {
        begin = found;
        end_marker = close;
        opener = open.size();
      }
    }
    if (begin == std::string::npos) {
      kept.append(text, at);
      break;
    }
    const std::size_t inside = begin + opener;
    std::size_t end = text.find(end_marker, inside);
    end = end == std::string::npos ? text.size() : end + end_marker.size();
    // The opener is kept, and so is the closer in the loop below, because review_lines still cuts
    // the text at both. "\begin{aligned}x &= 1\end{aligned}" only loses its "&".
    kept.append(text, at, inside - at);
    for (std::size_t i = inside; i < end; ++i)
      if (text[i] != '&') kept += text[i];
    at = end;
  }
  text = std::move(kept);
}

}  // namespace

std::vector<std::string> review_lines(std::string_view draft) {
  std::string text(core::trim_white_space(draft));
  // Must run before the wrappers are replaced, as the markers are found by the environments around
  // them.
  drop_alignment_markers(text);
  for (std::string_view wrapper : {"\\begin{aligned}", "\\end{aligned}", "\\begin{align}", "\\end{align}", "\\[", "\\]",
                                   "\\(", "\\)", "\\\\"})
    core::replace_all(text, wrapper, "\n");
  core::replace_all(text, "$$", "\n");

  std::vector<std::string> lines;
  std::size_t start = 0;
  // The bound includes text.size(), so an empty text or one ending in a line feed takes one more
  // round with an empty line, which is dropped.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line = core::trim_white_space(std::string_view(text).substr(start, end - start));
    while (!line.empty() && line.front() == '$') line.remove_prefix(1);
    while (!line.empty() && line.back() == '$') line.remove_suffix(1);
    // Trims again for space inside the dollar signs: "$ x $" becomes " x " and then "x".
    line = core::trim_white_space(line);
    if (!line.empty()) lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

app::Result<Batch> batch(std::string_view notebook_id, std::optional<std::string> base_document_id,
                         std::optional<std::string> draft_version_id, std::string_view text,
                         std::vector<json::Value> sources) {
  std::vector<std::string> lines = review_lines(text);
  // Counted after empty lines are dropped; a longer draft is refused whole, not cut. A draft
  // without lines gives a batch without items, not an error.
  if (lines.size() > kLineLimit)
    return std::unexpected(model::AppError(
        "review_limit", "Select at most 32 mathematical items for one review; the complete reading stays saved."));
  Batch made;
  made.id = id();
  made.notebook_id = std::string(notebook_id);
  made.base_document_id = std::move(base_document_id);
  made.draft_version_id = std::move(draft_version_id);
  // Every line gets the draft's full list of sources, not a share matched to it.
  const json::Value shared(sources);
  for (std::string& line : lines) {
    json::Value entry = json::Value::object();
    entry["scopeId"] = id();
    entry["sources"] = shared;
    entry["text"] = std::move(line);
    made.items.push_back(std::move(entry));
  }
  return made;
}

json::Value review(const Batch& batch, std::span<const json::Value> choices, const notation::Notation* row) {
  static const json::Value kEmpty = json::Value::object();
  json::Value entries = json::Value::array();
  std::string draft_text;
  for (std::size_t i = 0; i < batch.items.size(); ++i) {
    const json::Value& line = batch.items[i];
    if (i > 0) draft_text += '\n';
    // Built from the stored lines, not from the texts the choices put in their place: "x=1" and
    // "y=2" answer "x=1", a line feed, "y=2".
    draft_text += text_or_empty(member(line, "text"));

    const json::Value& choice = i < choices.size() ? choices[i] : kEmpty;
    const json::Value effective = review_choice(line, choice, row);
    const json::Value* chosen = member(effective, "text");
    const std::string text =
        chosen != nullptr && chosen->is_string() ? chosen->get<std::string>() : text_or_empty(member(line, "text"));
    const std::string scope = text_or_empty(member(line, "scopeId"));

    json::Value entry = json::Value::object();
    entry["index"] = i;
    entry["replaceItem"] = copy_or_null(line, "replaceItem");
    entry["sources"] = copy_or_null(line, "sources");
    entry["text"] = text;

    core::Result<scalar::Interpretation> read =
        scalar::interpret(typed_reading(text, row), scope);
    // The context is only asked for after a successful reading; otherwise the reading's error
    // takes its place, so one check below covers both, and a context that holds proves that *read
    // does too.
    app::Result<Context> context = read ? context_for(batch.notebook_id, scope, *read, effective)
                                        : app::Result<Context>(std::unexpected(model::math_error(std::move(read.error()))));
    if (!context) {
      // A failed line keeps its index, sources and text, with meaning set to null; capability,
      // conditions, context and notation are absent.
      entry["diagnostic"] = json::to_value(context.error());
      entry["meaning"] = nullptr;
      entries.push_back(std::move(entry));
      continue;
    }
    // Built just to ask what the line would support; no item or version id is set here, and it is
    // dropped after this round.
    Item provisional;
    provisional.notebook_id = batch.notebook_id;
    provisional.authored_text = text;
    if (const json::Value* sources = member(line, "sources"); sources != nullptr && sources->is_array())
      provisional.sources.assign(sources->begin(), sources->end());
    provisional.scope_id = scope;
    provisional.context_version_id = context->id;
    provisional.meaning = scalar_meaning(*read);

    entry["capability"] = operations::capabilities(provisional, &*context);
    entry["conditions"] = json::Value(read->conditions);
    entry["context"] = context->to_value();
    entry["meaning"] = *provisional.meaning;
    entry["notation"] = read->item.latex();
    entries.push_back(std::move(entry));
  }

  json::Value answer = json::Value::object();
  answer["baseDocumentId"] = batch.base_document_id ? json::Value(*batch.base_document_id) : json::Value(nullptr);
  answer["batchId"] = batch.id;
  answer["draftText"] = std::move(draft_text);
  answer["draftVersionId"] = batch.draft_version_id ? json::Value(*batch.draft_version_id) : json::Value(nullptr);
  answer["items"] = std::move(entries);
  answer["segmentation"] = "Confirm the role of every line; all source text remains saved.";
  return answer;
}

}  // namespace lumaro::foundation
