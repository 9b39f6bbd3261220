// The online notebook window: what the application does with the notebooks
// of an account that keeps them online.
//
// - Forwarding (cache.cpp): every notebook command that does not run on this
//   device goes to the online notebook; the last answer of every reading
//   command is kept in the account folder's "window.sqlite3" and answered
//   while the service cannot be reached. One "network" event is given per
//   change between reachable and unreachable.
// - The notebook event stream (events.cpp): the framing of the server-sent
//   events the service pushes.
// - Carrying up (carry.cpp): the device's local store is copied, uploaded in
//   pieces, verified by the service and only then set aside, so that at every
//   moment either the original store is in place or the set-aside copy is,
//   with the mark ("carried.json") that names it.
//
// Everything here runs on the calling thread (an outside worker or the
// carrying task's own thread) and waits for the service.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/account/account.hpp"
#include "app/account/accounts.hpp"
#include "app/base/connection.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::window {

using Sink = std::function<void(const json::Value&)>;

// ---- forwarding and the answer cache ----

// Commands that only read, whose answers may be kept for reading offline.
bool readable(std::string_view name);
// The name, a space and the arguments written compact without their
// top-level "commandId" (object keys in ascending byte order at every level).
std::string cache_key(std::string_view name, const json::Value& args);
// The answer cache of the account folder with its table, or nothing.
std::optional<base::Connection> cache(const std::filesystem::path& folder);
std::optional<json::Value> cache_get(const std::filesystem::path& folder, std::string_view key);
void cache_put(const std::filesystem::path& folder, std::string_view key, const json::Value& value);
void forget_cache(const std::filesystem::path& folder);

// One command sent to the online notebook. `offline` is the network state
// shared by every forwarded command; its changes are told to `sink`.
app::Result<json::Value> forward(account::Account& account, std::string_view name, const json::Value& args,
                                 const Sink& sink, std::atomic<bool>& offline);

// ---- the notebook event stream ----

// Takes the complete events (ended by two line feeds) out of the front of the
// buffer and answers the JSON value of each one whose "data:" lines read as one.
std::vector<json::Value> events_in(std::string& buffer);

// The most text the event buffer holds without an event ending in it; a
// stream that passes it is dropped and opened again.
inline constexpr std::size_t kEventBufferLimit = 1 << 20;

// Turns the stream's bytes into the event buffer's text: UTF-8 is decoded
// across pieces (a character split between two pieces is decoded whole once
// its last byte has come), invalid bytes become U+FFFD, and every CR LF or
// lone CR line end becomes one line feed, so that CR LF framed events end too.
class EventText {
 public:
  void feed(std::string_view bytes, std::string& buffer);

 private:
  std::string pending_;  // the start of a character whose last bytes are to come
  bool after_cr_ = false;
};

// Whether a value of the online stream may reach the page: an object whose
// "kind" is a text that names none of this device's own events (the stream
// must not pass for the network state, a carry or a local request).
bool passes(const json::Value& event);

// ---- carrying the local store up ----

struct Digest {
  std::string hex;  // SHA-256, lower-case
  std::uint64_t size = 0;
};

inline constexpr std::uint64_t kPiece = 4'194'304;

// How the carry waits between attempts of a piece (the tests wait less).
using Wait = std::function<void(std::chrono::seconds)>;
void sleep(std::chrono::seconds seconds);

app::Result<Digest> digest(const std::filesystem::path& file);
// The upload of the copy's bytes and the service's verdict, checked against
// the local notebook count.
app::Result<json::Value> send(account::Account& account, std::string_view upload, std::string_view bytes,
                              const Digest& digest, std::int64_t count, const Wait& wait = sleep);
// Copies, uploads and has verified the local store; answers the mark to set
// it aside with. Neither the local store nor "carried.json" is touched.
app::Result<json::Value> carry(const std::filesystem::path& store, const std::filesystem::path& folder,
                               account::Account& account, const Wait& wait = sleep);
// Sets the local store aside under its dated name and writes "carried.json".
app::Status set_aside(const std::filesystem::path& folder, const json::Value& mark);
// Deletes the set-aside store once its keeping time has passed, and finishes
// a setting aside that was cut short after its mark was written.
void tidy(const std::filesystem::path& folder);
bool asking(const std::filesystem::path& folder);
// Removes the copy of the store a carry sends ("carry.sqlite3") with its journals.
void forget_snapshots(const std::filesystem::path& folder);

}  // namespace lumaro::window
