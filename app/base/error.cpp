#include "app/base/error.hpp"

namespace lumaro::base {

std::string Error::display() const {
  if (const auto* s = std::get_if<Sqlite>(&kind)) return s->message;
  if (std::holds_alternative<NoRows>(kind)) return "Query returned no rows";
  return std::get<Read>(kind).message;
}

}  // namespace lumaro::base
