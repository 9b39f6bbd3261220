// The strings of a record that may name a row, found by the copy check's own
// walk of the text, are those SQLite's json_tree finds for the check's
// statement: the same strings in the same order, over texts json_valid
// accepts and refuses alike.
#include "app/store/named_ids.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/connection.hpp"

namespace lumaro::store::copy {
namespace {

// The strings json_tree gives the check's statement.
std::vector<std::string> by_sqlite(base::Connection& db, const std::string& text) {
  base::Statement statement = *db.prepare(
      "SELECT CAST(j.atom AS BLOB) FROM json_tree(CASE WHEN json_valid(?1) THEN ?1 ELSE '[]' END) j WHERE j.type='text' AND "
      "(j.key='id' OR j.key GLOB '*Id' OR j.key GLOB '*Key' OR j.path GLOB '*Ids')");
  std::vector<std::string> out;
  base::Rows rows = *statement.query({text});
  while (const base::Row* row = rows.next()) {
    const std::vector<std::uint8_t> atom = *row->get<std::vector<std::uint8_t>>(0);
    out.emplace_back(atom.begin(), atom.end());
  }
  return out;
}

// The same from the walk, an escaped name or string decoded by SQLite as the
// check decodes it.
std::optional<std::vector<std::string>> by_walk(base::Connection& db, const std::string& text) {
  std::vector<NamedId> named;
  if (!named_ids(text, named)) {
    if (!named.empty()) return std::nullopt;
    return std::vector<std::string>{};
  }
  const auto decoded = [&](std::string_view written) {
    const std::vector<std::uint8_t> bytes =
        *db.query_row("SELECT CAST(json_extract(?1,'$') AS BLOB)", {"\"" + std::string(written) + "\""},
                      [](const base::Row& row) { return row.get<std::vector<std::uint8_t>>(0); });
    return std::string(bytes.begin(), bytes.end());
  };
  std::vector<std::string> out;
  for (const NamedId& id : named) {
    if (!id.escaped_name.empty() && !names_a_row(decoded(id.escaped_name))) continue;
    out.push_back(id.escaped ? decoded(id.text) : std::string(id.text));
  }
  return out;
}

// A random record of the shapes the store writes and of their damages: names
// that name rows and names that do not, plain and quoted in a path, written
// with escapes; strings with escapes; numbers of every form; lists and
// objects inside one another; then, for some, a character taken out, put in
// or changed.
struct Maker {
  std::mt19937_64 random;

  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); }

  std::string space() {
    static constexpr std::string_view kSpaces[] = {"", "", "", " ", "\n", "\t ", "\r\n"};
    return std::string(kSpaces[pick(std::size(kSpaces))]);
  }

  std::string text() {
    static constexpr std::string_view kTexts[] = {
        "s1", "s2", "n-1", "", "a\\\"b", "\\u0073\\u0031", "x\\\\y", "\xc3\xa9", "\\n", "s1\\/", "\\ud83d\\ude00", "id"};
    return "\"" + std::string(kTexts[pick(std::size(kTexts))]) + "\"";
  }

  std::string name() {
    static constexpr std::string_view kNames[] = {
        "id", "strokeId", "sourceKey", "activeStrokeIds", "memberIds", "Ids", "a bIds", "1Ids", "_Ids", "\xc3\xa9Ids",
        "x", "Id", "key", "ID", "\\u0069d", "stroke\\u0049d", "member\\u0049ds", "a\\\"Ids", "itemIds2", "idx"};
    return "\"" + std::string(kNames[pick(std::size(kNames))]) + "\"";
  }

  std::string number() {
    static constexpr std::string_view kNumbers[] = {"0", "-0", "12", "-3.5", "1e5", "2E-3", "0.25e+2", "7"};
    return std::string(kNumbers[pick(std::size(kNumbers))]);
  }

  std::string value(int depth) {
    const std::size_t kind = pick(depth > 4 ? 4 : 7);
    if (kind == 0 || kind == 1) return text();
    if (kind == 2) return number();
    if (kind == 3) {
      static constexpr std::string_view kWords[] = {"true", "false", "null"};
      return std::string(kWords[pick(3)]);
    }
    const bool object = kind != 6;
    std::string out = object ? "{" : "[";
    const std::size_t count = pick(4);
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) out += ",";
      out += space();
      if (object) out += name() + space() + ":" + space();
      out += value(depth + 1) + space();
    }
    return out + space() + (object ? "}" : "]");
  }

  std::string damaged(std::string text) {
    static constexpr std::string_view kPut[] = {",", "]", "}", "\x01", "\x0c", "0", ".", "e", "\\", "\"", "x", ":", "-"};
    const std::size_t times = pick(3);
    for (std::size_t i = 0; i < times && !text.empty(); ++i) {
      const std::size_t at = pick(text.size());
      switch (pick(4)) {
        case 0: text.erase(at, 1); break;
        case 1: text.insert(at, kPut[pick(std::size(kPut))]); break;
        case 2: text[at] = kPut[pick(std::size(kPut))][0]; break;
        default: text.insert(at, std::string(1, '\0')); break;
      }
    }
    return text;
  }
};

TEST(NamedIds, TheWalkFindsWhatJsonTreeFinds) {
  auto db = base::Connection::open(":memory:");
  ASSERT_TRUE(db);
  const std::uint64_t seed = std::random_device{}();
  std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
  Maker maker{std::mt19937_64(seed)};
  std::size_t refused = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string text = maker.value(0);
    if (i % 2 == 1) text = maker.damaged(std::move(text));
    if (i % 7 == 0) text = maker.space() + text + maker.space();
    const std::optional<std::vector<std::string>> walked = by_walk(*db, text);
    ASSERT_TRUE(walked) << "a refused text named strings: " << text << " (seed " << seed << ")";
    const std::vector<std::string> expected = by_sqlite(*db, text);
    ASSERT_EQ(*walked, expected) << text << " (seed " << seed << ")";
    std::vector<NamedId> named;
    if (!named_ids(text, named)) ++refused;
  }
  // Both kinds were met.
  EXPECT_GT(refused, 400u);
  EXPECT_LT(refused, 3600u);
}

// Lists and objects one inside another: SQLite reads 2,000 deep and no more.
TEST(NamedIds, TheWalkReadsAsDeepAsSqlite) {
  auto db = base::Connection::open(":memory:");
  ASSERT_TRUE(db);
  for (const std::size_t deep : {1999u, 2000u, 2001u}) {
    for (const bool object : {false, true}) {
      std::string text;
      for (std::size_t i = 0; i + 1 < deep; ++i) text += object ? "{\"memberIds\":" : "[";
      text += object ? "{\"id\":\"s1\"}" : "[\"s1\"]";
      for (std::size_t i = 0; i + 1 < deep; ++i) text += object ? "}" : "]";
      const std::optional<std::vector<std::string>> walked = by_walk(*db, text);
      ASSERT_TRUE(walked);
      EXPECT_EQ(*walked, by_sqlite(*db, text)) << deep << (object ? " objects" : " lists");
      std::vector<NamedId> named;
      EXPECT_EQ(named_ids(text, named), deep <= 2000) << deep << (object ? " objects" : " lists");
    }
  }
}

}  // namespace
}  // namespace lumaro::store::copy
