// Updates of the production bundle against a fake update service on
// 127.0.0.1: signatures, the manifest, the stage machine through every
// transition, the refusals (wrong signature, truncated or slow download,
// downgrade) with nothing put in place, installing and restarting.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "desktop/updater.hpp"
#include "desktop/updates.hpp"
#include "tests/desktop/shell_fixture.hpp"
#include "tests/support/fake_updates.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/update_signing.hpp"

namespace lumaro::desktop {
namespace {

namespace fs = std::filesystem;
using testing::ShellFixture;
using lumaro::testing::Serve;
using namespace std::chrono_literals;

// A file that cannot be opened reads as empty text, so a missing program shows up as a failed
// comparison and not as an exception.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream closes on return, so the text is on file before the
// caller goes on.
void write_file(const fs::path& file, std::string_view text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

// Lists one level only, sorted because a directory iterator promises no order. The tests compare
// the whole list with the program's name alone, so a staged or temporary file left beside it fails
// them.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A production shell whose updater talks to the fake and replaces a program
// of its own in a temporary folder; restarts are counted, not made.
class Updating : public ::testing::Test {
 protected:
  Updating() {
    // The path and the file come before make_updater(), which copies the path into the settings.
    program = folder.path() / "lumaro";
    write_file(program, "old program");
    fs::permissions(program, fs::perms::owner_all);
    f.state.production = true;
    f.register_ready();
    f.state.updater = make_updater();
  }

  // Takes program as it stands at the call, so a test that changes the path must make a new
  // updater and assign it to the state. The default stall of 300 ms lets the slow server fail
  // quickly; tests in which the slow download must succeed pass 5000 ms.
  std::shared_ptr<updater::Updater> make_updater(std::chrono::milliseconds stall = 300ms) {
    return updater::Updater::make(updater::Settings{
        .address = fake.service.url(""),
        .public_key = key.public_key(),
        .installed = "0.1.7",
        .program = program,
        .arguments = {program.string()},
        .check_timeout = 3000ms,
        .stall_timeout = stall,
        .download_timeout = 10'000ms,
        .launch = [this](const updater::Settings&) {
          // Stands in for the exec, which would replace the test process. Returning a text at all
          // means the restart failed, so update_apply reports a failure even when the package is
          // already in place.
          ++restarts;
          return std::string("restart recorded");
        }});
  }

  json::Value status() { return f.call("update_status").value; }
  // Polls until the download has ended (a minute at most: a busy machine).
  json::Value settled() {
    // Call this after update_fetch has answered: any stage but "fetching" ends the loop, so an
    // earlier call would return "found" at once.
    for (int i = 0; i < 6000; ++i) {
      json::Value now = status();
      if (now["stage"] != "fetching") return now;
      std::this_thread::sleep_for(10ms);
    }
    // When the time runs out the latest status goes back as it is, so the caller's check of the
    // stage fails with it and the test does not hang.
    return status();
  }

  lumaro::testing::TempDir folder;
  fs::path program;
  lumaro::testing::SigningKey key;
  lumaro::testing::FakeUpdates fake{updater::arch()};
  // Declared after the folder, the key and the fake, so it is destroyed before them: tasks still
  // queued in the runtime run out while the server and the folder exist.
  ShellFixture f;
  std::atomic<int> restarts{0};
  // 12 + 200,000 = 200,012 bytes, the number that size, received and total are compared with.
  const std::string package = std::string("new program ") + std::string(200'000, 'p');
};

// Each refused row departs from a good signature in one respect, so that one check alone can
// refuse it. The result says whether the signature holds; the reason for a refusal is not
// compared.
TEST(UpdateSignature, ChecksKeyPackageTrustedCommentAndVersion) {
  lumaro::testing::SigningKey key;
  lumaro::testing::SigningKey other;
  const std::string bytes = "the package";
  const std::string good = key.signature_file(bytes, "timestamp:1 version:0.2.0");
  struct Case {
    const char* name;
    std::string bytes, signature, key, version;
    bool holds;
  };
  // The new comment has the same 13 characters in length and its row asks for 0.3.0, so the
  // version named does match. What must refuse it is the second signature of the minisign format,
  // which covers the trusted comment.
  std::string forged_comment = good;
  forged_comment.replace(forged_comment.find("version:0.2.0"), 13, "version:0.3.0");
  const Case cases[] = {
      {"prehashed, as text", bytes, good, key.public_key(), "0.2.0", true},
      {"prehashed, as Base64", bytes, lumaro::testing::to_base64(good), key.public_key(), "0.2.0", true},
      {"legacy form", bytes, key.signature_file(bytes, "version:0.2.0", false), key.public_key(), "0.2.0", true},
      {"key as its file text", bytes, good, key.public_file(), "0.2.0", true},
      {"another package", "the packagf", good, key.public_key(), "0.2.0", false},
      {"another key", bytes, good, other.public_key(), "0.2.0", false},
      {"another signer, same key id? no: another id", bytes, other.signature_file(bytes, "version:0.2.0"),
       key.public_key(), "0.2.0", false},
      {"trusted comment changed", bytes, forged_comment, key.public_key(), "0.3.0", false},
      {"another version named", bytes, good, key.public_key(), "0.2.1", false},
      {"version only as a prefix", bytes, key.signature_file(bytes, "version:0.2.0.1"), key.public_key(), "0.2.0",
       false},
      {"no version named", bytes, key.signature_file(bytes, "timestamp:1"), key.public_key(), "0.2.0", false},
      {"signature not readable", bytes, "not a signature", key.public_key(), "0.2.0", false},
      {"empty key", bytes, good, "", "0.2.0", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(updater::verify(c.bytes, c.signature, c.key, c.version).has_value(), c.holds) << c.name;
  }
}

// A key and signature made by the minisign tool itself (its secret key was
// thrown away): the key setting is the Base64 of the public-key file, 152
// characters, as the build takes it.
TEST(UpdateSignature, ReadsWhatMinisignWrites) {
  const std::string public_file =
      "untrusted comment: minisign public key E66303DDA28AC07D\n"
      "RWR9wIqi3QNj5opPuJpHKUiME97EjE94YnwbRyI/T7tEDR3IMgjAdrNl\n";
  const std::string signature =
      "untrusted comment: signature from minisign secret key\n"
      "RUR9wIqi3QNj5sJ744pGupRwjTH83TGpQTJWUit+Mp0sA7z4kb4UCUeZqMOjndl+RniKmNjFAar7tWSemjTDt8htPUPUlJWgRQY=\n"
      "trusted comment: timestamp:1767000000 file:lumaro version:0.2.0\n"
      "ztvjTOP/cJy35KO8g/dTAPws34kLIOFI7dHoBAwvd20WSFMUtktyROc1U746dDwmaL6Qn9kqEhkr92U5DOOoBg==\n";
  const std::string package = "a package signed by minisign itself\n";
  const std::string key = lumaro::testing::to_base64(public_file);
  // The text has 56 + 57 = 113 bytes with its newlines; Base64 turns each group of three, the last
  // one padded, into four characters: 38 × 4 = 152.
  EXPECT_EQ(key.size(), 152u);
  EXPECT_TRUE(updater::verify(package, signature, key, "0.2.0"));
  EXPECT_TRUE(updater::verify(package, lumaro::testing::to_base64(signature), key, "0.2.0"));
  // One added space is enough to fail: the signature covers the exact bytes, with no trimming.
  EXPECT_FALSE(updater::verify(package + " ", signature, key, "0.2.0"));
}

TEST(UpdateSettings, VersionsAndAddresses) {
  // A leading "v" and whatever follows "-" or "+" are dropped, leaving three numbers. A
  // pre-release therefore equals its release, which is why 0.1.7-rc.2 is no update for 0.1.7
  // further down.
  EXPECT_EQ(updater::parse_version("v0.2.10-beta.1"), (updater::Version{0, 2, 10}));
  EXPECT_EQ(updater::parse_version("1.0.0+build7"), (updater::Version{1, 0, 0}));
  // Exactly three numbers are required, none with a leading zero, so "01.2.3" fails as surely as
  // "1.2".
  for (const char* bad : {"", "1.2", "1.2.x", "01.2.3", "1..3", "a.b.c", "1.2.3.4"})
    EXPECT_FALSE(updater::parse_version(bad)) << bad;
  // The parts compare as numbers. As text, "0.1.10" would sort before "0.1.9" and the update would
  // be missed.
  EXPECT_LT(*updater::parse_version("0.1.9"), *updater::parse_version("0.1.10"));

  // Builds a lookup that knows one variable; the value is captured by copy, so the returned
  // function does not depend on the argument's lifetime.
  auto environment = [](std::optional<std::string> value) {
    return [value](std::string_view name) -> std::optional<std::string> {
      if (name == "LUMARO_UPDATE_URL") return value;
      return std::nullopt;
    };
  };
  EXPECT_EQ(updater::update_address(environment(std::nullopt)), std::nullopt);  // the build's default: none
  EXPECT_EQ(updater::update_address(environment("  ")), std::nullopt);
  EXPECT_EQ(updater::update_address(environment("https://updates.example/")), "https://updates.example");
  EXPECT_EQ(updater::update_address(environment("http://127.0.0.1:9/")), "http://127.0.0.1:9");
  EXPECT_EQ(updater::update_address(environment("http://updates.example")), std::nullopt);
  // Both a refused and an unset address give no update_address; this second function tells them
  // apart, so that the shell can say that a setting was not used.
  EXPECT_TRUE(updater::refused_update_address(environment("http://updates.example")));
  EXPECT_FALSE(updater::refused_update_address(environment("https://updates.example")));
}

// The production shell's updater comes from the update address and the
// build's key; without either there is none, and the shell says why once.
TEST(UpdateSettings, TheProductionUpdaterNeedsAnAddressAndTheBuildsKey) {
  // The expected lines in said are those of a case in which no updater is made. An address that is
  // refused gives two lines: first why it is not used, then that no service is set.
  struct Case {
    const char* name;
    bool production;
    std::optional<std::string> address;
    std::vector<std::string> said;
  };
  const std::string no_service =
      "lumaro: no update service is set (LUMARO_UPDATE_URL), so no update is looked for.";
  const Case cases[] = {
      {"not the production bundle", false, "https://updates.example", {}},
      {"no address", true, std::nullopt, {no_service}},
      {"an address not used", true, "http://updates.example",
       {"lumaro: " + *updater::refused_update_address([](std::string_view) { return "http://updates.example"; }),
        no_service}},
      // Without the build's key (its default) no package could ever be
      // verified.
      {"an address and the build's key", true, "https://updates.example",
       {"lumaro: this build carries no update key, so no update is looked for."}},
  };
  // The last row depends on the build: with a key compiled in, an updater is made and the lines
  // are not compared; without one, there is none and the missing key is told.
  const bool keyed = !updater::compiled_public_key().empty();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellFixture f;
    f.state.production = c.production;
    // Replaces the fixture's own lookup, which answers for LANG alone.
    f.state.environment = [&c](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "LUMARO_UPDATE_URL") return c.address;
      return std::nullopt;
    };
    std::FILE* errors = std::tmpfile();
    ASSERT_NE(errors, nullptr);
    const bool made = production_updater(f.state, {"lumaro"}, errors) != nullptr;
    EXPECT_EQ(made, keyed && c.production && c.address == "https://updates.example");
    // The same stream was just written to; C requires a repositioning before it may be read.
    std::rewind(errors);
    std::vector<std::string> said;
    // A line longer than 511 characters would arrive in two pieces and fail the comparison below.
    char line[512];
    while (std::fgets(line, sizeof line, errors) != nullptr) {
      std::string text(line);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      said.push_back(std::move(text));
    }
    std::fclose(errors);
    if (!made) {
      EXPECT_EQ(said, c.said);
    }
  }
}

// Walks the whole way: none, found, fetching, ready, then apply. Between the steps it checks that
// apply is refused before "ready" and that the program on disk stays the old one until apply.
TEST_F(Updating, FoundDownloadedVerifiedInstalledAndRestarted) {
  fake.offer(key, "0.2.0", package);
  EXPECT_EQ(status()["stage"], "none");
  const json::Value offer = f.call("update_check").value;
  // The whole object is compared, so a field added to or dropped from the offer fails here too.
  EXPECT_EQ(offer, json::Value::parse(R"({"how":"restart","notes":"Faster marking.\n\nNew lessons.","size":)" +
                                      std::to_string(package.size()) + R"(,"store":null,"version":"0.2.0"})"));
  EXPECT_EQ(status(), json::Value::parse(R"({"installed":"0.1.7","received":0,"stage":"found","total":)" +
                                         std::to_string(package.size()) + R"(,"version":"0.2.0","why":null})"));
  EXPECT_EQ(f.call("update_apply").value["code"], "update_not_ready");

  const Reply fetching = f.call("update_fetch");
  ASSERT_TRUE(fetching.ok);
  EXPECT_EQ(fetching.value["stage"], "fetching");
  // The answer to update_fetch leaves the installed version empty; update_status, above, fills in
  // "0.1.7".
  EXPECT_EQ(fetching.value["installed"], "");
  const json::Value ready = settled();
  EXPECT_EQ(ready["stage"], "ready");
  EXPECT_EQ(ready["received"], package.size());
  EXPECT_EQ(ready["total"], package.size());
  EXPECT_EQ(ready["why"], nullptr);
  // While ready, fetching again starts nothing and a check of the same
  // version changes nothing.
  EXPECT_EQ(f.call("update_fetch").value["stage"], "ready");
  EXPECT_EQ(f.call("update_check").value, offer);
  EXPECT_EQ(status()["stage"], "ready");
  // The second update_fetch, made at "ready", was answered without going to the server again.
  EXPECT_EQ(fake.downloads.load(), 1);
  EXPECT_EQ(read_file(program), "old program");  // nothing in place before apply

  const Reply applied = f.call("update_apply");
  EXPECT_EQ(restarts.load(), 1);
  EXPECT_EQ(read_file(program), package);
  // The downloaded bytes carry no file mode, so installing has to make the new program executable
  // or the restart could not run it.
  EXPECT_TRUE((fs::status(program).permissions() & fs::perms::owner_exec) != fs::perms::none);
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"lumaro"});
  // The recorded restart stands for an exec that failed: the shell says so.
  EXPECT_EQ(applied.value["code"], "update_install_failed");
  EXPECT_EQ(status()["why"], "install");
}

// The cases share one fixture, so each starts from the "found" that the check at the end of the
// one before restored. A wrong signature and a broken transfer must differ in "why".
TEST_F(Updating, RefusedDownloadsLeaveNothingStaged) {
  struct Case {
    const char* name;
    Serve how;
    bool wrong_signature;
    const char* why;
  };
  const Case cases[] = {
      {"wrong signature", Serve::Whole, true, "signature"},
      {"truncated download", Serve::Truncated, false, "network"},
      {"slow server", Serve::Slow, false, "network"},
      {"more than announced", Serve::Longer, false, "network"},
      {"a stream that ends short of the size", Serve::CutShort, false, "network"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.wrong_signature) {
      fake.offer(key, "0.2.0", package, c.how);
      // The package is shared with the fake's server, hence its mutex. The lock ends with this
      // branch, before the commands below make the fake serve anything.
      std::lock_guard lock(fake.mutex);
      fake.package[5] ^= 1;  // one bit of the package changed after signing
    } else {
      fake.offer(key, "0.2.0", package, c.how);
    }
    ASSERT_FALSE(f.call("update_check").value.is_null());
    ASSERT_TRUE(f.call("update_fetch").ok);
    const json::Value ended = settled();
    EXPECT_EQ(ended["stage"], "failed");
    EXPECT_EQ(ended["why"], c.why);
    EXPECT_EQ(f.call("update_apply").value["code"], "update_not_ready");
    EXPECT_EQ(read_file(program), "old program");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"lumaro"});
    // After a failure the same version is found again from the start.
    EXPECT_FALSE(f.call("update_check").value.is_null());
    const json::Value again = status();
    EXPECT_EQ(again["stage"], "found");
    EXPECT_EQ(again["received"], 0);
    EXPECT_EQ(again["why"], nullptr);
  }
  // Counted over all the cases: no refused download ever reached the restart.
  EXPECT_EQ(restarts.load(), 0);
}

// The card's "try again" after a network failure fetches straight from
// "failed"; a fetch while one runs starts no second download.
TEST_F(Updating, AFailedDownloadIsFetchedAgainAndOnlyOnce) {
  // With the usual 300 ms the slow server counts as stalled and the second download would fail as
  // well.
  f.state.updater = make_updater(5000ms);  // patient enough for the slow one
  fake.offer(key, "0.2.0", package, Serve::Refused);
  ASSERT_FALSE(f.call("update_check").value.is_null());
  ASSERT_TRUE(f.call("update_fetch").ok);
  json::Value failed = settled();
  EXPECT_EQ(failed["stage"], "failed");
  EXPECT_EQ(failed["why"], "network");
  EXPECT_EQ(f.call("update_apply").value["code"], "update_not_ready");

  // Changes how the package is served and leaves the offer alone. No check comes in between, so
  // this fetch must work from the record kept by the first check.
  fake.serve_as(Serve::Slow);
  const Reply again = f.call("update_fetch");
  ASSERT_TRUE(again.ok);
  // Starting again clears what the failure left: why is null and received counts from 0.
  EXPECT_EQ(again.value, json::Value::parse(R"({"installed":"","received":0,"stage":"fetching","total":)" +
                                            std::to_string(package.size()) + R"(,"version":"0.2.0","why":null})"));
  const Reply meanwhile = f.call("update_fetch");
  ASSERT_TRUE(meanwhile.ok);
  EXPECT_EQ(meanwhile.value["stage"], "fetching");
  // Finding the same version again while it downloads changes nothing.
  EXPECT_EQ(f.call("update_check").value["version"], "0.2.0");
  EXPECT_EQ(status()["stage"], "fetching");
  const json::Value ready = settled();
  EXPECT_EQ(ready["stage"], "ready");
  EXPECT_EQ(ready["received"], package.size());
  // Two in all: the refused attempt and the slow one. The fetch made meanwhile joined the running
  // download and added none.
  EXPECT_EQ(fake.downloads.load(), 2);
  EXPECT_EQ(read_file(program), "old program");
}

TEST_F(Updating, AServerWithoutLengthStillCountsWhatCame) {
  fake.offer(key, "0.2.0", package, Serve::NoLength);
  f.call("update_check");
  ASSERT_TRUE(f.call("update_fetch").ok);
  const json::Value ready = settled();
  EXPECT_EQ(ready["stage"], "ready");
  EXPECT_EQ(ready["received"], package.size());
  EXPECT_EQ(ready["total"], package.size());  // the offer's size
}

// Installed is 0.1.7. "v0.1.7" and "0.1.7-rc.2" parse to the same three numbers and the others are
// lower, so no offer is kept and update_fetch has nothing to start from.
TEST_F(Updating, DowngradesAndTheSameVersionAreNoUpdate) {
  for (const char* version : {"0.1.7", "v0.1.7", "0.1.6", "0.0.9", "0.1.7-rc.2"}) {
    SCOPED_TRACE(version);
    fake.offer(key, version, package);
    EXPECT_EQ(f.call("update_check").value, json::Value(nullptr));
    EXPECT_EQ(status()["stage"], "none");
    EXPECT_EQ(f.call("update_fetch").value["code"], "update_missing");
  }
  EXPECT_EQ(fake.downloads.load(), 0);
  // Installing refuses an old record even when one reaches it.
  updater::Record old{.version = "0.1.6", .signature = key.signature(package, "0.1.6"), .public_key = key.public_key()};
  // Goes straight to the updater, past the check that would have dropped this version. The record
  // is properly signed for 0.1.6, so the version is what must refuse it.
  EXPECT_FALSE(f.state.updater->install(old, package));
  EXPECT_EQ(read_file(program), "old program");
}

TEST_F(Updating, ManifestsThatBreakTheRulesFindNothing) {
  // The signature and the address are good ones, so each object below breaks a single rule: a
  // missing address or signature, a version without numbers, plain http to a named host, notes
  // that are no text.
  const std::string signature = key.signature(package, "0.2.0");
  const std::string url = fake.service.url("/package");
  for (const std::string& manifest : {
           std::string("not json"),
           std::string(R"(["0.2.0"])"),
           R"({"version":"0.2.0","signature":")" + signature + R"("})",
           R"({"version":"0.2.0","url":")" + url + R"("})",
           R"({"version":"two","url":")" + url + R"(","signature":")" + signature + R"("})",
           R"({"version":"0.2.0","url":"http://updates.example/p","signature":")" + signature + R"("})",
           R"({"version":"0.2.0","url":")" + url + R"(","signature":")" + signature + R"(","notes":7})",
       }) {
    SCOPED_TRACE(manifest);
    fake.set(manifest, package);
    EXPECT_EQ(f.call("update_check").value, json::Value(nullptr));
  }
  // A service that answers with an error finds nothing either, since there is no earlier offer to
  // fall back on.
  fake.refuse(500);
  EXPECT_EQ(f.call("update_check").value, json::Value(nullptr));
  EXPECT_EQ(status()["stage"], "none");
}

TEST_F(Updating, OfferSizeAndNotesAsTheManifestGivesThem) {
  const std::string signature = key.signature(package, "0.2.0");
  // Left open on purpose: each case adds its fields and the closing brace.
  const std::string head = R"({"version":"0.2.0","url":")" + fake.service.url("/package") +
                           R"(","signature":")" + signature + R"(")";
  struct Case {
    std::string extra;
    json::Value size;
    std::string notes;
  };
  // A size that is not a whole number of zero or more becomes null and the offer still stands. 2.0
  // is refused for its form, while 0 is kept as a real size. Missing or blank notes become empty
  // text.
  const Case cases[] = {
      {R"(,"size":-1,"notes":" \n\t ")", nullptr, ""},
      {R"(,"size":1.5)", nullptr, ""},
      {R"(,"size":2.0)", nullptr, ""},
      {R"(,"size":"12")", nullptr, ""},
      {R"(,"size":0,"notes":"A.")", 0, "A."},
  };
  int version = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    // A new version each time, so that each offer is kept.
    const std::string v = "0.2." + std::to_string(version++);
    std::string manifest = head + c.extra + "}";
    // Changes the first match, which is the version field at the start. The signature still names
    // 0.2.0; that does no harm, as nothing is downloaded here.
    manifest.replace(manifest.find("0.2.0"), 5, v);
    fake.set(manifest, package);
    const json::Value offer = f.call("update_check").value;
    EXPECT_EQ(offer["version"], v);
    EXPECT_EQ(offer["size"], c.size);
    EXPECT_EQ(offer["notes"], c.notes);
    EXPECT_EQ(status()["total"], c.size);
  }
}

TEST_F(Updating, ANewVersionReplacesTheOfferAndSetsALateDownloadAside) {
  // A patient updater: the slow download succeeds, late.
  f.state.updater = make_updater(5000ms);
  fake.offer(key, "0.2.0", package, Serve::Slow);
  f.call("update_check");
  ASSERT_TRUE(f.call("update_fetch").ok);
  // The slow download has begun before the new version is offered.
  for (int i = 0; i < 6000 && fake.downloads.load() < 1; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(fake.downloads.load(), 1);
  // One byte longer than the first package, so the two offers differ in size as well as in
  // version.
  fake.offer(key, "0.3.0", package + "3");
  EXPECT_EQ(f.call("update_check").value["version"], "0.3.0");
  EXPECT_EQ(status()["stage"], "found");
  // The first download ends late, after the new offer.
  for (int i = 0; i < 6000 && fake.served->load() < 1; ++i) std::this_thread::sleep_for(10ms);
  // The old download has now been served to its end. Its result belongs to 0.2.0 and must not
  // touch the status of 0.3.0: neither the stage nor the received count moves.
  ASSERT_GE(fake.served->load(), 1);
  const json::Value after = status();
  EXPECT_EQ(after["stage"], "found");
  EXPECT_EQ(after["version"], "0.3.0");
  EXPECT_EQ(after["received"], 0);
  EXPECT_EQ(f.call("update_apply").value["code"], "update_not_ready");

  // The new offer downloads, and a check of a third version while it is
  // ready discards it.
  ASSERT_TRUE(f.call("update_fetch").ok);
  EXPECT_EQ(settled()["stage"], "ready");
  fake.offer(key, "0.4.0", package);
  EXPECT_EQ(f.call("update_check").value["version"], "0.4.0");
  EXPECT_EQ(status()["stage"], "found");
  EXPECT_EQ(f.call("update_apply").value["code"], "update_not_ready");
}

// Covers both ways to fail, a service that answers 503 and one that is not there at all. The
// earlier offer is answered again in each, so a passing fault does not take the update away from
// the learner.
TEST_F(Updating, AFailedCheckKeepsTheEarlierOffer) {
  fake.offer(key, "0.2.0", package);
  const json::Value offer = f.call("update_check").value;
  fake.refuse(503);
  EXPECT_EQ(f.call("update_check").value, offer);
  fake.service.stop();
  EXPECT_EQ(f.call("update_check").value, offer);
}

TEST_F(Updating, WithoutAnUpdaterNothingIsChecked) {
  // No update service set: the production shell has no updater.
  f.state.updater = nullptr;
  fake.offer(key, "0.2.0", package);
  EXPECT_EQ(f.call("update_check").value, json::Value(nullptr));
  EXPECT_EQ(fake.downloads.load(), 0);
  // An offer kept without its record cannot be fetched.
  {
    // The guard lives in a block of its own because the commands below need the same lock; holding
    // it across f.call would leave them waiting.
    auto held = f.state.updates.hold();
    ASSERT_TRUE(held);
    json::Value offer = json::Value::parse(R"({"version":"0.2.0","notes":"","size":null,"how":"restart","store":null})");
    EXPECT_TRUE(keep_found(**held, offer));
    // The same version a second time is not news: keep_found answers false and the status stays as
    // it was.
    EXPECT_FALSE(keep_found(**held, offer));
  }
  // The offer is what the page sees; fetching also needs the record that a real check keeps with
  // it. Without one, the command refuses and leaves the stage at "found".
  EXPECT_EQ(f.call("update_fetch").value["code"], "update_missing");
  EXPECT_EQ(status()["stage"], "found");
  EXPECT_EQ(status()["received"], 0);
  // Nor can it after a failure: the stage goes back to "found".
  {
    // Sets the failure by hand, since no download can be started here to produce it.
    auto held = f.state.updates.hold();
    ASSERT_TRUE(held);
    (*held)->status.stage = "failed";
    (*held)->status.why = "network";
  }
  EXPECT_EQ(f.call("update_fetch").value["code"], "update_missing");
  EXPECT_EQ(status()["stage"], "found");
  EXPECT_EQ(status()["why"], nullptr);
}

TEST_F(Updating, APackageThatCannotBePutInPlaceFailsTheInstall) {
  // The parent folder does not exist, so the download and the signature succeed and putting the
  // file in place is what fails.
  program = folder.path() / "missing-folder" / "lumaro";
  f.state.updater = make_updater();
  fake.offer(key, "0.2.0", package);
  f.call("update_check");
  f.call("update_fetch");
  ASSERT_EQ(settled()["stage"], "ready");
  ::testing::internal::CaptureStderr();
  const Reply applied = f.call("update_apply");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(applied.value["code"], "update_install_failed");
  EXPECT_EQ(applied.value["message"], "The new version could not be put in place.");
  EXPECT_TRUE(said.starts_with("lumaro: the update could not be put in place: ")) << said;
  // One line and no more, so the reason given by the system is not spread over several.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
  EXPECT_EQ(status()["stage"], "failed");
  EXPECT_EQ(status()["why"], "install");
  EXPECT_EQ(restarts.load(), 0);
  // The missing folder was not created to make room for the program, and nothing staged remains.
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"lumaro"});
}

TEST_F(Updating, APoisonedLockIsUnavailableToEveryCommand) {
  try {
    // It looks unused but must be alive when the exception leaves the block: a guard released by
    // unwinding is what poisons the lock.
    auto held = f.state.updates.hold();
    throw std::runtime_error("a holder fails");
  } catch (const std::runtime_error&) {
  }
  for (const char* command : {"update_status", "update_fetch", "update_apply", "update_check"})
    EXPECT_EQ(f.call(command).value["code"], "update_unavailable") << command;
}

TEST(UpdateInstall, PutsTheProgramInPlaceAndRestartsIntoIt) {
  lumaro::testing::TempDir folder;
  const fs::path program = folder.path() / "lumaro";
  const fs::path mark = folder.path() / "restarted";
  write_file(program, "old");
  // The new program is a shell script that writes its own path and first argument to the mark
  // file. The old file was written without execute permission, so the restart works only if
  // put_in_place grants it.
  ASSERT_TRUE(updater::put_in_place(program, "#!/bin/sh\necho \"$0 $1\" > '" + mark.string() + "'\n"));
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"lumaro"});
  // No launch is set here, so restart() takes the real road of replacing the process.
  auto updater = updater::Updater::make(updater::Settings{.address = "https://updates.example",
                                                          .installed = "0.1.7",
                                                          .program = program,
                                                          .arguments = {program.string(), "again"}});
  ASSERT_TRUE(updater);
  // A successful exec never returns, so it has to happen in a child or the test run itself would
  // be replaced.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    updater->restart();
    ::_exit(99);  // the exec failed
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 0 is the script's own exit status; 99 would mean that restart() came back.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(mark), program.string() + " again\n");
}

}  // namespace
}  // namespace lumaro::desktop
