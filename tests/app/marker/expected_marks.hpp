// Marks compared with a pattern of what matters in them: a test states the
// keys it cares about and leaves the rest of a mark free, and writes each
// line beside the mark it expects.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/marker/records.hpp"
#include "core/json/json.hpp"

namespace lumaro::service::marker::testing {

// Every key of `pattern` holds in `actual`: objects in part, lists whole, and
// the text "<any>" for any value that is not null.
inline bool holds(const json::Value& pattern, const json::Value& actual) {
  if (pattern.is_string() && pattern.get<std::string>() == "<any>") return !actual.is_null();
  if (pattern.is_object()) {
    if (!actual.is_object()) return false;
    for (const auto& [key, sub] : pattern.items()) {
      const json::Value missing;
      if (!holds(sub, actual.contains(key) ? actual[key] : missing)) return false;
    }
    return true;
  }
  if (pattern.is_array()) {
    if (!actual.is_array() || actual.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i)
      if (!holds(pattern[i], actual[i])) return false;
    return true;
  }
  return json::equal(pattern, actual);
}

// A whole number as the scratch notebook writes it.
inline json::Value number(std::int64_t n) {
  return {{"numerator", std::to_string(n)}, {"denominator", "1"}};
}

// A mark on the keys every line is checked on; `more` adds or overrides.
inline json::Value mark(std::string verdict, json::Value thread, json::Value against,
                        json::Value more = json::Value::object()) {
  json::Value out = {{"verdict", verdict}, {"thread", thread}, {"against", against}, {"carried", false},
                     {"returns", false},   {"code", nullptr},  {"slip", nullptr},    {"witness", nullptr}};
  for (const auto& [key, value] : more.items()) out[key] = value;
  return out;
}

// A written line and the mark expected of it.
struct Line {
  LineIn in;
  json::Value mark;
};

inline Line written(std::string text, json::Value expected) { return {LineIn{std::move(text)}, std::move(expected)}; }
inline Line joined(std::string text, json::Value expected) {
  return {LineIn{std::move(text), std::nullopt, true, false}, std::move(expected)};
}
inline Line drawn(std::string text, json::Value expected) {
  return {LineIn{std::move(text), std::nullopt, false, true}, std::move(expected)};
}

// Each mark holds what its line expects.
inline void expect_marks(const std::string& what, const std::vector<Line>& lines, const json::Value& marks) {
  ASSERT_EQ(marks.size(), lines.size()) << what;
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_TRUE(holds(lines[i].mark, marks[i]))
        << what << ", line " << i << " (" << lines[i].in.text << "):\n  expected " << json::write(lines[i].mark)
        << "\n  marked   " << json::write(marks[i]);
}

}  // namespace lumaro::service::marker::testing
