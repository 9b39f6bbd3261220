// The strings of a record that may name a row, found by the copy check's own
// walk of the text, are those SQLite's json_tree finds for the check's
// statement: the same strings in the same order, over texts json_valid
// accepts and refuses alike.
#include "app/store/copy_check/named_ids.hpp"
#include "app/store/copy_check/plain_json.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/connection.hpp"
#include "app/model/notebook.hpp"
#include "core/json/json.hpp"
#include "core/json/record.hpp"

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

// The copy check's reading of a record's text without building it answers
// as json::parse does, repeated keys refused: over the same records and
// their damages, numbers past a double's range, nesting at the reader's
// bound and objects of many members.
TEST(PlainJson, ATextReadsAsJsonParseReadsIt) {
  const std::uint64_t seed = std::random_device{}();
  std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
  Maker maker{std::mt19937_64(seed)};
  const auto same = [](const std::string& text) {
    return ::lumaro::store::reads_as_json(text) == json::parse(text, {.refuse_duplicates = true}).has_value();
  };
  std::size_t read = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string text = maker.value(0);
    if (i % 2 == 1) text = maker.damaged(std::move(text));
    if (i % 7 == 0) text = maker.space() + text + maker.space();
    ASSERT_TRUE(same(text)) << text << " (seed " << seed << ")";
    if (::lumaro::store::plainly_json(text)) {
      ASSERT_TRUE(json::parse(text)) << text << " (seed " << seed << ")";
    }
    read += ::lumaro::store::reads_as_json(text) ? 1 : 0;
  }
  EXPECT_GT(read, 400u);
  EXPECT_LT(read, 3600u);
  std::vector<std::string> cases = {"1e308", "1e309", "-1e400", "1e-400", "123456789012345678901234567890", "-0",
                                    "0.5e-3", "[1.5,2E+2,-0.0]", "01", "1.", "-", "{\"a\":1,\"a\":2}",
                                    "{\"a\":{\"b\":1},\"b\":{\"b\":2}}", "\"\x7f\"", "[1,]", " [ ] ", "{\"a\" :1 }"};
  for (const std::size_t deep : {127u, 128u}) cases.push_back(std::string(deep, '[') + std::string(deep, ']'));
  for (const int members : {32, 33, 40}) {
    std::string text = "{";
    for (int m = 0; m < members; ++m) text += (m ? ",\"k" : "\"k") + std::to_string(m % 36) + "\":0";
    cases.push_back(text + "}");
  }
  for (const std::string& text : cases) EXPECT_TRUE(same(text)) << text;
}

// A source revision read in place is read as its record's own reader reads
// it, to the same members: over sources written as the store writes them, in
// any order of their members, with and without a parent and white space,
// and their damages (a member twice, another member, an escape, a number).
TEST(PlainJson, ASourceReadInPlaceIsReadAsItsRecordReadsIt) {
  const std::uint64_t seed = std::random_device{}();
  std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
  Maker maker{std::mt19937_64(seed)};
  std::size_t in_place = 0;
  for (int i = 0; i < 3000; ++i) {
    std::vector<std::string> members = {"\"id\":" + maker.text(), "\"activeStrokeIds\":["};
    const std::size_t strokes = maker.pick(5);
    for (std::size_t k = 0; k < strokes; ++k) members[1] += (k ? "," : "") + maker.space() + maker.text();
    members[1] += maker.space() + "]";
    const std::size_t parent = maker.pick(3);
    if (parent == 1) members.push_back("\"parentId\":null");
    if (parent == 2) members.push_back("\"parentId\":" + maker.text());
    if (maker.pick(8) == 0) members.push_back(maker.name() + ":" + maker.value(1));
    if (maker.pick(10) == 0) members.push_back(members[maker.pick(members.size())]);
    if (maker.pick(10) == 0) members.erase(members.begin() + static_cast<std::ptrdiff_t>(maker.pick(members.size())));
    std::shuffle(members.begin(), members.end(), maker.random);
    std::string text = maker.space() + "{";
    for (std::size_t m = 0; m < members.size(); ++m) text += (m ? "," : "") + maker.space() + members[m] + maker.space();
    text += "}" + maker.space();
    if (maker.pick(6) == 0) text = maker.damaged(std::move(text));
    ::lumaro::store::PlainSource plain;
    if (!::lumaro::store::plain_source(text, plain)) continue;
    ++in_place;
    const json::Result<model::SourceRevision> read = json::from_text<model::SourceRevision>(text);
    ASSERT_TRUE(read) << text << " (seed " << seed << ")";
    EXPECT_EQ(read->id, plain.id) << text;
    EXPECT_EQ(read->parent_id.has_value(), plain.parent_id.has_value()) << text;
    if (read->parent_id && plain.parent_id) {
      EXPECT_EQ(*read->parent_id, *plain.parent_id) << text;
    }
    ASSERT_EQ(read->active_stroke_ids.size(), plain.active_stroke_ids.size()) << text;
    for (std::size_t k = 0; k < plain.active_stroke_ids.size(); ++k)
      EXPECT_EQ(read->active_stroke_ids[k], plain.active_stroke_ids[k]) << text;
  }
  EXPECT_GT(in_place, 100u);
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
