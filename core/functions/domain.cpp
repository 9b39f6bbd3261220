// Real domain records: construction, equality and their JSON forms.
//
// The readers are the shared record reader for the object form; the positional
// form is read here because a domain may stand as one, two or three lists (the
// exclusion lists may be left off), which the shared reader's all-or-nothing
// positional form does not allow. Failures cite each record's name text
// ("struct Interval") and, for a short array, its count text.
#include "core/functions/domain.hpp"

#include <string_view>
#include <utility>

namespace lumaro::functions::domain {
namespace {

using json::field;
using json::Presence;

const json::Record& interval_record() {
  static const json::Field fields[] = {
      field<&Interval::lower>("lower", Presence::NullWhenAbsent),
      field<&Interval::upper>("upper", Presence::NullWhenAbsent),
      field<&Interval::lower_closed>("lowerClosed"),
      field<&Interval::upper_closed>("upperClosed"),
  };
  static const json::Record record{"struct Interval", fields};
  return record;
}

const json::Record& periodic_record() {
  static const json::Field fields[] = {
      field<&PeriodicExclusion::offset>("offset"),
      field<&PeriodicExclusion::positive_period>("positivePeriod"),
  };
  static const json::Record record{"struct PeriodicExclusion", fields};
  return record;
}

const json::Record& domain_record() {
  static const json::Field fields[] = {
      field<&RealDomain::intervals>("intervals"),
      field<&RealDomain::excluded_points>("excludedPoints", Presence::Defaulted),
      field<&RealDomain::periodic_exclusions>("periodicExclusions", Presence::Defaulted),
  };
  static const json::Record record{"struct RealDomain", fields};
  return record;
}

// Object form by the shared reader; positional form with at least `least`
// elements, the missing trailing members taking their defaults.
json::Status read_form(const json::Record& record, void* object, const json::Value& value, std::string_view count,
                       std::size_t least) {
  if (value.is_object()) return json::read_record(record, object, value);
  if (!value.is_array()) return json::wrong_type(record.name, value);
  const auto& elements = value.get_ref<const json::Value::array_t&>();
  const std::size_t n = record.fields.size();
  if (elements.size() < least || elements.size() > n)
    return json::fail("invalid length " + std::to_string(elements.size()) + ", expected " + std::string(count));
  for (std::size_t i = 0; i < n; ++i) {
    const json::Field& f = record.fields[i];
    if (i >= elements.size()) {
      f.reset(object);
      continue;
    }
    if (auto st = f.read(object, elements[i]); !st)
      return json::fail(st.error().message + " (element " + std::to_string(i) + " of " + std::string(record.name) +
                        ")");
  }
  return {};
}

}  // namespace

bool Interval::operator==(const Interval&) const = default;
bool PeriodicExclusion::operator==(const PeriodicExclusion&) const = default;
bool RealDomain::operator==(const RealDomain&) const = default;

RealDomain RealDomain::interval(std::optional<Expr> lower, std::optional<Expr> upper, bool lower_closed,
                                bool upper_closed) {
  Interval one;
  if (lower) one.lower = Box<Expr>(std::move(*lower));
  if (upper) one.upper = Box<Expr>(std::move(*upper));
  one.lower_closed = lower_closed;
  one.upper_closed = upper_closed;
  RealDomain out;
  out.intervals.push_back(std::move(one));
  return out;
}

RealDomain RealDomain::all() { return interval(std::nullopt, std::nullopt, false, false); }

void Interval::json_text(std::string& out) const { json::write_record_text(out, interval_record(), this); }
json::Value Interval::json_value() const { return json::record_value(interval_record(), this); }
json::Status Interval::json_read(const json::Value& value, Interval& into) {
  return read_form(interval_record(), &into, value, "struct Interval with 4 elements", 4);
}

void PeriodicExclusion::json_text(std::string& out) const { json::write_record_text(out, periodic_record(), this); }
json::Value PeriodicExclusion::json_value() const { return json::record_value(periodic_record(), this); }
json::Status PeriodicExclusion::json_read(const json::Value& value, PeriodicExclusion& into) {
  return read_form(periodic_record(), &into, value, "struct PeriodicExclusion with 2 elements", 2);
}

void RealDomain::json_text(std::string& out) const { json::write_record_text(out, domain_record(), this); }
json::Value RealDomain::json_value() const { return json::record_value(domain_record(), this); }
json::Status RealDomain::json_read(const json::Value& value, RealDomain& into) {
  return read_form(domain_record(), &into, value, "struct RealDomain with 3 elements", 1);
}

}  // namespace lumaro::functions::domain
