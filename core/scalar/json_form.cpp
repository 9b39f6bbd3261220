/*
 * Writes declared records as compact JSON and reads objects whose tag chooses the alternative.
 * Writing finds the active alternative, gathers the tag and the present fields in a small array
 * sorted by key, and prints that array. Reading finds the tag first, switches the object to the
 * matching alternative and hands the same JSON object to the record reader. A shorter road only
 * splits an object into its tag and borrowed members.
 */
#include "core/scalar/json_form.hpp"

#include <array>

namespace lumaro::scalar::json_form {
namespace {

// Every scalar record has at most a handful of members; a larger record would
// go through its value form instead.
constexpr std::size_t kMaxMembers = 12;

struct Member {
  std::string_view key;
  const json::Field* field;  // null for the tag
};

// Asks a field whether it is absent only if its presence allows omission; a field of another
// presence is written in every case.
bool left_out(const json::Field& f, const void* object) {
  return (f.presence == json::Presence::OmitWhenAbsent || f.presence == json::Presence::OmitWhenDefault) &&
         f.absent(object);
}

std::string tag_list(const json::Variant& variant) {
  std::string out;
  for (const json::Alternative& alt : variant.alternatives) {
    if (!out.empty()) out.append(", ");
    out.append(alt.tag);
  }
  return out;
}

}  // namespace

void write_sorted(std::string& out, const json::Record& record, const void* object, const json::Alternative* tag,
                  std::string_view tag_key) {
  // The tag needs a slot as well: eleven fields and a tag just fill the array of twelve, while
  // twelve fields already take the value form.
  if (record.fields.size() >= kMaxMembers) {
    json::write(out, json::record_value(record, object, tag, tag_key));
    return;
  }
  // Insertion in key order: a handful of members, no allocation.
  std::array<Member, kMaxMembers> members;
  std::size_t count = 0;
  const auto insert = [&](Member m) {
    std::size_t at = count++;
    // Larger keys shift one place right until the new key fits. For a relation, "kind",
    // "operator", "left", "right" arrive in that order; "left" moves "operator" up and stops after
    // "kind".
    for (; at > 0 && m.key < members[at - 1].key; --at) members[at] = members[at - 1];
    members[at] = m;
  };
  if (tag != nullptr) insert(Member{tag_key, nullptr});
  for (const json::Field& f : record.fields)
    if (!left_out(f, object)) insert(Member{f.key, &f});

  out.push_back('{');
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out.push_back(',');
    json::write_string(out, members[i].key);
    out.push_back(':');
    if (members[i].field == nullptr)
      json::write_string(out, tag->tag);
    else
      members[i].field->text(out, object);
  }
  out.push_back('}');
}

void write_sorted_variant(std::string& out, const json::Variant& variant, const void* object) {
  const json::Alternative& alt = variant.alternatives[variant.index(object)];
  write_sorted(out, *alt.record, variant.get(object), &alt, variant.tag_key);
}

json::Status read_tagged(const json::Variant& variant, void* object, const json::Value& value) {
  if (!value.is_object()) return json::wrong_type("an object (" + std::string(variant.name) + ")", value);
  const auto& members = value.get_ref<const json::Value::object_t&>();
  const auto it = members.find(variant.tag_key);
  if (it == members.end())
    return json::fail("missing field \"" + std::string(variant.tag_key) + "\" in " + std::string(variant.name));
  if (!it->second.is_string()) return json::wrong_type("a string tag", it->second);
  const auto& tag = it->second.get_ref<const std::string&>();
  // The object is switched to alternative i before its members are read, so a member that fails to
  // read does not bring the former content back.
  for (std::size_t i = 0; i < variant.alternatives.size(); ++i) {
    if (variant.alternatives[i].tag != tag) continue;
    // The tag is not a member of any alternative, so the record reader skips it
    // with the other keys it does not know.
    return json::read_record(*variant.alternatives[i].record, variant.emplace(object, i), value);
  }
  return json::fail("unknown variant \"" + tag + "\" of " + std::string(variant.name) + ", expected one of " +
                    tag_list(variant));
}

// The tag does not count towards `most`. The results are views and pointers into `value`, which
// must outlive them, and after false `into` may be partly filled.
bool split_plain(const json::Value& value, std::size_t most, Plain& into) {
  if (!value.is_object()) return false;
  into.count = 0;
  bool tagged = false;
  for (const auto& [key, member] : value.get_ref<const json::Value::object_t&>()) {
    if (is(key, "kind")) {
      if (!member.is_string()) return false;
      into.kind = member.get_ref<const std::string&>();
      tagged = true;
    } else if (into.count == most || into.count == Plain::kMaxMembers) {
      return false;
    } else {
      into.members[into.count++] = {key, &member};
    }
  }
  return tagged;
}

void write_rational(std::string& out, const Rational& value) {
  out.append("{\"denominator\":");
  json::write_string(out, value.denominator());
  out.append(",\"numerator\":");
  json::write_string(out, value.numerator());
  out.push_back('}');
}

}  // namespace lumaro::scalar::json_form
