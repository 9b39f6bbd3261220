// The account files that need no service: contact keys, masks, digests and
// initials; the page's preferences in local.json; the reading links in
// readings.json with their limit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/account/accounts.hpp"
#include "app/digest/digest.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::accounts {
namespace {

using lumaro::testing::read_text;
using lumaro::testing::write_text;

namespace fs = std::filesystem;
using lumaro::testing::TempDir;

// The mask removes the file type bits and keeps the permissions: 0100600 gives 0600. entry starts
// zeroed, so a path that cannot be read gives 0 and fails the expectations below.
unsigned mode_of(const fs::path& path) {
  struct stat entry {};
  ::stat(path.c_str(), &entry);
  return entry.st_mode & 07777;
}

// For valid JSON literals. Comparing parsed values ignores layout; where the exact bytes on disk
// matter, the tests compare read_text instead.
json::Value parsed(std::string_view text) { return json::parse(text).value(); }

const std::string B = "\u2022";    // bullet
const std::string S = "\u00a0";    // no-break space

TEST(AccountContacts, KeysOfPhonesAndAddresses) {
  struct Case {
    std::string contact;
    std::optional<std::string> key;
  };
  // Nine digits starting with 9 get +244, while 823456789 is refused. A leading 00 becomes +, and
  // spaces, dots, hyphens and brackets are dropped, but a bracket before the plus is refused.
  // Fifteen digits after the plus pass; seven and sixteen do not. Addresses are trimmed and
  // lower-cased, É included, and need one @, a name before it and a dot in the domain.
  const Case cases[] = {
      {" 923456789 ", "+244923456789"},
      {"00351 912-345.678", "+351912345678"},
      {"+351 (912) 345 678", "+351912345678"},
      {"(+351) 912345678", std::nullopt},
      {"+0351912345", std::nullopt},
      {"+1234567", std::nullopt},
      {"+123456789012345", "+123456789012345"},
      {"+1234567890123456", std::nullopt},
      {"12345678", std::nullopt},
      {"+351+912345678", std::nullopt},
      {"823456789", std::nullopt},
      {"9", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"  Ana.Sousa@Escola.PT\t", "ana.sousa@escola.pt"},
      {"ÉLIA@ESCOLA.PT", "élia@escola.pt"},
      {"ana@escola", std::nullopt},
      {"@escola.pt", std::nullopt},
      {"ana@esc@ola.pt", std::nullopt},
      {"ana maria@escola.pt", std::nullopt},
      {"ana@", std::nullopt},
      {"ana\x01@escola.pt", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(contact_key(c.contact), c.key) << c.contact;
}

TEST(AccountContacts, MasksInitialsAndDigests) {
  struct Case {
    std::string contact;
    std::string shown;
    std::string initial;
  };
  // The +244 number has its own grouping. Addresses show up to three characters of the name,
  // counted as characters and not bytes (éli), but one of a two-letter name. The three bullets are
  // fixed, so they do not tell the name's length. A text too short to mask stays whole.
  const Case cases[] = {
      {"+244923456789", "+244" + S + "9" + B + B + S + B + B + B + S + "789", ""},
      {"+351912345678", "+3519" + B + B + B + S + "678", ""},
      {"123456", "123456", "1"},
      {"ab@escola.pt", "a" + B + B + B + "@escola.pt", "A"},
      {"ana@escola.pt", "ana" + B + B + B + "@escola.pt", "A"},
      {"élia@escola.pt", "éli" + B + B + B + "@escola.pt", "É"},
      {"@escola.pt", "@" + B + B + B + "@escola.pt", "E"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(c.contact), c.shown) << c.contact;
    // The initial is taken from the masked text. Signs before the first letter are skipped, so
    // "@•••@escola.pt" gives E, while a number starting with + gives none.
    EXPECT_EQ(initial(shown(c.contact)), c.initial) << c.contact;
  }
  EXPECT_EQ(initial(""), "");
  // Upper-casing can lengthen the text, so an initial may be more than one character.
  EXPECT_EQ(initial("  ß"), "SS");
  EXPECT_EQ(initial("  +351"), "");
  EXPECT_EQ(initial("..."), "");
  // The label is part of the fingerprint.
  EXPECT_EQ(contact_digest("ana@escola.pt"), digest::sha256_hex("lumaro-contact\nana@escola.pt"));
  EXPECT_NE(contact_digest("ana@escola.pt"), digest::sha256_hex("ana@escola.pt"));
  EXPECT_EQ(contact_digest("x").size(), 64U);
}

TEST(AccountLocal, ChangesAreAllOrNothingWithinTheLimits) {
  TempDir dir;
  const fs::path folder = dir.path() / "acct";
  // Reading a folder that does not exist yet is no error: it reports fresh with no values.
  EXPECT_EQ(local_read(folder), parsed(R"({"fresh":true,"moved":false,"values":{}})"));

  struct Refused {
    std::string changes;
    std::string message;
  };
  // The third key is 7 + 58 = 65 bytes long, one past the limit.
  const Refused refused[] = {
      {R"({"lumaro":"x"})", "This value has no place in an account."},
      {R"({"other-key":"x"})", "This value has no place in an account."},
      {"{\"lumaro-" + std::string(58, 'k') + "\":\"x\"}", "This value has no place in an account."},
      {R"({"lumaro-a":1})", "An account keeps texts."},
      {R"({"lumaro-a":true})", "An account keeps texts."},
      {R"({"lumaro-a":["x"]})", "An account keeps texts."},
      {R"({"lumaro-a":{"x":"y"}})", "An account keeps texts."},
      // The first key (in order) is good, the second is not: nothing is written.
      {R"({"lumaro-a":"x","lumaro-b":2})", "An account keeps texts."},
  };
  for (const Refused& r : refused) {
    const app::Status set = local_set(folder, parsed(r.changes), false);
    ASSERT_FALSE(set.has_value()) << r.changes;
    EXPECT_EQ(set.error().code, "invalid_local");
    EXPECT_EQ(set.error().message, r.message) << r.changes;
    // The rounds share one folder, so a file left by any refused change would show here.
    EXPECT_FALSE(fs::exists(folder / "local.json")) << r.changes;
  }

  // "lumaro-" alone is a key; a 64-byte key is one too; null removes.
  const std::string longest = "lumaro-" + std::string(57, 'k');
  // Removing a key that was not there succeeds and leaves no trace in the file.
  ASSERT_TRUE(local_set(folder, parsed("{\"lumaro-\":\"a\",\"" + longest + "\":\"b\",\"lumaro-gone\":null}"), false));
  EXPECT_EQ(read_text(folder / "local.json"), "{\"lumaro-\":\"a\",\"" + longest + "\":\"b\"}");
  EXPECT_EQ(mode_of(folder / "local.json"), 0600U);
  EXPECT_EQ(mode_of(folder), 0700U);
  // A change is merged into what is kept: the long key, not named here, stays.
  ASSERT_TRUE(local_set(folder, parsed(R"({"lumaro-":null})"), false));
  EXPECT_EQ(local_read(folder)["values"], parsed("{\"" + longest + "\":\"b\"}"));

  // 64 keys are kept, a 65th is too many; so is a text past 4 MiB.
  json::Value many = json::Value::object();
  // 63 new keys join the long one already kept, which makes exactly 64.
  for (int i = 1; i < 64; ++i) many["lumaro-" + std::to_string(i)] = "v";
  ASSERT_TRUE(local_set(folder, many, false));
  // The limit counts the merged result, so a single new key is refused here, and the 64 kept ones
  // remain.
  const app::Status more = local_set(folder, parsed(R"({"lumaro-65":"v"})"), false);
  ASSERT_FALSE(more.has_value());
  EXPECT_EQ(more.error().message, "These values are too many to keep.");
  EXPECT_EQ(local_read(folder)["values"].size(), 64U);

  const fs::path big = dir.path() / "big";
  // {"lumaro-big":"..."}: 17 bytes around the value.
  const std::size_t room = 4'194'304 - 17;
  // The limit is on the whole JSON text and is inclusive: exactly 4,194,304 bytes are accepted.
  ASSERT_TRUE(local_set(big, json::Value{{"lumaro-big", std::string(room, 'a')}}, false));
  EXPECT_EQ(fs::file_size(big / "local.json"), 4'194'304U);
  const app::Status bigger = local_set(big, json::Value{{"lumaro-big", std::string(room + 1, 'a')}}, false);
  ASSERT_FALSE(bigger.has_value());
  EXPECT_EQ(bigger.error().message, "These values are too many to keep.");
  // The refused replacement left the earlier file in place, neither emptied nor cut.
  EXPECT_EQ(fs::file_size(big / "local.json"), 4'194'304U);
}

TEST(AccountLocal, TheMoveIsSeenOnlyAfterAWrite) {
  TempDir dir;
  const fs::path folder = dir.path() / "acct";
  write_text(folder / "moved", "");
  // A refused change must leave the marker, or the move would be lost without its values having
  // been written.
  ASSERT_FALSE(local_set(folder, parsed(R"({"lumaro-a":5})"), true));
  EXPECT_TRUE(fs::exists(folder / "moved"));
  // An empty change still writes the file, so fresh turns false along with the move being settled.
  ASSERT_TRUE(local_set(folder, json::Value::object(), true));
  EXPECT_EQ(read_text(folder / "local.json"), "{}");
  EXPECT_EQ(local_read(folder), parsed(R"({"fresh":false,"moved":false,"values":{}})"));

  // Whatever object the file holds is read whole; anything else is empty.
  write_text(folder / "local.json", R"({"old":1,"lumaro-a":"x"})");
  EXPECT_EQ(local_read(folder)["values"], parsed(R"({"old":1,"lumaro-a":"x"})"));
  ASSERT_TRUE(local_set(folder, parsed(R"({"lumaro-b":"y"})"), false));
  // The key and text rules apply to the changes, not to what the file already held: "old" with its
  // number survives the write.
  EXPECT_EQ(read_text(folder / "local.json"), R"({"lumaro-a":"x","lumaro-b":"y","old":1})");
  write_text(folder / "local.json", "[1,2]");
  // The file exists, so fresh stays false although nothing in it could be used.
  EXPECT_EQ(local_read(folder), parsed(R"({"fresh":false,"moved":false,"values":{}})"));
}

TEST(AccountReadings, LinksKeepTheLargestThirtyThousand) {
  TempDir dir;
  const fs::path folder = dir.path() / "acct";
  ASSERT_TRUE(readings_link(folder, {5, 7}, "n1"));
  // A later link replaces an earlier one for the same id, so 7 moves from n1 to n2. Negative ids
  // are accepted.
  ASSERT_TRUE(readings_link(folder, {7, -3}, "n2"));
  EXPECT_EQ(read_text(folder / "readings.json"), R"({"-3":"n2","5":"n1","7":"n2"})");
  EXPECT_EQ(mode_of(folder / "readings.json"), 0600U);

  std::vector<std::pair<std::int64_t, std::string>> links;
  // The ids 10 to 300,000 in tens miss -3, 5 and 7, so the merge holds 30,003 links and the three
  // smallest must go.
  for (std::int64_t id = 1; id <= 30'000; ++id) links.emplace_back(id * 10, "n");
  ASSERT_TRUE(readings_link_many(folder, links));
  auto kept = readings_read(folder);
  ASSERT_EQ(kept.size(), 30'000U);
  EXPECT_EQ(kept.begin()->first, 10);  // -3, 5 and 7 went first

  // One link past the limit pushes out the smallest id, 10, leaving 20 first. Size of the id
  // decides, not age.
  ASSERT_TRUE(readings_link(folder, {400'000}, "m"));
  kept = readings_read(folder);
  EXPECT_EQ(kept.size(), 30'000U);
  EXPECT_EQ(kept.begin()->first, 20);
  EXPECT_EQ(kept.rbegin()->second, "m");
  // One smaller than all of them goes again at once.
  ASSERT_TRUE(readings_link(folder, {1}, "m"));
  EXPECT_EQ(readings_read(folder).begin()->first, 20);

  // One key that is no number empties the whole reading, the good link "1" included; a value that
  // is no text does the same below.
  write_text(folder / "readings.json", R"({"1":"a","x":"b"})");
  EXPECT_TRUE(readings_read(folder).empty());
  write_text(folder / "readings.json", R"({"1":2})");
  EXPECT_TRUE(readings_read(folder).empty());
}

}  // namespace
}  // namespace lumaro::accounts
