// The typed value of one cell: a number, a category of the column (its level
// identity), a truth value, a free text, a missing value with its reason, or an
// invalid reading with the code that says why the text could not be read.
//
// Missing and invalid readings are values, not failures: tables keep them and
// the calculations count them apart. Which kinds a column admits is decided by
// row validation, not here; the payload texts may be anything.
//
// JSON: {"kind": <tag>, <payload member>: <payload>} ("kind" first in the
// compact text, byte order in a JSON value), or the array [<tag>, <payload>].
// The reader refuses an unknown or missing tag, a missing, foreign or
// wrongly typed payload member, and arrays of another length.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/data/model/number.hpp"
#include "core/json/json.hpp"
#include "core/json/record.hpp"

namespace lumaro::data::model {

// The reasons of missing values that the system writes.
inline constexpr std::string_view kBlank = "blank";
inline constexpr std::string_view kNotRecorded = "notRecorded";
inline constexpr std::string_view kNotApplicable = "notApplicable";
inline constexpr std::string_view kSourceRemoved = "sourceRemoved";

// The codes of invalid readings that cell reading writes.
inline constexpr std::string_view kInvalidNumber = "invalid_number";
inline constexpr std::string_view kUnknownCategory = "unknown_category";
inline constexpr std::string_view kUnknownBoolean = "unknown_boolean";

struct NumericValue {
  Number value;
  static const json::Record& json_record();
  friend bool operator==(const NumericValue&, const NumericValue&) = default;
};
struct CategoricalValue {
  std::string value;  // a level's id
  static const json::Record& json_record();
  friend bool operator==(const CategoricalValue&, const CategoricalValue&) = default;
};
struct BooleanValue {
  bool value = false;
  static const json::Record& json_record();
  friend bool operator==(const BooleanValue&, const BooleanValue&) = default;
};
struct TextValue {
  std::string value;
  static const json::Record& json_record();
  friend bool operator==(const TextValue&, const TextValue&) = default;
};
struct MissingValue {
  std::string reason;
  static const json::Record& json_record();
  friend bool operator==(const MissingValue&, const MissingValue&) = default;
};
struct InvalidValue {
  std::string code;
  static const json::Record& json_record();
  friend bool operator==(const InvalidValue&, const InvalidValue&) = default;
};

struct CellValue : std::variant<NumericValue, CategoricalValue, BooleanValue, TextValue, MissingValue, InvalidValue> {
  using Base = std::variant<NumericValue, CategoricalValue, BooleanValue, TextValue, MissingValue, InvalidValue>;
  using Base::Base;
  using Numeric = NumericValue;
  using Categorical = CategoricalValue;
  using Boolean = BooleanValue;
  using Text = TextValue;
  using Missing = MissingValue;
  using Invalid = InvalidValue;

  static CellValue numeric(Number value) { return NumericValue{std::move(value)}; }
  static CellValue categorical(std::string id) { return CategoricalValue{std::move(id)}; }
  static CellValue boolean(bool value) { return BooleanValue{value}; }
  static CellValue text(std::string value) { return TextValue{std::move(value)}; }
  static CellValue missing(std::string_view reason) { return MissingValue{std::string(reason)}; }
  static CellValue invalid(std::string_view code) { return InvalidValue{std::string(code)}; }

  // The tag: "numeric", "categorical", "boolean", "text", "missing" or "invalid".
  std::string_view kind() const;

  static const json::Variant& json_variant();
};

}  // namespace lumaro::data::model

namespace lumaro::data {
using model::CellValue;
}  // namespace lumaro::data
