/*
 * Parses the embedded profile text into a fresh JSON value for each caller, refusing repeated keys
 * and throwing when the text does not parse.
 */
#include "app/foundation/connected/definitions.hpp"

#include <stdexcept>
#include <utility>

namespace lumaro::foundation::connected {

std::string_view embedded_definitions();

std::string_view definitions_text() { return embedded_definitions(); }

json::Value definitions() {
  json::Result<json::Value> read = json::parse(definitions_text(), json::ParseOptions{.refuse_duplicates = true});
  if (!read) throw std::logic_error("connected profile");
  return std::move(*read);
}

}  // namespace lumaro::foundation::connected
