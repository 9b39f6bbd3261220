/*
 * Maps the three binding structs to their stored JSON keys, each function pairing members with
 * keys in a table held by a record. Tables and records are function-local statics, built on the
 * first call and returned by reference afterwards, so BindingOf::json_variant can keep pointers to
 * the LocalBinding and ScalarBinding records.
 */
#include "app/foundation/topic_binding.hpp"

#include "core/json/record.hpp"

namespace lumaro::foundation::topic {

const json::Record& LocalBinding::json_record() {
  static const json::Field fields[] = {json::field<&LocalBinding::value>("value", json::Presence::NullWhenAbsent)};
  static const json::Record record{"LocalBinding", fields, json::Unknown::Refuse, false};
  return record;
}

const json::Record& ScalarBinding::json_record() {
  static const json::Field fields[] = {json::field<&ScalarBinding::symbol_id>("symbolId")};
  static const json::Record record{"ScalarBinding", fields, json::Unknown::Refuse, false};
  return record;
}

const json::Record& InputBinding::json_record() {
  static const json::Field fields[] = {
      json::field<&InputBinding::input_id>("inputId"),
      json::field<&InputBinding::binding>("binding"),
      json::field<&InputBinding::sources>("sources"),
      json::field<&InputBinding::copied_from>("copiedFrom", json::Presence::OmitWhenAbsent),
  };
  static const json::Record record{"InputBinding", fields, json::Unknown::Refuse, false};
  return record;
}

}  // namespace lumaro::foundation::topic
