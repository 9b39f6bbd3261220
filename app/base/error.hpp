// The failure of the database layer.
//
// Three kinds only, so that the application can class a failure without reading
// its text: a failure reported by SQLite (with its result codes when SQLite gave
// them), a query that had to return a row and returned none, and a cell that
// could not be read as the asked type.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace lumaro::base {

struct Error {
  struct Sqlite {
    // Present when SQLite itself reported the failure; the primary code is the
    // low eight bits of the extended code.
    std::optional<int> extended_code;
    std::string message;
    std::optional<int> primary_code() const {
      if (!extended_code) return std::nullopt;
      return *extended_code & 0xFF;
    }
  };
  struct NoRows {};
  struct Read {
    std::string message;
  };

  std::variant<Sqlite, NoRows, Read> kind;

  static Error sqlite(int extended_code, std::string message) { return Error{Sqlite{extended_code, std::move(message)}}; }
  static Error binding(std::string message) { return Error{Sqlite{std::nullopt, std::move(message)}}; }
  static Error no_rows() { return Error{NoRows{}}; }
  static Error read(std::string message) { return Error{Read{std::move(message)}}; }

  // The text a store module shows when it words a failure of its own.
  std::string display() const;
};

}  // namespace lumaro::base
