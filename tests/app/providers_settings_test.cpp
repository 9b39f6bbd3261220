/*
 * Checks how provider settings are parsed, trimmed, checked as files and merged with the
 * environment. Lookups go through closures over fixed maps instead of the process environment, so
 * a result depends on the test's own values. The parse tests hand text straight to config::parse,
 * while the load tests write real files with chosen modes into a temporary folder and then look at
 * status() and get(). A refused first file shows up as a diagnostic code beside whatever values
 * the other places still give. The last test follows one environment value through
 * Providers::from_configuration to the tutor model.
 */
#include "app/providers/settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "app/providers/providers.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::providers {
namespace providers_settings_test {
namespace {

using testing::TempDir;

// The closure owns the map, so the Environment stays usable after the argument is gone. A name
// missing from the map gives nullopt, which differs from a name that is set to blanks.
Environment environment_of(std::map<std::string, std::string> values) {
  return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
    // A std::map with the default comparison cannot be searched by string_view, so the name is
    // copied into a string first.
    const auto it = values.find(std::string(name));
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

// The default of parsed: with nothing set here, a substitution can draw on earlier entries of the
// same text alone.
const Environment kEmpty = environment_of({});

// The default mode is one that the load tests accept. Setting it by chmod after writing makes it
// exact whatever the umask is, and lets a 0400 file be filled before it turns read-only.
std::filesystem::path write_file(const TempDir& dir, const std::string& name, const std::string& text,
                                 mode_t mode = 0600) {
  const auto path = dir / name;
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the mode changes and before a test loads the file.
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
  return path;
}

// Folds three outcomes into one optional: a refused text gives "<refused>", a key that is not
// there gives nullopt, and a key with nothing after "=" gives "". The tests below rely on the last
// two being different.
std::optional<std::string> parsed(std::string_view text, std::string_view key, const Environment& env = kEmpty) {
  auto values = config::parse(text, env);
  if (!values) return "<refused>";
  const auto it = values->find(key);
  if (it == values->end()) return std::nullopt;
  return it->second;
}

TEST(ProviderSettingsParse, ReadsEntriesInTheMannerOfEnvironmentFiles) {
  EXPECT_EQ(parsed("DEEPSEEK_API_KEY_LUMARO=abc\n", "DEEPSEEK_API_KEY_LUMARO"), "abc");
  EXPECT_EQ(parsed("export DEEPSEEK_API_KEY_LUMARO=abc # the key\n", "DEEPSEEK_API_KEY_LUMARO"), "abc");
  EXPECT_EQ(parsed("  DEEPSEEK_API_KEY_LUMARO = abc   \n", "DEEPSEEK_API_KEY_LUMARO"), "abc");
  // A "#" inside a word belongs to the value; it opens a comment after a blank, as two lines up,
  // or right at the start of the value, as in the next line.
  EXPECT_EQ(parsed("DEEPSEEK_API_KEY_LUMARO=ab#c\n", "DEEPSEEK_API_KEY_LUMARO"), "ab#c");
  EXPECT_EQ(parsed("DEEPSEEK_API_KEY_LUMARO=#comment\n", "DEEPSEEK_API_KEY_LUMARO"), "");
  EXPECT_EQ(parsed("DEEPSEEK_API_KEY_LUMARO=\n", "DEEPSEEK_API_KEY_LUMARO"), "");
  // The parsed text holds a backslash and an n as two characters, and single quotes keep both,
  // along with the dollar sign.
  EXPECT_EQ(parsed("DEEPSEEK_API_KEY_LUMARO='a $b \\n'\n", "DEEPSEEK_API_KEY_LUMARO"), "a $b \\n");
  // Double quotes decode escapes: the backslash before the inner quote goes, and backslash n
  // becomes a real line break.
  EXPECT_EQ(parsed("DEEPSEEK_API_KEY_LUMARO=\"a\\\"b\\nc\"\n", "DEEPSEEK_API_KEY_LUMARO"), "a\"b\nc");
  // Without the backslash, text after a blank would refuse the entry, as the first bad line
  // further down shows.
  EXPECT_EQ(parsed("DEEPSEEK_API_KEY_LUMARO=a\\ b\n", "DEEPSEEK_API_KEY_LUMARO"), "a b");
  EXPECT_EQ(parsed("# only a comment\n\n   \n", "DEEPSEEK_API_KEY_LUMARO"), std::nullopt);
}

TEST(ProviderSettingsParse, QuotedValuesSpanLines) {
  // A second entry follows the closing quote and the text ends without a line break; neither may
  // disturb the first value.
  EXPECT_EQ(parsed("DEEPSEEK_API_KEY_LUMARO=\"first\nsecond\"\nMATHPIX_APP_ID_LUMARO=x", "DEEPSEEK_API_KEY_LUMARO"),
            "first\nsecond");
  // The open quote takes in the rest of the text, so X=1 is not read as an entry of its own and
  // the text is refused.
  EXPECT_EQ(parsed("DEEPSEEK_API_KEY_LUMARO=\"never closed\nX=1\n", "DEEPSEEK_API_KEY_LUMARO"), "<refused>");
}

TEST(ProviderSettingsParse, SubstitutesFromTheEnvironmentThenEarlierEntries) {
  const auto env = environment_of({{"KEY1", "from-env"}});
  EXPECT_EQ(parsed("DEEPSEEK_API_KEY_LUMARO=$KEY1\n", "DEEPSEEK_API_KEY_LUMARO", env), "from-env");
  // A name is letters and digits: "_" ends it.
  EXPECT_EQ(parsed("DEEPSEEK_API_KEY_LUMARO=$KEY1_x\n", "DEEPSEEK_API_KEY_LUMARO", env), "from-env_x");
  EXPECT_EQ(parsed("DEEPSEEK_API_KEY_LUMARO=${KEY1}\n", "DEEPSEEK_API_KEY_LUMARO", env), "from-env");
  // There is no environment here, so BASE can come only from the entry above it.
  EXPECT_EQ(parsed("BASE=k1\nDEEPSEEK_API_KEY_LUMARO=${BASE}-x\n", "DEEPSEEK_API_KEY_LUMARO"), "k1-x");
  // A name that is defined nowhere becomes empty text and is no error; the dot ends the name.
  EXPECT_EQ(parsed("DEEPSEEK_API_KEY_LUMARO=\"$BASE.y\"\n", "DEEPSEEK_API_KEY_LUMARO"), ".y");
  EXPECT_EQ(parsed("BASE=k1\nDEEPSEEK_API_KEY_LUMARO='$BASE'\n", "DEEPSEEK_API_KEY_LUMARO"), "$BASE");
}

TEST(ProviderSettingsParse, RefusesTheWholeFileForOneBadLine) {
  // Each text is one line with one fault. Besides the commented ones these are a name that starts
  // with a digit, a line without "=", an unclosed brace and a byte that cannot occur in UTF-8.
  const std::string_view bad[] = {
      "DEEPSEEK_API_KEY_LUMARO=abc def\n",  // text after a blank
      "1KEY=x\n",
      "JUST A LINE\n",
      "DEEPSEEK_API_KEY_LUMARO=a\\qb\n",  // unknown escape
      "DEEPSEEK_API_KEY_LUMARO=${UNCLOSED\n",
      "DEEPSEEK_API_KEY_LUMARO=\xff\n",
  };
  for (std::string_view text : bad) {
    const auto values = config::parse(text, kEmpty);
    // Reading error() of a result that holds a value is undefined, so the test stops here if a
    // text was accepted.
    ASSERT_FALSE(values.has_value()) << text;
    EXPECT_EQ(values.error().code, "configuration_invalid");
    // The same message serves each fault and quotes neither the line nor its value.
    EXPECT_EQ(values.error().message,
              "Provider settings contain an invalid entry. Correct providers.env, then restart Lumaro.");
  }
}

// A name outside the list is dropped without refusing the text, and case counts: four entries
// leave a map of one, and the repeated key ends as "b", not "a".
TEST(ProviderSettingsParse, KeepsOnlyTheSixNamesAndTheLastOfEach) {
  const auto values =
      config::parse("deepseek_api_key_lumaro=lower\nOTHER=1\nDEEPSEEK_API_KEY_LUMARO=a\nDEEPSEEK_API_KEY_LUMARO=b\n", kEmpty);
  ASSERT_TRUE(values.has_value());
  EXPECT_EQ(values->size(), 1U);
  EXPECT_EQ(values->at("DEEPSEEK_API_KEY_LUMARO"), "b");
}

TEST(ProviderSettingsNonempty, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(config::nonempty("  key\t"), "key");
  // These blanks take two and three bytes in UTF-8, so trimming has to work on characters, not on
  // single bytes.
  EXPECT_EQ(config::nonempty("\xC2\xA0key\xE3\x80\x80"), "key");  // no-break and ideographic spaces
  // Blanks alone count as no value at all, which is what lets a blank environment entry give way
  // to the file in the load tests.
  EXPECT_EQ(config::nonempty(" \n "), std::nullopt);
  EXPECT_EQ(config::nonempty(""), std::nullopt);
}

TEST(ProviderSettingsLoad, WithoutAFileEveryValueIsAbsentAndThereIsNoDiagnostic) {
  TempDir dir;
  const auto settings = Settings::load(dir / "providers.env", std::nullopt, kEmpty);
  // The path is reported although nothing exists there; without a path, as below, it is absent
  // too.
  EXPECT_EQ(settings.status().path, (dir / "providers.env").string());
  EXPECT_FALSE(settings.status().diagnostic.has_value());
  for (std::string_view name : kSettingNames) EXPECT_EQ(settings.get(name), std::nullopt);
  const auto none = Settings::load(std::nullopt, std::nullopt, kEmpty);
  EXPECT_EQ(none.status().path, std::nullopt);
}

TEST(ProviderSettingsLoad, ChecksTheFileBeforeReadingIt) {
  TempDir dir;
  const std::string entry = "DEEPSEEK_API_KEY_LUMARO=from-file\n";
  struct Case {
    std::string name;
    mode_t mode;
    std::optional<std::string> diagnostic;
  };
  // Accepted modes give the group and others nothing and the owner no execute bit. An empty
  // diagnostic marks a file that must load.
  const Case cases[] = {
      {"600.env", 0600, std::nullopt},
      {"400.env", 0400, std::nullopt},
      {"644.env", 0644, "configuration_permissions"},
      {"700.env", 0700, "configuration_permissions"},
      {"640.env", 0640, "configuration_permissions"},
  };
  for (const Case& c : cases) {
    const auto path = write_file(dir, c.name, entry, c.mode);
    const auto settings = Settings::load(path, std::nullopt, kEmpty);
    if (c.diagnostic) {
      ASSERT_TRUE(settings.status().diagnostic.has_value()) << c.name;
      EXPECT_EQ(settings.status().diagnostic->code, *c.diagnostic);
      EXPECT_EQ(settings.get(kDeepseekApiKey), std::nullopt);
    } else {
      EXPECT_FALSE(settings.status().diagnostic.has_value()) << c.name;
      EXPECT_EQ(settings.get(kDeepseekApiKey), "from-file");
    }
  }
}

TEST(ProviderSettingsLoad, RefusesLinksFoldersAndLargeFiles) {
  TempDir dir;
  const auto target = write_file(dir, "target.env", "DEEPSEEK_API_KEY_LUMARO=x\n");
  // The target itself would be accepted, so the link is the only thing left to refuse.
  std::filesystem::create_symlink(target, dir / "link.env");
  EXPECT_EQ(Settings::load(dir / "link.env", std::nullopt, kEmpty).status().diagnostic->code, "configuration_file_type");
  std::filesystem::create_directory(dir / "folder.env");
  EXPECT_EQ(Settings::load(dir / "folder.env", std::nullopt, kEmpty).status().diagnostic->code,
            "configuration_file_type");

  std::string exact = "DEEPSEEK_API_KEY_LUMARO=x\n";
  // Pads the text to the exact limit: the entry takes 26 bytes, "#" and the line break two more,
  // and the filler the remaining kMaxSettingsBytes - 28.
  exact += "#" + std::string(kMaxSettingsBytes - exact.size() - 2, 'c') + "\n";
  ASSERT_EQ(exact.size(), kMaxSettingsBytes);
  const auto fits = Settings::load(write_file(dir, "exact.env", exact), std::nullopt, kEmpty);
  EXPECT_FALSE(fits.status().diagnostic.has_value());
  EXPECT_EQ(fits.get(kDeepseekApiKey), "x");
  // One byte more, and a harmless one since it opens a comment, so size alone decides.
  const auto large = Settings::load(write_file(dir, "large.env", exact + "#"), std::nullopt, kEmpty);
  ASSERT_TRUE(large.status().diagnostic.has_value());
  EXPECT_EQ(large.status().diagnostic->code, "configuration_too_large");
  EXPECT_EQ(large.status().diagnostic->message,
            "Provider settings exceed 16 KiB. Keep only the provider settings in providers.env, then restart Lumaro.");
}

TEST(ProviderSettingsLoad, TheEnvironmentComesFirstUnlessItIsBlank) {
  TempDir dir;
  const auto file = write_file(dir, "providers.env",
                               "DEEPSEEK_API_KEY_LUMARO=file-key\nMATHPIX_APP_ID_LUMARO=file-id\nMATHPIX_APP_KEY_LUMARO=k\n");
  // One name of each sort: " env-key" with its blanks is trimmed and beats the file, the blank id
  // falls back to "file-id", and the last key exists in the file alone.
  const auto settings = Settings::load(
      file, std::nullopt, environment_of({{"DEEPSEEK_API_KEY_LUMARO", "  env-key "}, {"MATHPIX_APP_ID_LUMARO", "   "}}));
  EXPECT_EQ(settings.get(kDeepseekApiKey), "env-key");
  EXPECT_EQ(settings.get(kMathpixAppId), "file-id");
  EXPECT_EQ(settings.get(kMathpixAppKey), "k");
}

TEST(ProviderSettingsLoad, ARefusedFileLeavesTheEnvironmentAndTheSecondFile) {
  TempDir dir;
  const auto first = write_file(dir, "providers.env", "DEEPSEEK_API_KEY_LUMARO=bad value here\n");
  const auto second = write_file(dir, "second.env", "MYSCRIPT_API_KEY_LUMARO=second\n");
  const auto settings =
      Settings::load(first, second, environment_of({{"MATHPIX_APP_ID_LUMARO", "env"}}));
  ASSERT_TRUE(settings.status().diagnostic.has_value());
  EXPECT_EQ(settings.status().diagnostic->code, "configuration_invalid");
  EXPECT_EQ(settings.get(kDeepseekApiKey), std::nullopt);
  EXPECT_EQ(settings.get(kMathpixAppId), "env");
  EXPECT_EQ(settings.get(kMyscriptApiKey), "second");
  // Compared as text, so the key order is pinned too. The path is pasted in unescaped, which needs
  // a temporary folder whose name has no character that JSON escapes.
  EXPECT_EQ(settings.status().json_value().dump(),
            R"({"diagnostic":{"code":"configuration_invalid","message":"Provider settings contain an invalid entry. Correct providers.env, then restart Lumaro."},"path":")" +
                first.string() + "\"}");
}

TEST(ProviderSettingsLoad, TheSecondFileIsCheckedLikeTheFirst) {
  TempDir dir;
  const auto target = write_file(dir, "target.env", "MYSCRIPT_API_KEY_LUMARO=through-a-link\n");
  std::filesystem::create_symlink(target, dir / "link.env");
  const auto settings = Settings::load(std::nullopt, dir / "link.env", kEmpty);
  EXPECT_EQ(settings.get(kMyscriptApiKey), std::nullopt);
  // A refused second file gives no values, but it does not show in the status either.
  EXPECT_FALSE(settings.status().diagnostic.has_value());
}

TEST(ProviderSettingsModel, FallsBackToTheDefaultModel) {
  // The longest accepted name has 80 characters; 81 is refused below.
  EXPECT_TRUE(usable_model_name(std::string(80, 'a')));
  EXPECT_TRUE(usable_model_name("deepseek-chat_v1.2"));
  EXPECT_FALSE(usable_model_name(std::string(81, 'a')));
  EXPECT_FALSE(usable_model_name("deep seek"));
  EXPECT_FALSE(usable_model_name(""));
  TempDir dir;
  EXPECT_EQ(Providers::from_configuration(std::nullopt, std::nullopt, environment_of({{"LUMARO_TUTOR_MODEL", "a b"}}))
                .tutor_model,
            "deepseek-flash");
  // Blanks around the name are trimmed before it is judged; the one inside "a b" stays and leads
  // to the default.
  EXPECT_EQ(Providers::from_configuration(std::nullopt, std::nullopt, environment_of({{"LUMARO_TUTOR_MODEL", " m-1 "}}))
                .tutor_model,
            "m-1");
}

}  // namespace
}  // namespace providers_settings_test
}  // namespace lumaro::providers
