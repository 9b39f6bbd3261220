#include "app/store/ids.hpp"

#include "app/digest/digest.hpp"

namespace lumaro::store {

std::string id() { return digest::uuid_v4(); }

app::Status validate_id(std::string_view id) {
  const auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  };
  bool ok = !id.empty() && id.size() <= 128;
  for (char c : id) ok = ok && allowed(c);
  if (!ok) return std::unexpected(model::AppError("invalid_request", "The record identifier is invalid."));
  return {};
}

namespace {

// Written by hand rather than through a Value so that the arguments are not
// copied: the canonical form is the sorted object {"args":…,"command":…}. The
// text goes into a buffer of the thread's that keeps its capacity, since an
// ink edit's arguments run to several kilobytes on every command.
template <class WriteArguments>
std::string hash_text(std::string_view kind, WriteArguments write_arguments) {
  thread_local std::string text;
  text.assign("{\"args\":");
  write_arguments(text);
  text += ",\"command\":";
  json::write_string(text, kind);
  text += '}';
  std::string digest = digest::sha256_hex(text);
  // A rare huge command (a stroke of many thousand samples) does not keep its
  // buffer for the life of the thread.
  constexpr std::size_t kKept = std::size_t{1} << 16;
  if (text.capacity() > kKept) std::string().swap(text);
  return digest;
}

}  // namespace

app::Result<std::string> hash(std::string_view kind, const json::Value& arguments) {
  return hash_text(kind, [&](std::string& out) { json::write(out, arguments); });
}

app::Result<std::string> hash(std::string_view kind, const json::Value& arguments, const json::Value& known,
                              std::string_view known_text) {
  return hash_text(kind, [&](std::string& out) { json::write(out, arguments, known, known_text); });
}

app::Result<std::string_view> text(const json::Value& value, std::string_view member) {
  if (value.is_object()) {
    const auto& members = value.get_ref<const json::Value::object_t&>();
    if (const auto it = members.find(member); it != members.end() && it->second.is_string())
      return std::string_view(it->second.get_ref<const std::string&>());
  }
  return std::unexpected(model::AppError("invalid_request", "Missing " + std::string(member) + "."));
}

}  // namespace lumaro::store
