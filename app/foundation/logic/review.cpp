/*
 * Parses each batch line's chosen or own text under one logic context, built from the payload's
 * signature before the loop starts. A line that does not parse puts its error code and message in
 * its own entry, so the lines after it are still read. The joined draft text is gathered in the
 * same loop but takes the lines' own texts, not the choices.
 */
#include "app/foundation/logic/review.hpp"

#include <string>

#include "app/foundation/logic/formulas.hpp"
#include "app/foundation/records/logic/records.hpp"
#include "core/json/members.hpp"
#include "core/logic/syntax/display.hpp"
#include "core/logic/syntax/parser.hpp"

namespace lumaro::foundation::logic {

app::Result<json::Value> review(const Batch& batch, const json::Value& payload) {
  const json::Value* signature = json::member(payload, "signature");
  const LogicContext made = LUMARO_TRY(context(batch.notebook_id, signature != nullptr ? *signature : json::Value()));
  const json::Value context_value = made.to_value();
  const json::Value* choices = json::member(payload, "choices");
  // A "choices" of another shape counts as absent, so the lines keep their own text.
  if (choices != nullptr && !choices->is_array()) choices = nullptr;

  json::Value items = json::Value::array();
  std::string draft_text;
  for (std::size_t i = 0; i < batch.items.size(); ++i) {
    const json::Value& line = batch.items[i];
    const std::string* own = json::text_member(line, "text");
    // The break is added even before a line without text, so such a line still takes up a row of
    // the draft.
    if (i > 0) draft_text.push_back('\n');
    if (own != nullptr) draft_text += *own;
    const std::string* chosen =
        choices != nullptr && i < choices->size() ? json::text_member((*choices)[i], "text") : nullptr;
    const std::string text = chosen != nullptr ? *chosen : own != nullptr ? *own : std::string();
    const std::string* scope = json::text_member(line, "scopeId");
    auto read = lumaro::logic::syntax::parse(text, made.signature, {}, scope != nullptr ? *scope : std::string("review"));
    const json::Value* sources = json::member(line, "sources");
    json::Value element{{"index", i},
                        {"text", text},
                        {"context", context_value},
                        {"sources", sources != nullptr ? *sources : json::Value()}};
    if (read) {
      element["meaning"] = meaning(*read);
      element["notation"] = lumaro::logic::syntax::display(*read, made.signature, {});
      element["diagnostic"] = nullptr;
    } else {
      // A refused line has a null "meaning" but no "notation" member.
      element["meaning"] = nullptr;
      element["diagnostic"] = json::Value{{"code", read.error().code}, {"message", read.error().message}};
    }
    items.push_back(std::move(element));
  }
  return json::Value{{"batchId", batch.id},
                     {"baseDocumentId", batch.base_document_id ? json::Value(*batch.base_document_id) : json::Value()},
                     {"draftVersionId", batch.draft_version_id ? json::Value(*batch.draft_version_id) : json::Value()},
                     {"items", std::move(items)},
                     {"draftText", std::move(draft_text)},
                     {"segmentation", "Confirm formulas, their shared signature, and premise or goal roles."}};
}

}  // namespace lumaro::foundation::logic
