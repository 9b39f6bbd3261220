/*
 * Turns the records of a copy into compact JSON text and back, and builds the small documents and
 * the file name that go with a copy. The writers append to one string, so the order of their calls
 * is the order of the members. To read, parse_strict turns text into a value, and read_first or
 * read_copies looks up its members by key and answers none rather than a partly filled record. The
 * functions share no state.
 */
#include "app/copy/format.hpp"
#include "core/json/members.hpp"

#include <limits>
#include <set>

namespace lumaro::copy {
namespace {

// Puts a comma before each member but the first and then clears `first`, so one flag serves
// exactly one object. The caller has to write the value right after the colon.
void member(std::string& out, std::string_view key, bool& first) {
  if (!first) out += ',';
  first = false;
  json::write_string(out, key);
  out += ':';
}

void optional_integer(std::string& out, const std::optional<std::int64_t>& value) {
  if (value) json::write_integer(out, *value);
  else out += "null";
}

// A member of an object read once; none when absent.
struct Members {
  // Held by reference, and get answers a pointer into it, so the object has to outlive both.
  const json::Value& object;
  const json::Value* get(std::string_view key) const {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
  }
};

// A value held as unsigned is answered as it is, since it may lie above the signed range; one held
// as signed passes only when not negative. So 5 gives 5 either way, while -1, a text or an absent
// member gives none.
std::optional<std::uint64_t> unsigned_of(const json::Value* value) {
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  const auto n = value->get<std::int64_t>();
  if (n < 0) return std::nullopt;
  return static_cast<std::uint64_t>(n);
}


std::optional<std::string> text_of(const json::Value* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<Made> read_made(const json::Value* value) {
  if (value == nullptr || !value->is_object()) return std::nullopt;
  const Members m{*value};
  auto id = text_of(m.get("id"));
  auto shown = text_of(m.get("shown"));
  if (!id || !shown) return std::nullopt;
  return Made{std::move(*id), std::move(*shown)};
}

std::optional<Entry> read_entry(const json::Value& value) {
  if (!value.is_object()) return std::nullopt;
  const Members m{value};
  auto name = text_of(m.get("name"));
  auto bytes = unsigned_of(m.get("bytes"));
  auto sha256 = text_of(m.get("sha256"));
  if (!name || !bytes || !sha256) return std::nullopt;
  return Entry{std::move(*name), *bytes, std::move(*sha256)};
}

}  // namespace

std::string write(const First& first) {
  std::string out = "{";
  bool head = true;
  member(out, "format", head);
  json::write_unsigned(out, first.format);
  member(out, "made", head);
  json::write_integer(out, first.made);
  member(out, "app", head);
  json::write_string(out, first.app);
  member(out, "account", head);
  // The commas of this nested object are in the literals, because `head` tracks the outer object
  // only.
  out += "{\"id\":";
  json::write_string(out, first.account.id);
  out += ",\"shown\":";
  json::write_string(out, first.account.shown);
  out += '}';
  member(out, "pages", head);
  json::write_integer(out, first.pages);
  member(out, "photographs", head);
  json::write_integer(out, first.photographs);
  member(out, "with_photographs", head);
  out += first.with_photographs ? "true" : "false";
  member(out, "store", head);
  json::write_unsigned(out, first.store);
  member(out, "entries", head);
  out += '[';
  for (std::size_t i = 0; i < first.entries.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"name\":";
    json::write_string(out, first.entries[i].name);
    out += ",\"bytes\":";
    json::write_unsigned(out, first.entries[i].bytes);
    out += ",\"sha256\":";
    json::write_string(out, first.entries[i].sha256);
    out += '}';
  }
  out += "]}";
  return out;
}

// Both members are written even when unknown, as null. read_copies wants at least one present, so
// an empty record written here reads back as an empty record and not as none.
std::string write(const Copies& copies) {
  std::string out = "{\"last_made\":";
  optional_integer(out, copies.last_made);
  out += ",\"pages_at_last\":";
  optional_integer(out, copies.pages_at_last);
  out += '}';
  return out;
}

std::optional<json::Value> parse_strict(std::string_view text) {
  auto parsed = json::parse(text, json::ParseOptions{.refuse_duplicates = true});
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

std::optional<First> read_first(const json::Value& value) {
  if (!value.is_object()) return std::nullopt;
  const Members m{value};
  First first;
  const auto format = unsigned_of(m.get("format"));
  const auto made = json::int64_of(m.get("made"));
  auto app = text_of(m.get("app"));
  auto account = read_made(m.get("account"));
  const auto pages = json::int64_of(m.get("pages"));
  const auto photographs = json::int64_of(m.get("photographs"));
  const json::Value* with = m.get("with_photographs");
  const auto store = unsigned_of(m.get("store"));
  const json::Value* entries = m.get("entries");
  // The two pointers are tested for null before they are used. The store number is bounded before
  // the cast below: 4294967296 cut to 32 bits would read as 0.
  if (!format || !made || !app || !account || !pages || !photographs || with == nullptr || !with->is_boolean() ||
      !store || *store > std::numeric_limits<std::uint32_t>::max() || entries == nullptr || !entries->is_array())
    return std::nullopt;
  first.format = *format;
  first.made = *made;
  first.app = std::move(*app);
  first.account = std::move(*account);
  first.pages = *pages;
  first.photographs = *photographs;
  first.with_photographs = with->get<bool>();
  first.store = static_cast<std::uint32_t>(*store);
  for (const json::Value& element : *entries) {
    auto entry = read_entry(element);
    // One entry that does not read refuses the whole record; an empty list passes here.
    if (!entry) return std::nullopt;
    first.entries.push_back(std::move(*entry));
  }
  return first;
}

std::optional<Copies> read_copies(const json::Value& value) {
  if (!value.is_object()) return std::nullopt;
  const Members m{value};
  // Each member is absent, null or a whole number, and one at least is there:
  // anything else is not a record of copies.
  bool known = false;
  // False only for a member that is there, is not null and cannot be read by int64_of. An absent
  // one leaves `known` alone; a null one sets it and leaves `out` empty.
  const auto member = [&](std::string_view key, std::optional<std::int64_t>& out) {
    const json::Value* found = m.get(key);
    if (found == nullptr) return true;
    known = true;
    if (found->is_null()) return true;
    out = json::int64_of(found);
    return out.has_value();
  };
  Copies copies;
  // `known` is tested last because the two calls before it set it: {} gives none,
  // {"last_made":null} gives a record with both fields empty.
  if (!member("last_made", copies.last_made) || !member("pages_at_last", copies.pages_at_last) || !known)
    return std::nullopt;
  return copies;
}

json::Value pick(const json::Value& values, std::span<const std::string_view> keys) {
  json::Value out = json::Value::object();
  if (!values.is_object()) return out;
  for (std::string_view key : keys) {
    const auto found = values.find(key);
    if (found != values.end()) out[std::string(key)] = *found;
  }
  return out;
}

json::Value readings_document(const std::map<std::int64_t, std::string>& links) {
  json::Value out = json::Value::object();
  // Distinct request numbers have distinct decimal texts, so no link overwrites another.
  for (const auto& [request, notebook] : links) out[std::to_string(request)] = notebook;
  return out;
}

// Other characters are skipped and do not count towards the ten: "2024-05-01T09:30" gives
// "2024-05-01", and "2024/05/01" gives "20240501". No path separator comes through, so the stamp
// cannot lead a file name into another folder.
std::string day_stamp(std::string_view day) {
  std::string out;
  for (const char c : day) {
    if (out.size() == 10) break;
    if ((c >= '0' && c <= '9') || c == '-') out += c;
  }
  return out;
}

std::string copy_name(std::string_view day) { return "Lumaro-copy-" + day_stamp(day) + ".lumaro"; }

}  // namespace lumaro::copy
