/*
 * Turns a snapshot and a request into the pieces a data operation works on. An item leads to its
 * context, the context to a dataset version and the version to its row chunks, and a record that
 * is absent at any step refuses the call. `read` resolves context and version, adds the checked
 * specification and a capture of the request, and packs them into one JSON object. `parsed` stands
 * apart: it picks the text of a delimited table from the payload or the snapshot and reads it. The
 * pointers `context` and `version` return point into the snapshot, so it must outlive them.
 */
#include "app/foundation/data/common.hpp"
#include "app/foundation/data/read.hpp"

#include <string_view>
#include <utility>

#include "app/foundation/data/capture.hpp"
#include "app/foundation/versions.hpp"
#include "core/data/model/cell_value.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::foundation::data {
namespace {

using json::member;

// The first Unicode character of a non-empty text (U+FFFD when the text does
// not begin with well-formed UTF-8, which the reader refuses).
std::optional<char32_t> first_character(const std::string& text) {
  // No character here means `parsed` keeps its default comma.
  if (text.empty()) return std::nullopt;
  return core::utf8_replacing(text, 0).code;
}

}  // namespace

bool is_data(const Item& item) {
  if (!item.meaning) return false;
  const json::Value* found = member(*item.meaning, "family");
  const std::string* id = found != nullptr ? json::text_member(*found, "id") : nullptr;
  return id != nullptr && *id == kFamilyId;
}

// Compares the whole "family" object, not just its id, so an item that `is_data` accepts can still
// be refused here when another member of its family differs. An absent payload is read as null and
// reported as invalid data.
app::Result<lumaro::data::Specification> specification(const Item& item) {
  if (!item.meaning) return std::unexpected(invalid_request("Review this Data item."));
  const json::Value* found = member(*item.meaning, "family");
  if (found == nullptr || !json::equal(*found, family()))
    return std::unexpected(invalid_request("This Data family needs a compatible reader."));
  const json::Value* payload = member(*item.meaning, "payload");
  json::Result<lumaro::data::Specification> read =
      json::from_value<lumaro::data::Specification>(payload != nullptr ? *payload : json::Value());
  if (!read) return std::unexpected(invalid_data());
  if (core::Result<void> valid = lumaro::data::Specification::validate(*read); !valid)
    return std::unexpected(model::math_error(std::move(valid).error()));
  return std::move(*read);
}

app::Result<const DataContext*> context(const Snapshot& snapshot, const Item& item) {
  if (item.context_version_id) {
    for (const DataContext& held : snapshot.data.contexts)
      if (held.id == *item.context_version_id && held.notebook_id == snapshot.notebook_id) return &held;
  }
  return std::unexpected(invalid_request("The captured dataset context is unavailable."));
}

app::Result<const DataVersion*> version(const Snapshot& snapshot, const DataContext& context) {
  for (const DataVersion& held : snapshot.data.versions)
    if (held.id == context.dataset_version_id && held.notebook_id == snapshot.notebook_id) return &held;
  return std::unexpected(invalid_request("The captured dataset is unavailable."));
}

// Chunks are joined in the order the version lists them, which fixes the row order. The total must
// equal the recorded row count, so a short or surplus chunk refuses the read instead of giving a
// partial table.
app::Result<std::vector<lumaro::data::Row>> rows(const Snapshot& snapshot, const DataContext& context) {
  const DataVersion* held = LUMARO_TRY(version(snapshot, context));
  std::vector<lumaro::data::Row> out;
  for (const std::string& chunk : held->chunks) {
    const auto found = snapshot.data.rows.find(chunk);
    if (found == snapshot.data.rows.end()) return std::unexpected(invalid_request("A captured row chunk is unavailable."));
    out.insert(out.end(), found->second->begin(), found->second->end());
  }
  if (out.size() != held->row_count)
    return std::unexpected(invalid_request("Dataset row count differs from its chunks."));
  if (context.inactive_value_sources.empty()) return out;
  const auto withdrawn = [&](const json::Value& source) {
    for (const json::Value& inactive : context.inactive_value_sources)
      if (json::equal(source, inactive)) return true;
    return false;
  };
  // One withdrawn source is enough to blank a cell: a value needing sources A and B reads as
  // missing once B is withdrawn. Only the value changes; the cell keeps its origin and required
  // sources, and the row still counts.
  for (lumaro::data::Row& row : out) {
    for (auto& [column, cell] : row.cells) {
      for (const json::Value& source : cell.requiredSources) {
        if (!withdrawn(source)) continue;
        cell.value = lumaro::data::CellValue::missing(lumaro::data::model::kSourceRemoved);
        break;
      }
    }
  }
  return out;
}

// Picks the bytes by precedence: a non-null "importId" takes the uploaded original, then
// "fromDraft": true takes the given text or else the draft's, then plain "text" is used alone.
// `bytes` only borrows from the snapshot or payload, so both must stay alive until the table is
// parsed.
app::Result<ParsedTable> parsed(const Snapshot& snapshot, const json::Value& payload,
                                const lumaro::data::parsing::Cancel& cancel) {
  ParsedTable out;
  const json::Value* import_id = member(payload, "importId");
  out.source = import_id != nullptr && import_id->is_string() ? import_id->get<std::string>() : "typed-preview";

  std::string_view bytes;
  const json::Value* text = member(payload, "text");
  const bool text_given = text != nullptr && text->is_string();
  if (import_id != nullptr && !import_id->is_null()) {
    if (!snapshot.data.original) return std::unexpected(invalid_request("Finish uploading this original."));
    bytes = *snapshot.data.original;
  } else if (const json::Value* draft = member(payload, "fromDraft"); draft != nullptr && draft->is_boolean() &&
                                                                      draft->get<bool>()) {
    bytes = text_given ? std::string_view(text->get_ref<const std::string&>()) : std::string_view(snapshot.draft.text);
  } else if (text_given) {
    bytes = text->get_ref<const std::string&>();
  } else {
    return std::unexpected(invalid_request("Bring a table into Review."));
  }

  char32_t delimiter = U',';
  // Just the first character counts: ";" and ";;" both give a semicolon, while an empty or
  // non-string delimiter leaves the comma.
  if (const json::Value* given = member(payload, "delimiter"); given != nullptr && given->is_string())
    if (const std::optional<char32_t> first = first_character(given->get_ref<const std::string&>())) delimiter = *first;
  bool header = true;
  if (const json::Value* given = member(payload, "header"); given != nullptr && given->is_boolean())
    header = given->get<bool>();

  core::Result<lumaro::data::Parsed> table =
      lumaro::data::parsing::parse_delimited_guarded(bytes, delimiter, header, cancel);
  if (!table) return std::unexpected(model::math_error(std::move(table).error()));
  out.table = std::move(*table);
  return out;
}

app::Result<json::Value> read(const Snapshot& snapshot, const json::Value& request) {
  const Item* item = LUMARO_TRY(item_for(snapshot, request));
  const DataContext* held = LUMARO_TRY(data::context(snapshot, *item));
  const DataVersion* dataset = LUMARO_TRY(version(snapshot, *held));
  // Validated before the answer is built, so an item whose specification fails its checks refuses
  // the whole read.
  const lumaro::data::Specification checked = LUMARO_TRY(specification(*item));
  json::Value input = LUMARO_TRY(capture(snapshot, request));
  json::Value out = json::Value::object();
  out["capabilities"] = json::Value{
      {"availableViews",
       json::Value::array({"data", "distribution", "groups", "relationships", "model", "working", "connections"})},
      {"state", "ready"}};
  out["context"] = json::to_value(*held);
  out["dataset"] = json::to_value(*dataset);
  out["input"] = std::move(input);
  out["item"] = item->to_value();
  out["notation"] = item->authored_text;
  out["specification"] = json::to_value(checked);
  return out;
}

}  // namespace lumaro::foundation::data
