// The member tables of the cell values: each alternative holds its one payload
// member, and foreign members are refused.
#include "core/data/model/cell_value.hpp"

namespace lumaro::data::model {
namespace {

// Indexed by the variant's index(), so the order must follow the alternatives of CellValue: a
// MissingValue has index 4 and reads "missing".
constexpr std::string_view kTags[] = {"numeric", "categorical", "boolean", "text", "missing", "invalid"};

}  // namespace

// Defines json_record for one payload type, with a table of a single field. Both tables are
// static, so they are built on the first call and the returned reference stays valid; `fields`
// comes first because the record is built from it.
#define LUMARO_DATA_PAYLOAD(Type, Name, Member, Key)                                  \
  const json::Record& Type::json_record() {                                           \
    static const json::Field fields[] = {json::field<&Type::Member>(Key)};           \
    static const json::Record record{Name, fields, json::Unknown::Refuse};           \
    return record;                                                                    \
  }

// The payload sits under "value" except for missing and invalid cells, which use "reason" and
// "code".
LUMARO_DATA_PAYLOAD(NumericValue, "CellValue::Numeric", value, "value")
LUMARO_DATA_PAYLOAD(CategoricalValue, "CellValue::Categorical", value, "value")
LUMARO_DATA_PAYLOAD(BooleanValue, "CellValue::Boolean", value, "value")
LUMARO_DATA_PAYLOAD(TextValue, "CellValue::Text", value, "value")
LUMARO_DATA_PAYLOAD(MissingValue, "CellValue::Missing", reason, "reason")
LUMARO_DATA_PAYLOAD(InvalidValue, "CellValue::Invalid", code, "code")

#undef LUMARO_DATA_PAYLOAD

std::string_view CellValue::kind() const { return kTags[index()]; }

// Pairs each tag with the record of its payload type, in the same order as kTags and the variant's
// alternatives. A new alternative needs an entry at the same place in all three.
const json::Variant& CellValue::json_variant() {
  static const json::Alternative alternatives[] = {
      {kTags[0], &NumericValue::json_record()}, {kTags[1], &CategoricalValue::json_record()},
      {kTags[2], &BooleanValue::json_record()}, {kTags[3], &TextValue::json_record()},
      {kTags[4], &MissingValue::json_record()}, {kTags[5], &InvalidValue::json_record()}};
  static const json::Variant variant = json::variant_of<CellValue>("CellValue", alternatives);
  return variant;
}

}  // namespace lumaro::data::model
