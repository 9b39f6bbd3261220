// The page's own preferences for one account: "local.json" in the account's
// folder, texts under keys that begin "lumaro-", changed all or nothing.
//
// Reading takes whatever object the file holds (keys written by an older
// page stay); the limits are checked on the whole object at every change, so
// the file never grows past 64 keys or 4 MiB through this path.
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>

#include "app/account/accounts.hpp"
#include "core/support/result.hpp"

namespace lumaro::accounts {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLocalFile = "local.json";
constexpr std::string_view kPrefix = "lumaro-";
constexpr std::size_t kMaxKeys = 64;
constexpr std::size_t kMaxKeyBytes = 64;
constexpr std::size_t kMaxBytes = 4'194'304;

model::AppError invalid_local(std::string message) { return model::AppError("invalid_local", std::move(message)); }

// The object "local.json" holds; the empty object when it is absent,
// unreadable, no JSON or no object.
json::Value read_values(const fs::path& folder) {
  const std::optional<std::string> text = accounts::read_own(folder / std::string(kLocalFile));
  if (!text) return json::Value::object();
  json::Result<json::Value> parsed = json::parse(*text);
  if (!parsed || !parsed->is_object()) return json::Value::object();
  return std::move(*parsed);
}

bool local_file(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

json::Value local_read(const fs::path& folder) {
  json::Value answer = json::Value::object();
  answer["fresh"] = !local_file(folder / std::string(kLocalFile));
  answer["moved"] = local_file(folder / "moved");
  answer["values"] = read_values(folder);
  return answer;
}

app::Status local_set(const fs::path& folder, const json::Value& changes, bool moved_seen) {
  json::Value values = read_values(folder);
  if (changes.is_object()) {
    // nlohmann objects iterate in ascending key order.
    for (const auto& [key, value] : changes.items()) {
      if (key.size() < kPrefix.size() || key.size() > kMaxKeyBytes || !key.starts_with(kPrefix))
        return std::unexpected(invalid_local("This value has no place in an account."));
      if (value.is_null()) {
        values.erase(key);
      } else if (value.is_string()) {
        values[key] = value;
      } else {
        return std::unexpected(invalid_local("An account keeps texts."));
      }
    }
  }
  const std::string text = json::write(values);
  if (values.size() > kMaxKeys || text.size() > kMaxBytes)
    return std::unexpected(invalid_local("These values are too many to keep."));
  LUMARO_CHECK(write_private(folder / std::string(kLocalFile), text));
  if (moved_seen) {
    std::error_code ec;
    fs::remove(folder / "moved", ec);
  }
  return {};
}

}  // namespace lumaro::accounts
