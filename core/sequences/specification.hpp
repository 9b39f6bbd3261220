// A sequence's whole description: its name, index name, domain of indices and
// definition (a finite list, an explicit rule, or a recurrence with one to
// eight initial terms).
//
// Every consumer runs `validate` before trusting a specification; it reports
// the first broken rule in a fixed order. The domain is first, first + 1, ...
// up to `last` inclusive, or unbounded without `last`. The one record allowed
// a `last` below `first` is the empty finite list (last = first - 1).
//
// JSON: "last" is written as null when absent; "conversion" (the record of a
// function conversion, kept and written back untouched) is left out when
// absent. The reader refuses unknown keys and reads null as absent.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/json/json.hpp"
#include "core/sequences/expr.hpp"

namespace lumaro::sequences {

inline constexpr std::int64_t kMaxFirstIndex = 1'000'000'000;
inline constexpr std::size_t kMaxListedTerms = 256;
inline constexpr std::size_t kMaxSeeds = 8;
inline constexpr std::size_t kMaxDefinitionNodes = 4'096;
inline constexpr std::size_t kMaxParameters = 16;

namespace definition {
// Position i is the term at first + i.
struct Terms {
  std::vector<Expr> values;
  friend bool operator==(const Terms&, const Terms&) = default;
};
// The term at k is body with the index equal to k.
struct Explicit {
  Expr body;
  friend bool operator==(const Explicit&, const Explicit&) = default;
};
// Seed i is the term at first + i; every later index takes body, which may
// reach back as many places as there are seeds.
struct Recurrence {
  std::vector<Expr> seeds;
  Expr body;
  friend bool operator==(const Recurrence&, const Recurrence&) = default;
};
}  // namespace definition

using Definition = std::variant<definition::Terms, definition::Explicit, definition::Recurrence>;

struct Specification {
  std::string kind = "sequence";
  std::string name;
  std::string index;
  std::int64_t first = 0;
  std::optional<std::int64_t> last;
  Definition definition;
  std::optional<json::Value> conversion;

  core::Result<void> validate() const;
  // The parameter names of every expression, each once, in byte order.
  std::set<std::string> parameters() const;
  // Listed values in order; an explicit body; the seeds, then the body.
  std::vector<const Expr*> expressions() const;
  // The LaTeX of the whole definition; does not validate.
  std::string notation() const;

  friend bool operator==(const Specification& a, const Specification& b);
};

json::Value to_json(const Definition& definition);
json::Result<Definition> definition_from_json(const json::Value& value);
json::Value to_json(const Specification& specification);
json::Result<Specification> specification_from_json(const json::Value& value);

}  // namespace lumaro::sequences
