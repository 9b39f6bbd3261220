#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string_view>
#include <string>
#include <vector>

#include "core/data/parsing/delimited.hpp"
#include "core/support/utf8.hpp"
#include "tests/core/data/support.hpp"

namespace lumaro::data::delimited_tests {
namespace {

using parsing::parse_delimited_guarded;
using parsing::Record;

constexpr std::string_view kWidth = "Every logical record must have the same number of fields.";
constexpr std::string_view kBounds = "The table exceeds its row, column or cell bounds.";
constexpr std::string_view kObservations = "Use at most 10,000 observations and 100,000 cells.";
constexpr std::string_view kInput = "Choose comma, semicolon or tab and a file within 8 MiB.";

// A clock that moves only when the test (or the callback) moves it.
class HandClock : public core::MonotonicClock {
 public:
  Monotonic monotonic() const override { return now; }
  Monotonic now{};
};

const parsing::Cancel kNever = [] { return false; };

core::Result<parsing::Parsed> parse(std::string_view text, bool header = false, char32_t delimiter = U',') {
  return parse_delimited_guarded(text, delimiter, header, kNever);
}

std::vector<Record> records(std::string_view text, char32_t delimiter = U',') {
  auto parsed = parse(text, false, delimiter);
  EXPECT_TRUE(parsed.has_value()) << text << ": " << (parsed ? "" : parsed.error().message);
  return parsed ? parsed->records : std::vector<Record>{};
}

// `count` records of one field each, every one ended by a line end or not.
std::string lines(std::size_t count, std::size_t width = 1, bool final_line_end = true) {
  std::string row(width * 2 - 1, ',');
  for (std::size_t i = 0; i < width; ++i) row[2 * i] = '1';
  std::string text;
  text.reserve(count * (row.size() + 1));
  for (std::size_t i = 0; i < count; ++i) {
    text += row;
    if (final_line_end || i + 1 < count) text += '\n';
  }
  return text;
}

TEST(DataDelimited, RecordsFieldsAndHeaders) {
  struct Case {
    std::string text;
    std::vector<Record> expected;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"\xEF\xBB\xBF", {}},
      {"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
      {"a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
      {"a\n\nb\n", {{"a"}, {""}, {"b"}}},
      {"a\n\n", {{"a"}, {""}}},
      {"a\r\nb\rc\nd", {{"a"}, {"b"}, {"c"}, {"d"}}},
      {"a\r\n\r\nb", {{"a"}, {""}, {"b"}}},
      {"\"1,5\",x\n", {{"1,5", "x"}}},
      {"\"say \"\"hi\"\"\",\"a\r\nb\"\n", {{"say \"hi\"", "a\r\nb"}}},
      {"\"\",x", {{"", "x"}}},
      {"\"\"", {{""}}},
      {"x,\"\"", {{"x", ""}}},
      {",", {{"", ""}}},
      {"\"a\"", {{"a"}}},
      {"\xEF\xBB\xBF" "a,b", {{"a", "b"}}},
      {" a , b ", {{" a ", " b "}}},
      {"\xC3\xA9,\xE2\x82\xAC,\xF0\x9F\x99\x82", {{"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x99\x82"}}},
      {"a;b", {{"a;b"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(records(c.text), c.expected) << c.text;
  EXPECT_EQ(records("a;b\n1,5;2", U';'), (std::vector<Record>{{"a", "b"}, {"1,5", "2"}}));
  EXPECT_EQ(records("a\tb\n\"x\ty\"\tz", U'\t'), (std::vector<Record>{{"a", "b"}, {"x\ty", "z"}}));

  const auto with_header = parse("a,b\n1,2\n", true);
  ASSERT_TRUE(with_header.has_value());
  EXPECT_EQ(with_header->headers, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(with_header->records, (std::vector<Record>{{"1", "2"}}));
  EXPECT_TRUE(with_header->header);
  EXPECT_EQ(with_header->delimiter, U',');
  const auto generated = parse("1,2,3\n", false);
  EXPECT_EQ(generated->headers, (std::vector<std::string>{"Column 1", "Column 2", "Column 3"}));
  for (const bool header : {true, false}) {
    for (const std::string_view text : {"", "\xEF\xBB\xBF"}) {
      const auto empty = parse(text, header);
      EXPECT_EQ(empty->headers, std::vector<std::string>{"Column 1"});
      EXPECT_TRUE(empty->records.empty());
    }
  }
}

TEST(DataDelimited, QuotingAndShapeRefusals) {
  struct Case {
    std::string text;
    std::string_view message;
  };
  const std::vector<Case> cases = {
      {"ab\"c\n", "A quote must begin a quoted field."},
      {"  \"a\"\n", "A quote must begin a quoted field."},
      {"\"a\" \n", "Characters follow a closed quoted field."},
      {"\"a\"b", "Characters follow a closed quoted field."},
      {"\"a\"\xC3\xA9", "Characters follow a closed quoted field."},
      {"\"abc", "Close the quoted field."},
      {"x,\"ab\"\"", "Close the quoted field."},
      {"a,b\n1\n", kWidth},
      {"a\n\nb,c\n", kWidth},
      {"a,b\n\n", kWidth},
  };
  for (const Case& c : cases) {
    const auto result = parse(c.text);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error(), testing::error("invalid_csv", std::string(c.message))) << c.text;
  }
  // The closing quote may be followed by the delimiter or any line end.
  EXPECT_EQ(records("\"a\",\"b\"\r\n\"c\",\"d\"\r\"e\",\"f\"\n"),
            (std::vector<Record>{{"a", "b"}, {"c", "d"}, {"e", "f"}}));
}

TEST(DataDelimited, InputChecksComeFirst) {
  EXPECT_EQ(parse("a", false, U'|').error(), testing::error("import_limit", std::string(kInput)));
  EXPECT_EQ(parse("a", false, U'\u00a7').error().message, kInput);
  EXPECT_EQ(parse("a\xFF").error(), testing::error("invalid_utf8", "The original is not UTF-8."));
  for (const std::string_view bad : {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80", "\xC3(",
                                     "\xEF\xBB"})
    EXPECT_EQ(parse(bad).error().code, "invalid_utf8") << bad;

  std::string exact(parsing::kMaxImportBytes, 'a');
  for (std::size_t i = 800; i < exact.size(); i += 800) exact[i] = '\n';
  // Exactly 8 MiB passes the size check (and then meets the table's bounds).
  EXPECT_EQ(parse(exact).error().message, kBounds);
  exact.push_back('a');
  EXPECT_EQ(parse(exact).error().message, kInput);

  // A cancel that answers true at once wins over everything else.
  const auto canceled = parse_delimited_guarded(exact, U'|', false, [] { return true; });
  EXPECT_EQ(canceled.error(), testing::error("canceled", "Table review was canceled."));
}

TEST(DataDelimited, FieldAndRecordBounds) {
  EXPECT_EQ(records(std::string(4096, 'x')).front().front().size(), 4096u);
  EXPECT_EQ(parse(std::string(4097, 'x')).error(), testing::error("import_limit", std::string(kBounds)));
  EXPECT_EQ(parse("\"" + std::string(4097, 'x') + "\"").error().message, kBounds);
  // A field of 4,096 bytes of two-byte characters is 2,048 characters.
  std::string accents;
  for (int i = 0; i < 2048; ++i) accents += "\xC3\xA9";
  EXPECT_TRUE(parse(accents).has_value());
  EXPECT_EQ(parse(accents + "\xC3\xA9").error().message, kBounds);

  EXPECT_EQ(records(lines(1, 32)).front().size(), 32u);
  EXPECT_EQ(parse(lines(1, 33)).error(), testing::error("invalid_csv", std::string(kWidth)));
  // The 33rd delimiter fails at once, before the record's shape is known.
  EXPECT_EQ(parse(lines(1, 34) + "\"").error().message, kBounds);
}

TEST(DataDelimited, FieldsKeepEveryByteAcrossChecksQuotesAndLongCharacters) {
  // Fields that pass the 4,096-character checkpoints in the middle, with
  // doubled quotes and multi-byte characters on either side of them.
  std::string text, first, second;
  for (int i = 0; i < 700; ++i) {
    first += "ab\xC3\xA9";      // 3 characters, 4 bytes
    second += "x\xF0\x9F\x99\x82y";  // 3 characters, 6 bytes
  }
  text = "\"" + first.substr(0, 1000) + "\"\"q\"\"" + first.substr(1000, 1000) + "\"," + second.substr(0, 3000) + "\r\n";
  text += "\"\"\"\"," + std::string(5000, 'z').substr(0, 4000) + "\n";
  text += "\"" + second.substr(0, 1200) + "\n" + second.substr(1200, 1200) + "\",\"\"\n";
  const std::vector<Record> got = records(text);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0][0], first.substr(0, 1000) + "\"q\"" + first.substr(1000, 1000));
  EXPECT_EQ(got[0][1], second.substr(0, 3000));
  EXPECT_EQ(got[1][0], "\"");
  EXPECT_EQ(got[1][1], std::string(4000, 'z'));
  EXPECT_EQ(got[2][0], second.substr(0, 1200) + "\n" + second.substr(1200, 1200));
  EXPECT_EQ(got[2][1], "");
  // A quote after a closed quoted part, and one inside an unquoted field.
  EXPECT_EQ(parse("\"ab\"c,d\n").error().message, "Characters follow a closed quoted field.");
  EXPECT_EQ(parse(std::string(5000, 'a').substr(0, 4000) + "\"\n").error().message, "A quote must begin a quoted field.");
}

TEST(DataDelimited, ObservationAndCellBounds) {
  EXPECT_EQ(parse(lines(10'000))->records.size(), 10'000u);
  EXPECT_EQ(parse(lines(10'001)).error(), testing::error("import_limit", std::string(kObservations)));
  // With a header: 10,000 observations pass; 10,001 fail while reading when
  // every record ends with a line end, at the end otherwise.
  EXPECT_EQ(parse(lines(10'001), true)->records.size(), 10'000u);
  EXPECT_EQ(parse(lines(10'002), true).error(), testing::error("import_limit", std::string(kBounds)));
  EXPECT_EQ(parse(lines(10'002, 1, false), true).error(), testing::error("import_limit", std::string(kObservations)));
  EXPECT_EQ(parse(lines(5'000, 20))->records.size(), 5'000u);
  EXPECT_EQ(parse(lines(5'001, 20)).error().message, kObservations);
}

TEST(DataDelimited, CancelAndTimeAreAskedEvery4096Characters) {
  // Asked at the start, then before characters 4096, 8192, ...: 10,000
  // characters (multi-byte ones counted once) make three calls.
  std::string text;
  for (int i = 0; i < 9'999; ++i) text += (i % 50 == 49) ? "\n" : "\xC3\xA9";
  text += "x";
  int calls = 0;
  ASSERT_TRUE(parse_delimited_guarded(text, U',', false, [&] { return ++calls > 3; }).has_value());
  EXPECT_EQ(calls, 3);
  calls = 0;
  EXPECT_EQ(parse_delimited_guarded(text, U',', false, [&] { return ++calls == 3; }).error().code, "canceled");

  // Time passes only in the callback: at the first check 10 s have passed
  // (allowed), at the second a little more (refused).
  auto clock = std::make_shared<HandClock>();
  int checks = 0;
  const auto tick = [&] {
    if (++checks == 2) clock->now += std::chrono::seconds(10);
    if (checks == 3) clock->now += std::chrono::nanoseconds(1);
    return false;
  };
  EXPECT_EQ(parse_delimited_guarded(text, U',', false, tick, clock).error(),
            testing::error("import_limit", "Table parsing reached its ten-second limit."));
  EXPECT_EQ(checks, 3);
  // A slow reading that stays short of the check points is answered.
  checks = 0;
  EXPECT_TRUE(parse_delimited_guarded(text.substr(0, 4000), U',', false, tick, clock).has_value());
}

TEST(DataDelimited, GeneratedTablesKeepTheirFieldsAndTheirCheckPoints) {
  // Short and long fields of one- to four-byte characters, quoted where they
  // hold a delimiter, a quote or a line break: every field comes back as it
  // was written, and the cancel callback is asked at the start and before
  // every 4,096th character, wherever those fall.
  const char* const pieces[] = {"a", "b", "7", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x99\x82", ",", "\"", "\n", " "};
  for (const unsigned seed : {1U, 2U, 3U, 4U, 5U, 6U}) {
    std::mt19937 random(seed);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<Record> written;
    std::string text;
    while (text.size() < 60'000) {
      Record record;
      for (int f = 0; f < 3; ++f) {
        const int length = pick(0, 9) == 0 ? pick(100, 1000) : pick(0, 20);
        const bool plain = pick(0, 1) == 0;  // only characters that need no quotes
        std::string field;
        for (int k = 0; k < length; ++k) field += pieces[pick(0, plain ? 5 : 9)];
        const bool quote = field.find_first_of(",\"\n") != std::string::npos || pick(0, 3) == 0;
        if (f > 0) text += ',';
        if (quote) {
          text += '"';
          for (const char c : field) text += c == '"' ? std::string("\"\"") : std::string(1, c);
          text += '"';
        } else {
          text += field;
        }
        record.push_back(std::move(field));
      }
      text += pick(0, 1) == 0 ? "\r\n" : "\n";
      written.push_back(std::move(record));
    }
    std::size_t characters = 0;
    for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    std::size_t calls = 0;
    const auto parsed = parse_delimited_guarded(text, U',', false, [&] { return ++calls == 0; });
    ASSERT_TRUE(parsed.has_value()) << seed << ": " << parsed.error().message;
    EXPECT_EQ(parsed->records, written) << seed;
    EXPECT_EQ(calls, 1 + characters / parsing::kCheckEvery) << seed;
  }
}


// Short unquoted fields, taken with their delimiter in one step, keep the
// checks where they fall: a check point on a field's first or last character
// or on its delimiter, under each delimiter, with one- and two-byte
// characters before it; the fields come back whole and the callback is asked
// as often as the characters say.
TEST(DataDelimited, ShortFieldsKeepTheirCheckPoints) {
  const char* const shapes[] = {"1", "22", "333", "", "4444", "55555", "\xC3\xA9", "abcdefghijklmno", "abcdefghijklmnop", "q"};
  for (const char32_t delimiter : {U',', U';', U'\t'}) {
    const char d = static_cast<char>(delimiter);
    for (std::size_t shift = 0; shift < 40; ++shift)
      for (const bool wide : {false, true}) {
        // A first field that moves the check point along the short fields.
        // (two fields, each within a field's 4,096 bytes: with the delimiter
        // between them, as many characters as one).
        std::string lead, more;
        const std::size_t lead_characters = 4096 - 24 + shift;
        for (std::size_t k = 0; k + 1 < lead_characters; ++k)
          (k < lead_characters / 2 ? lead : more) += wide && k % 3 == 0 ? "\xC3\xA9" : "x";
        std::vector<Record> written;
        std::string text;
        for (int r = 0; r < 3; ++r) {
          Record record = {r == 0 ? lead : std::string("y"), r == 0 ? more : std::string("z")};
          for (const char* shape : shapes) record.emplace_back(shape);
          for (std::size_t f = 0; f < record.size(); ++f) text += (f > 0 ? std::string(1, d) : "") + record[f];
          text += "\r\n";
          written.push_back(std::move(record));
        }
        std::size_t characters = 0;
        for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        std::size_t calls = 0;
        const auto parsed = parse_delimited_guarded(text, delimiter, false, [&] { return ++calls == 0; });
        ASSERT_TRUE(parsed.has_value()) << shift << " " << wide << ": " << parsed.error().message;
        EXPECT_EQ(parsed->records, written) << shift << " " << wide;
        EXPECT_EQ(calls, 1 + characters / parsing::kCheckEvery) << shift << " " << wide;
        // Canceled at the second call: the check is made, wherever it falls.
        calls = 0;
        EXPECT_EQ(parse_delimited_guarded(text, delimiter, false, [&] { return ++calls == 2; }).error().code, "canceled");
      }
  }
  // The 33rd field of one byte is refused as it is read.
  std::string wide_record;
  for (int f = 0; f < 33; ++f) wide_record += "7,";
  EXPECT_EQ(parse(wide_record + "\"").error(), testing::error("import_limit", std::string(kBounds)));
}

// The reader's outcome for one input: its records or its refusal, and how
// often it asked the cancel callback.
struct Outcome {
  std::vector<Record> records;
  std::string code;
  std::string message;
  std::size_t calls = 0;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << outcome.records.size() << " records, " << outcome.code << " (" << outcome.message << "), "
             << outcome.calls << " calls";
}

Outcome refused(std::string_view code, std::string_view message, std::size_t calls) {
  return Outcome{{}, std::string(code), std::string(message), calls};
}

// The reader written plainly, one character at a time, without headers: the
// model the fast reader must match in every record, refusal and check.
Outcome plain_reading(std::string_view input, char32_t delimiter, const std::function<bool()>& cancel) {
  std::size_t calls = 1;
  if (cancel()) return refused("canceled", "Table review was canceled.", calls);
  if (input.size() > parsing::kMaxImportBytes) return refused("import_limit", kInput, calls);
  if (!core::is_utf8(input)) return refused("invalid_utf8", "The original is not UTF-8.", calls);
  if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);
  const char d = static_cast<char>(delimiter);
  std::vector<Record> records;
  Record record;
  std::string field;
  bool quoted = false, pending = false, closed = false, started = false, after_cr = false;
  std::size_t characters = 0;
  const auto end_field = [&] {
    record.push_back(field);
    field.clear();
  };
  const auto end_record = [&] {
    end_field();
    records.push_back(std::move(record));
    record.clear();
    closed = started = false;
  };
  for (const char c : input) {
    const bool rest = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    if (!rest) {
      ++characters;
      if (characters % parsing::kCheckEvery == 0) {
        ++calls;
        if (cancel()) return refused("canceled", "Table review was canceled.", calls);
      }
    }
    bool add = false;
    if (rest) {
      add = true;
    } else {
      bool done = false;
      if (after_cr) {
        after_cr = false;
        done = c == '\n';
      }
      if (!done && pending) {
        pending = false;
        if (c == '"') add = done = true;
        else quoted = false, closed = true;
      }
      if (!done && quoted) {
        if (c == '"') pending = true;
        else add = true;
      } else if (!done) {
        if (c == d) {
          end_field();
          closed = false;
          started = true;
          if (record.size() > parsing::kMaxFields) return refused("import_limit", kBounds, calls);
        } else if (c == '\n' || c == '\r') {
          after_cr = c == '\r';
          end_record();
          if (records.size() >= 10'002) return refused("import_limit", kBounds, calls);
        } else {
          started = true;
          if (c == '"') {
            if (!field.empty() || closed) return refused("invalid_csv", "A quote must begin a quoted field.", calls);
            quoted = true;
          } else if (closed) {
            return refused("invalid_csv", "Characters follow a closed quoted field.", calls);
          } else {
            add = true;
          }
        }
      }
    }
    if (add) {
      field += c;
      if (field.size() > parsing::kMaxFieldBytes) return refused("import_limit", kBounds, calls);
    }
  }
  if (pending) quoted = false;
  if (quoted) return refused("invalid_csv", "Close the quoted field.", calls);
  if (started || !record.empty() || !field.empty()) end_record();
  const std::size_t width = records.empty() ? 1 : records.front().size();
  for (const Record& r : records)
    if (r.size() != width || width > parsing::kMaxFields) return refused("invalid_csv", kWidth, calls);
  if (records.size() > 10'000 || records.size() * width > 100'000) return refused("import_limit", kObservations, calls);
  return Outcome{std::move(records), "", "", calls};
}

Outcome fast_reading(std::string_view input, char32_t delimiter, const std::function<bool()>& cancel) {
  std::size_t calls = 0;
  const auto parsed = parse_delimited_guarded(input, delimiter, false, [&] {
    ++calls;
    return cancel();
  });
  if (!parsed) return Outcome{{}, std::string(parsed.error().code), parsed.error().message, calls};
  return Outcome{parsed->records, "", "", calls};
}

// Both readers on one input: never canceled, canceled at the first check in
// the pass, and canceled at the last check.
void expect_same_reading(std::string_view input, char32_t delimiter, const std::string& what) {
  const auto never = [] { return false; };
  const Outcome plain = plain_reading(input, delimiter, never);
  ASSERT_EQ(fast_reading(input, delimiter, never), plain) << what;
  for (const std::size_t stop : {std::size_t{2}, plain.calls}) {
    if (stop < 2) continue;
    std::size_t a = 0, b = 0;
    EXPECT_EQ(fast_reading(input, delimiter, [&] { return ++a == stop; }),
              plain_reading(input, delimiter, [&] { return ++b == stop; }))
        << what << ", canceled at call " << stop;
  }
}

// Characters of two to four bytes and broken sequences, alone or two close
// together, at every offset of the first blocks of an ASCII text and around
// its first check point: the same validity and the same checks as the plain
// reading, whose UTF-8 check is core's (the reader keeps one of its own).
TEST(DataDelimited, EncodingIsCheckedWhereverItFallsInTheBlocks) {
  const char* const pieces[] = {
      // well formed, the least and the greatest of each length and around the surrogates
      "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x99\x82", "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF",
      "\xEE\x80\x80", "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF",
      // broken: overlong, surrogate, past U+10FFFF, cut short, a lone continuation, no lead at all
      "\xC0\x80", "\xC1\xBF", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80", "\xE2\x82", "\xF0\x9F\x99", "\x80", "\xC3(", "\xE2\x28\xA1", "\xFF", "\xF8"};
  std::vector<std::size_t> offsets;
  for (std::size_t at = 0; at <= 130; ++at) offsets.push_back(at);
  for (std::size_t at = 4030; at <= 4100; ++at) offsets.push_back(at);
  for (const char* piece : pieces)
    for (const bool twice : {false, true})
      for (const std::size_t at : offsets) {
        const std::string text = std::string(at, 'a') + piece + (twice ? std::string("x") + piece : "") +
                                 std::string(150, 'b') + ",c\n";
        expect_same_reading(text, U',', "a piece at " + std::to_string(at) + (twice ? ", twice" : ""));
      }
}

TEST(DataDelimited, ReadsAsTheCharacterByCharacterMachine) {
  // Edge cases: every steering byte, a multi-byte character and a field's
  // bound placed on, before and after a check point, under each delimiter.
  const char* const at_check[] = {",", ";", "\t", "\"", "\r", "\n", "\r\n", "\"\"", "\xC3\xA9", "\xF0\x9F\x99\x82",
                                  "x,", "\",", "\"x", "x\""};
  for (const char32_t delimiter : {U',', U';', U'\t'}) {
    const char d = static_cast<char>(delimiter);
    for (const char* piece : at_check)
      for (std::size_t before = 4090; before <= 4097; ++before)
        for (const bool quoted : {false, true}) {
          std::string text = quoted ? "\"" : "";
          text += std::string(before - text.size(), 'a');
          text += piece;
          text += std::string(30, 'b') + d + "c\n";
          expect_same_reading(text, delimiter, "piece " + std::string(piece) + " after " + std::to_string(before));
          expect_same_reading("\xEF\xBB\xBF" + text, delimiter, "with a byte-order mark");
        }
    for (const std::size_t length : {4095u, 4096u, 4097u, 9000u})
      for (const std::string& lead : {std::string(), "z" + std::string(1, d), std::string("\"")}) {
        const std::string text = lead + std::string(length, 'q') + (lead == "\"" ? "\"" : "") + d + "1\n";
        expect_same_reading(text, delimiter, "a field of " + std::to_string(length) + " bytes");
      }
    std::string wide;
    for (int f = 0; f < 40; ++f) wide += std::string(1, d) + "7";
    expect_same_reading(wide, delimiter, "33 fields and more");
    expect_same_reading(std::string(4094, 'y') + std::string(40, d), delimiter, "delimiters over a check point");
  }
  expect_same_reading(lines(10'002), U',', "10,002 records");
  expect_same_reading("", U',', "empty");
  expect_same_reading("\"a\"\"", U',', "a quote at the very end");

  // Random tables: well formed and not, with long fields, every kind of
  // character, stray quotes, lone CRs and a bad byte now and then.
  const char* const pieces[] = {"a", "7", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x99\x82", ",", ";", "\t",
                                "\"", "\"\"", "\r", "\n", "\r\n"};
  std::set<std::string> codes;  // the outcomes met, so that the tables reach every kind of refusal
  for (unsigned seed = 1; seed <= 120; ++seed) {
    std::mt19937 random(seed);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const char32_t delimiter = std::array{U',', U';', U'\t'}[static_cast<std::size_t>(pick(0, 2))];
    const char d = static_cast<char>(delimiter);
    const bool messy = seed % 3 == 0;
    const int width = pick(1, 4);
    std::string text = pick(0, 5) == 0 ? "\xEF\xBB\xBF" : "";
    const std::size_t size = static_cast<std::size_t>(pick(100, 30'000));
    while (text.size() < size) {
      for (int f = 0; f < width; ++f) {
        if (f > 0) text += d;
        const int length = pick(0, 15) == 0 ? pick(200, 5000) : pick(0, 12);
        std::string field;
        for (int k = 0; k < length; ++k) {
          const int p = pick(0, messy ? 13 : 5);
          if (messy || p < 6) field += pieces[p];
        }
        if (pick(0, 2) == 0) {
          text += '"';
          for (const char c : field) text += c == '"' && !messy ? std::string("\"\"") : std::string(1, c);
          text += '"';
        } else if (messy || field.find_first_of("\",;\t\r\n") == std::string::npos) {
          text += field;
        } else {
          text += "x";
        }
      }
      text += pick(0, 1) == 0 ? "\r\n" : "\n";
    }
    if (pick(0, 4) == 0) text.pop_back();
    if (pick(0, 9) == 0) text.insert(static_cast<std::size_t>(pick(0, static_cast<int>(text.size()))), pick(0, 1) ? "\xFF" : "\xC3");
    expect_same_reading(text, delimiter, "seed " + std::to_string(seed));
    codes.insert(plain_reading(text, delimiter, [] { return false; }).code);
  }
  EXPECT_EQ(codes, (std::set<std::string>{"", "import_limit", "invalid_csv", "invalid_utf8"}));
}

}  // namespace
}  // namespace lumaro::data::delimited_tests
