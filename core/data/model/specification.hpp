// The reviewed schema of a dataset: what the investigation is called and asks,
// what one observation is, how and where the data were collected, and for each
// column its identity, label, unit, kind, declared categories and the rules by
// which the raw text of its cells is read.
//
// Reading takes the JSON shape only: every key of a record is known, each value
// has its JSON type (null is refused, also where a key has a default), and
// absent optional keys take their defaults. A column read without
// "interpretation" gets the default reading rules, whose boolean tokens are
// "false" and "true"; an interpretation object read without "booleanTokenMap"
// has no boolean tokens at all. Whether the values are admissible is decided by
// `Specification::validate`, which whoever reads a dataset description runs before
// relying on it.
//
// Both forms write every member: the compact text (the bytes that are hashed)
// in declaration order, the JSON value in byte order of the keys.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/model/text_map.hpp"
#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"
#include "core/json/record.hpp"

namespace lumaro::data::model {

enum class ColumnKind { Numeric, Categorical, Boolean, Text };
std::span<const std::string_view> json_names(ColumnKind);

// The value of an absent "originKind" and of an absent "decimalMark".
std::string unspecified();
std::string decimal();

struct Level {
  std::string id;
  std::string label;
  static const json::Record& json_record();
  friend bool operator==(const Level&, const Level&) = default;
};

struct Interpretation {
  bool trimWhitespace = false;
  std::string decimalMark = decimal();
  std::vector<std::string> missingTokens;
  TextMap<std::string> categoryTokenMap;
  TextMap<bool> booleanTokenMap = {{"false", false}, {"true", true}};

  // No trimming, the mark ".", no missing or category tokens, the boolean
  // tokens "false" and "true".
  static Interpretation default_();

  static const json::Record& json_record();
  friend bool operator==(const Interpretation&, const Interpretation&) = default;
};

struct Column {
  std::string id;
  std::string name;
  ColumnKind kind = ColumnKind::Numeric;
  std::string unitLabel;
  std::vector<Level> categoryLevels;
  Interpretation interpretation;

  static const json::Record& json_record();
  friend bool operator==(const Column&, const Column&) = default;
};

struct Specification {
  std::string kind;
  std::string name;
  std::string question;
  std::string observationUnit;
  std::string collectionDescription;
  std::string originKind = unspecified();
  std::vector<Column> columns;

  // "invalid_data_schema" with the message of the first broken rule.
  static core::Result<void> validate(const Specification& specification);
  // The first column with this identity; "missing_column" when there is none.
  static core::Result<const Column*> column(const Specification& specification, std::string_view id);

  static const json::Record& json_record();
  friend bool operator==(const Specification&, const Specification&) = default;
};

// The compact JSON text of a dataset description (declaration order, no spaces).
std::string specification_text(const Specification& specification);

}  // namespace lumaro::data::model

namespace lumaro::data {
using model::Column;
using model::ColumnKind;
using model::Interpretation;
using model::Level;
using model::Specification;
}  // namespace lumaro::data
