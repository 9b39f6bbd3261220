#include "app/base/error.hpp"

#include <sqlite3.h>

namespace lumaro::base {

Error Error::from_connection(sqlite3* connection, int code) {
  const bool current =
      connection != nullptr && (sqlite3_extended_errcode(connection) == code || sqlite3_errcode(connection) == code);
  const char* text = current ? sqlite3_errmsg(connection) : sqlite3_errstr(code);
  return sqlite(code, text != nullptr ? text : "");
}

std::string Error::display() const {
  if (const auto* s = std::get_if<Sqlite>(&kind)) return s->message;
  if (std::holds_alternative<NoRows>(kind)) return "Query returned no rows";
  return std::get<Read>(kind).message;
}

}  // namespace lumaro::base
