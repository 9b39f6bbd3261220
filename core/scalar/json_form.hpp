// The JSON text of the scalar records, and the reading of their tags.
//
// Expressions, items and relations are exchanged as JSON values, whose objects
// keep their keys in ascending byte order; their compact text is therefore the
// text of that value, with the keys sorted ("denominator", "kind", "numerator"
// for a quotient), not the declaration order that other records write. The
// writers here produce that text straight from the declared members, without
// building the value first; the two forms agree byte for byte.
//
// Reading a tagged record picks out "kind" wherever it stands, refuses a tag
// that names no alternative with a message listing every tag in declaration
// order, and reads the alternative's members (unknown keys skipped).
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "core/json/record.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::scalar::json_form {

// The compact text of a declared record with its keys sorted, "kind" among them
// when a tag is given.
void write_sorted(std::string& out, const json::Record& record, const void* object,
                  const json::Alternative* tag = nullptr, std::string_view tag_key = {});
void write_sorted_variant(std::string& out, const json::Variant& variant, const void* object);

// Reads the object form of a tagged record; arrays and other values are refused.
json::Status read_tagged(const json::Variant& variant, void* object, const json::Value& value);

// Whether `text` is `word`, a literal, compared with its length known when
// compiling: the readers' direct roads compare every key and tag this way.
template <std::size_t N>
bool is(std::string_view text, const char (&word)[N]) {
  return text.size() == N - 1 && std::memcmp(text.data(), word, N - 1) == 0;
}

// A tagged object's members split from its "kind" tag in one pass, for the
// readers' direct roads over records of a few members.
struct Plain {
  static constexpr std::size_t kMaxMembers = 3;
  std::string_view kind;
  std::size_t count = 0;  // members besides the tag
  std::pair<std::string_view, const json::Value*> members[kMaxMembers];

  // The member `key`, or null.
  const json::Value* find(std::string_view key) const {
    for (std::size_t i = 0; i < count; ++i)
      if (members[i].first == key) return members[i].second;
    return nullptr;
  }
};

// Splits `value` into `into` when it is an object with a text "kind" and at
// most `most` (up to Plain::kMaxMembers) other members; false otherwise.
bool split_plain(const json::Value& value, std::size_t most, Plain& into);

// A rational with its keys sorted: "denominator" before "numerator".
void write_rational(std::string& out, const Rational& value);

}  // namespace lumaro::scalar::json_form
