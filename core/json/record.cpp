// The untyped half of declared records: one loop over the member table for each
// form, so that the two writers and the reader cannot disagree about a record.
#include "core/json/record.hpp"

namespace lumaro::json {
namespace {

std::string_view type_name(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return "a boolean";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned: return "an integer";
    case Value::value_t::number_float: return "a float";
    case Value::value_t::string: return "a string";
    case Value::value_t::array: return "an array";
    case Value::value_t::object: return "an object";
    default: return "another value";
  }
}

// Both writers and the size count ask this one question, so they agree on which members appear.
// NullWhenAbsent and Defaulted members are never left out; their codec writes whatever they hold.
bool left_out(const Field& f, const void* object) {
  return (f.presence == Presence::OmitWhenAbsent || f.presence == Presence::OmitWhenDefault) && f.absent(object);
}

// Fills the object key by key, then settles the fields that no key named. A failure part way
// leaves the fields read so far changed. `skip_key` is a variant's tag, which no field declares
// and which a refusing record would otherwise reject; empty means nothing is skipped.
Status read_members(const Record& record, void* object, const Value::object_t& members, std::string_view skip_key) {
  const std::size_t n = record.fields.size();
  // Records are small; a bit set of seen members keeps reading allocation-free.
  std::uint64_t seen = 0;
  // Allocated only above 64 fields, because shifting a 64-bit word by 64 or more is undefined.
  std::vector<bool> seen_large(n > 64 ? n : 0);
  for (const auto& [key, value] : members) {
    if (!skip_key.empty() && key == skip_key) continue;
    std::size_t i = 0;
    while (i < n && record.fields[i].key != key) ++i;
    if (i == n) {
      if (record.unknown == Unknown::Refuse)
        return fail("unknown field \"" + key + "\" in " + std::string(record.name));
      continue;
    }
    if (auto st = record.fields[i].read(object, value); !st)
      return fail(st.error().message + " (field \"" + key + "\" of " + std::string(record.name) + ")");
    if (n > 64)
      seen_large[i] = true;
    else
      seen |= std::uint64_t{1} << i;
  }
  // With three fields of which the first and last were read, `seen` is binary 101 and field 1 is
  // handled here. Resetting it keeps a reused object from holding on to an old value. A key
  // present with null counts as seen, so it went to the field's codec and not to reset.
  for (std::size_t i = 0; i < n; ++i) {
    const bool was_seen = n > 64 ? static_cast<bool>(seen_large[i]) : ((seen >> i) & 1U) != 0;
    if (was_seen) continue;
    const Field& f = record.fields[i];
    if (f.presence == Presence::Required)
      return fail("missing field \"" + std::string(f.key) + "\" in " + std::string(record.name));
    f.reset(object);
  }
  return {};
}

// Presence plays no part here: each field needs its element, null or not. `first` is 1 when a tag
// leads the array and must not exceed the array's size, or the unsigned subtraction wraps;
// read_variant refuses an empty array before calling. The index in an error counts from `first`,
// so the element right after a tag is element 0.
Status read_positional(const Record& record, void* object, const Value::array_t& elements, std::size_t first) {
  if (elements.size() - first != record.fields.size())
    return fail("expected " + std::to_string(record.fields.size()) + " elements for " + std::string(record.name));
  for (std::size_t i = 0; i < record.fields.size(); ++i) {
    if (auto st = record.fields[i].read(object, elements[first + i]); !st)
      return fail(st.error().message + " (element " + std::to_string(i) + " of " + std::string(record.name) + ")");
  }
  return {};
}

}  // namespace

// An integer where a text belongs gives "invalid type: an integer, expected a string".
Status wrong_type(std::string_view expected, const Value& got) {
  return fail("invalid type: " + std::string(type_name(got)) + ", expected " + std::string(expected));
}

void write_record_text(std::string& out, const Record& record, const void* object, const Alternative* tag,
                       std::string_view tag_key) {
  out.push_back('{');
  bool first = true;
  if (tag != nullptr) {
    write_string(out, tag_key);
    out.push_back(':');
    write_string(out, tag->tag);
    first = false;
  }
  // `first` rather than the loop position decides on the comma, since the leading fields may be
  // left out.
  for (const Field& f : record.fields) {
    if (left_out(f, object)) continue;
    if (!first) out.push_back(',');
    first = false;
    write_string(out, f.key);
    out.push_back(':');
    f.text(out, object);
  }
  out.push_back('}');
}

// Follows write_record_text step by step, and a change to either must be made in both. A lone
// member "w" holding 12 counts 2 for the braces, 3 for the quoted key, 1 for the colon and 2 for
// the number: 8, the length of {"w":12}.
std::size_t record_text_size(const Record& record, const void* object, const Alternative* tag,
                             std::string_view tag_key) {
  std::size_t size = 2;  // the braces
  bool first = true;
  if (tag != nullptr) {
    size += string_text_size(tag_key) + 1 + string_text_size(tag->tag);
    first = false;
  }
  for (const Field& f : record.fields) {
    if (left_out(f, object)) continue;
    if (!first) ++size;
    first = false;
    size += string_text_size(f.key) + 1;
    if (f.size != nullptr) {
      size += f.size(object);
    } else {
      std::string text;
      f.text(text, object);
      size += text.size();
    }
  }
  return size;
}

Value record_value(const Record& record, const void* object, const Alternative* tag, std::string_view tag_key) {
  Value v(Value::value_t::object);
  auto& members = v.get_ref<Value::object_t&>();
  // emplace keeps an existing entry, so the tag, entered first, is not replaced by a later field.
  if (tag != nullptr) members.emplace(std::string(tag_key), std::string(tag->tag));
  for (const Field& f : record.fields) {
    if (left_out(f, object)) continue;
    members.emplace(std::string(f.key), f.value(object));
  }
  return v;
}

Status read_record(const Record& record, void* object, const Value& value) {
  if (value.is_object()) return read_members(record, object, value.get_ref<const Value::object_t&>(), {});
  if (value.is_array() && record.positional) return read_positional(record, object, value.get_ref<const Value::array_t&>(), 0);
  return wrong_type("an object (" + std::string(record.name) + ")", value);
}

// The variant's index picks the row of the table, so the alternatives must be listed in the
// variant's own order. A row out of place would hand the field functions, which cast from void*,
// an object of another type.
void write_variant_text(std::string& out, const Variant& variant, const void* object) {
  const Alternative& alt = variant.alternatives[variant.index(object)];
  write_record_text(out, *alt.record, variant.get(object), &alt, variant.tag_key);
}

std::size_t variant_text_size(const Variant& variant, const void* object) {
  const Alternative& alt = variant.alternatives[variant.index(object)];
  return record_text_size(*alt.record, variant.get(object), &alt, variant.tag_key);
}

Value variant_value(const Variant& variant, const void* object) {
  const Alternative& alt = variant.alternatives[variant.index(object)];
  return record_value(*alt.record, variant.get(object), &alt, variant.tag_key);
}

// Finds the tag first, then its alternative, and only then touches the object: a missing,
// non-string or unknown tag leaves it as it was. Once an alternative is emplaced the old value is
// gone, even if reading its members then fails.
Status read_variant(const Variant& variant, void* object, const Value& value) {
  const Value* tag = nullptr;
  const Value::array_t* elements = nullptr;
  if (value.is_object()) {
    const auto& members = value.get_ref<const Value::object_t&>();
    const auto it = members.find(variant.tag_key);
    if (it == members.end()) return fail("missing field \"" + std::string(variant.tag_key) + "\" in " + std::string(variant.name));
    tag = &it->second;
  } else if (value.is_array() && variant.positional) {
    elements = &value.get_ref<const Value::array_t&>();
    if (elements->empty()) return fail("missing field \"" + std::string(variant.tag_key) + "\" in " + std::string(variant.name));
    tag = &elements->front();
  } else {
    return wrong_type("an object (" + std::string(variant.name) + ")", value);
  }
  if (!tag->is_string()) return wrong_type("a string tag", *tag);
  const auto& name = tag->get_ref<const std::string&>();
  for (std::size_t i = 0; i < variant.alternatives.size(); ++i) {
    const Alternative& alt = variant.alternatives[i];
    if (alt.tag != name) continue;
    void* target = variant.emplace(object, i);
    // Starts at 1 to pass over the tag: ["a", 5] gives a one-field alternative the 5.
    if (elements != nullptr) return read_positional(*alt.record, target, *elements, 1);
    // Reading from an empty object still runs the check for missing fields, so optional and
    // defaulted ones are reset and a required one fails.
    if (alt.ignore_rest) return read_members(*alt.record, target, Value::object_t{}, {});
    return read_members(*alt.record, target, value.get_ref<const Value::object_t&>(), variant.tag_key);
  }
  return fail("unknown variant \"" + name + "\" of " + std::string(variant.name));
}

}  // namespace lumaro::json
