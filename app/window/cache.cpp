// Forwarding notebook commands to the online notebook, and the answer cache
// "window.sqlite3" that answers reading commands while the service cannot be
// reached. A failure of the cache never reaches the caller: a write is
// dropped and a read finds nothing.
#include <unistd.h>

#include <string>

#include "app/account/account.hpp"
#include "app/window/window.hpp"
#include "core/json/members.hpp"

namespace lumaro::window {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTable =
    "CREATE TABLE IF NOT EXISTS answers(key TEXT PRIMARY KEY, value TEXT NOT NULL, at INTEGER NOT NULL)";
constexpr std::string_view kGet = "SELECT value FROM answers WHERE key=?1";
constexpr std::string_view kPut =
    "INSERT INTO answers(key,value,at) VALUES(?1,?2,?3) ON CONFLICT(key) DO UPDATE SET value=excluded.value, "
    "at=excluded.at";

base::Result<std::string> text_cell(const base::Row& row) { return row.get<std::string>(0); }

// An empty std::function throws when it is called, so a forward without a sink skips the event.
void tell(const Sink& sink, bool online) {
  if (sink) sink(json::Value{{"kind", "network"}, {"online", online}});
}

}  // namespace

bool readable(std::string_view name) {
  // Must come before the prefix tests: "read_hand" also starts with "read_" and would be accepted
  // there.
  if (name == "read_hand") return false;
  return name.starts_with("list_") || name.starts_with("read_") || name.starts_with("open_") ||
         name.starts_with("inspect_") || name == "page_extraction_activity" || name == "global_tutor_activity" ||
         name == "provider_status";
}

std::string cache_key(std::string_view name, const json::Value& args) {
  std::string key(name);
  key += ' ';
  // Calls that differ only in "commandId" share one kept answer: list_x with
  // {"a":1,"commandId":"7"} gets the key list_x {"a":1}. The arguments are const, so the member is
  // erased from a copy.
  if (args.is_object() && args.contains("commandId")) {
    json::Value without = args;
    without.erase("commandId");
    json::write(key, without);
  } else {
    json::write(key, args);
  }
  return key;
}

std::optional<base::Connection> cache(const fs::path& folder) {
  base::Result<base::Connection> opened = base::Connection::open(named(folder, "window.sqlite3"));
  if (!opened) return std::nullopt;
  // Another connection may hold the file's lock; SQLite then retries for up to five seconds before
  // the call gives up.
  if (!opened->busy_timeout(std::chrono::seconds(5))) return std::nullopt;
  // Run at each opening, so a new file, or one made again after forget_cache, has its table before
  // the first query.
  if (!opened->execute(kTable)) return std::nullopt;
  return std::move(*opened);
}

std::optional<json::Value> cache_get(const fs::path& folder, std::string_view key) {
  std::optional<base::Connection> db = cache(folder);
  if (!db) return std::nullopt;
  base::Result<std::string> text = db->query_row(kGet, {key}, text_cell);
  if (!text) return std::nullopt;
  // Kept text that no longer parses counts as no answer, and the caller gets the service's error
  // instead.
  json::Result<json::Value> value = json::parse(*text);
  if (!value) return std::nullopt;
  return std::move(*value);
}

void cache_put(const fs::path& folder, std::string_view key, const json::Value& value) {
  std::optional<base::Connection> db = cache(folder);
  if (!db) return;
  const std::string text = json::write(value);
  // An unreadable clock stores 0 rather than losing the answer.
  const std::int64_t at = account::now().value_or(0);
  (void)db->execute(kPut, {key, text, at});
}

void forget_cache(const fs::path& folder) {
  const fs::path file = named(folder, "window.sqlite3");
  (void)::unlink(file.c_str());
  // What SQLite left beside it belongs to the same cache.
  (void)::unlink((file.string() + "-journal").c_str());
}

app::Result<json::Value> forward(account::Account& account, std::string_view name, const json::Value& args,
                                 const Sink& sink, std::atomic<bool>& offline) {
  // Without an account folder the command is still sent, but nothing is kept or looked up.
  const std::optional<fs::path> folder = account.folder();
  std::optional<std::string> key;
  if (readable(name)) key = cache_key(name, args);
  app::Result<json::Value> answer = account.forward(name, args);
  if (answer) {
    if (folder && key) cache_put(*folder, *key, *answer);
    // exchange hands back the former state, so when several commands succeed at once after an
    // outage only the one that flips the flag sends the event.
    if (offline.exchange(false)) tell(sink, true);
    return answer;
  }
  // Only "offline" touches the network state or the cache. Another error goes back as it came,
  // even when an older answer is kept.
  if (answer.error().code == "offline") {
    if (!offline.exchange(true)) tell(sink, false);
    if (folder && key)
      if (std::optional<json::Value> kept = cache_get(*folder, *key)) return std::move(*kept);
  }
  return answer;
}

}  // namespace lumaro::window
