/*
 * Writes the instruction for one profile by joining three fixed pieces around the reference's id
 * and version, so that the sample plan object they carry comes out whole, and then appending the
 * chosen profile's definitions as JSON.
 */
#include "app/guides/prompt.hpp"

#include <string_view>

#include "core/json/json.hpp"

namespace lumaro::guides {
namespace {

// The fixed text around the profile's id, its version and its definitions.
constexpr std::string_view kBeforeId =
    "Create a mathematical investigation answering the user's question. Choose and order useful procedures; do not "
    "assume a fixed lesson. Return ONLY a JSON object, without markdown fences: "
    "{\"version\":1,\"profile\":{\"id\":\"";
// Closes the string that kBeforeId leaves open: id x and version 1 give {"id":"x","version":1} in
// the text.
constexpr std::string_view kBeforeVersion = "\",\"version\":";
constexpr std::string_view kBeforeDefinitions =
    "},\"title\":\"...\",\"cases\":[{\"id\":\"case2\",\"values\":{...}}],\"steps\":[{\"id\":\"step1\",\"title\":"
    "\"...\",\"explanation\":\"...\",\"operation\":{\"ruleId\":\"...\",\"ruleVersion\":1,\"caseIds\":[\"current\"],"
    "\"arguments\":{}}}]}. The reserved case current is the captured notebook state. At most two additional cases "
    "and eight steps. Titles at most 120 characters; explanations at most 1600 characters each. Use only the "
    "profile's case fields, case value formats, argument values and versioned rules below. Arguments must match the "
    "selected rule. Missing case values inherit the anchor unless the profile says otherwise. Explanations may use "
    "LaTeX with JSON-escaped backslashes. The application computes mathematical cards and checks prerequisites; "
    "never claim narrative itself is mechanically verified. Definitions:\n";

}  // namespace

app::Result<std::string> prompt(const ProfileId& reference, const ProfileTable& table) {
  // Choosing comes first because the id is appended below as it stands, with no JSON escaping; by
  // then it equals a table entry byte for byte.
  const MathematicalProfile* chosen = LUMARO_TRY(table.choose(reference));
  const json::Value definitions = chosen->definitions();
  std::string text;
  // The 256 extra bytes only put off regrowth while the id, the version and the first definitions
  // go in; a longer text still grows the string.
  text.reserve(kBeforeId.size() + kBeforeVersion.size() + kBeforeDefinitions.size() + 256);
  text.append(kBeforeId);
  text.append(reference.id);
  text.append(kBeforeVersion);
  text.append(std::to_string(reference.version));
  text.append(kBeforeDefinitions);
  json::write(text, definitions);
  return text;
}

}  // namespace lumaro::guides
