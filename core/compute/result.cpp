#include "core/compute/result.hpp"

#include "core/json/record.hpp"

namespace lumaro::scalar {

using json::field;
using json::Presence;

const json::Record& ScalarResult::json_members() {
  static const json::Field fields[] = {
      field<&ScalarResult::target_symbol_id>("targetSymbolId"),
      field<&ScalarResult::target_name>("targetName"),
      field<&ScalarResult::notation>("notation"),
      field<&ScalarResult::result>("result"),
      field<&ScalarResult::left>("left", Presence::NullWhenAbsent),
      field<&ScalarResult::right>("right", Presence::NullWhenAbsent),
      field<&ScalarResult::evaluation>("evaluation", Presence::NullWhenAbsent),
      field<&ScalarResult::exact_solutions>("exactSolutions"),
      field<&ScalarResult::verification>("verification"),
  };
  static const json::Record record{"ScalarResult", fields, json::Unknown::Skip, false};
  return record;
}

// Through the value: the workbench results inside it write their own text in
// declaration order, and this record's text must show every object sorted.
void ScalarResult::json_text(std::string& out) const { json::write(out, json_value()); }

json::Value ScalarResult::json_value() const { return json::record_value(json_members(), this); }

json::Status ScalarResult::json_read(const json::Value& value, ScalarResult& into) {
  return json::read_record(json_members(), &into, value);
}

}  // namespace lumaro::scalar
