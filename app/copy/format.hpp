// The copy file: a ZIP of stored entries with the extension "lumaro".
//
// Its first entry, "copia.json", describes the copy and lists every other
// entry with its exact size and SHA-256 digest, so that a receiver proves the
// copy whole before trusting any of it. The other entries are the store
// snapshot "paginas.sqlite3" and three small documents of the account:
// "aprender.json" (learning values), "definicoes.json" (settings values) and
// "leituras.json" (reading links). All JSON of a copy is compact.
//
// Reading the records: members in any order, unknown members skipped, every
// member required, a member given twice or of the wrong JSON type an error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::copy {

inline constexpr std::string_view kFirstName = "copia.json";
inline constexpr std::string_view kStoreName = "paginas.sqlite3";
inline constexpr std::string_view kLearningName = "aprender.json";
inline constexpr std::string_view kSettingsName = "definicoes.json";
inline constexpr std::string_view kReadingsName = "leituras.json";
inline constexpr std::string_view kOpenedStoreName = "notebooks.sqlite3";
inline constexpr std::string_view kApp = "0.1.7";
inline constexpr std::uint64_t kFormat = 1;
inline constexpr std::uint32_t kStore = 16;
inline constexpr std::uint64_t kMaxFirst = 1048576;

// The keys of the account's local values that travel in each document.
inline constexpr std::string_view kLearningKeys[] = {"lumaro-practice-pages", "lumaro-lesson-pages",
                                                     "lumaro-lessons-seen", "lumaro-paths"};
inline constexpr std::string_view kSettingsKeys[] = {"lumaro-learning-help", "lumaro-voz", "lumaro-appearance",
                                                     "lumaro-keep-camera-photos", "lumaro-copy-reminders"};

struct Made {
  std::string id;
  std::string shown;
  bool operator==(const Made&) const = default;
};

struct Entry {
  std::string name;
  std::uint64_t bytes = 0;
  std::string sha256;
  bool operator==(const Entry&) const = default;
};

struct First {
  std::uint64_t format = kFormat;
  std::int64_t made = 0;
  std::string app{kApp};
  Made account;
  std::int64_t pages = 0;
  std::int64_t photographs = 0;
  bool with_photographs = true;
  std::uint32_t store = kStore;
  std::vector<Entry> entries;
  bool operator==(const First&) const = default;
};

struct Copies {
  std::optional<std::int64_t> last_made;
  std::optional<std::int64_t> pages_at_last;
  bool operator==(const Copies&) const = default;
};

// Compact JSON in the members' fixed order.
std::string write(const First& first);
std::string write(const Copies& copies);

// The records read from JSON values; none when the value is not one (a record
// of copies is an object with "last_made" or "pages_at_last" or both, each a
// whole number or null).
std::optional<First> read_first(const json::Value& value);
std::optional<Copies> read_copies(const json::Value& value);
// Reads a text as JSON refusing repeated members.
std::optional<json::Value> parse_strict(std::string_view text);

// The document of the local values under `keys`, key-sorted, absent keys left out.
json::Value pick(const json::Value& values, std::span<const std::string_view> keys);
// The reading links as a JSON object: the request number in decimal as key.
json::Value readings_document(const std::map<std::int64_t, std::string>& links);

// The first 10 characters of the day text that are ASCII digits or "-".
std::string day_stamp(std::string_view day);
// "Lumaro-copy-" + the day stamp + ".lumaro".
std::string copy_name(std::string_view day);

}  // namespace lumaro::copy
