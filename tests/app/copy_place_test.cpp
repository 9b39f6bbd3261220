#include "app/copy/place.hpp"
#include "app/copy/places.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumaro::copy {
namespace {

// The place is one cell for the whole process, so its life is checked in one
// test: a folder of this user's inside the temporary folder until it is set,
// then the first folder set.
TEST(CopyPlace, FallsBackToTheTemporaryFolderThenKeepsTheFirstFolderSet) {
  const std::string own = "lumaro-copias-" + std::to_string(::geteuid());
  const char* before = std::getenv("TMPDIR");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;

  ::setenv("TMPDIR", "/var/tmp/lumaro-elsewhere", 1);
  EXPECT_EQ(folder(), std::filesystem::path("/var/tmp/lumaro-elsewhere") / own);
  ::setenv("TMPDIR", "", 1);
  EXPECT_EQ(folder(), std::filesystem::path("/tmp") / own);
  ::unsetenv("TMPDIR");
  EXPECT_EQ(folder(), std::filesystem::path("/tmp") / own);

  set_folder("/home/someone/.cache/org.lumaro.dev");
  set_folder("/somewhere/else");
  ::setenv("TMPDIR", "/var/tmp", 1);
  EXPECT_EQ(folder(), std::filesystem::path("/home/someone/.cache/org.lumaro.dev"));

  if (saved) ::setenv("TMPDIR", saved->c_str(), 1);
  else ::unsetenv("TMPDIR");
}

// A folder someone else could have made, or a link in its place, is never
// taken as the place of copies; the user's own is made owner-only.
TEST(CopyPlace, PrivateFolderIsOwnerOnlyAndRefusesALink) {
  char pattern[] = "/tmp/lumaro-place-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path root(pattern);
  ASSERT_TRUE(private_folder(root / "place"));
  EXPECT_EQ(std::filesystem::status(root / "place").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  std::filesystem::permissions(root / "place", std::filesystem::perms::all);
  ASSERT_TRUE(private_folder(root / "place"));
  EXPECT_EQ(std::filesystem::status(root / "place").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  std::filesystem::create_directory_symlink(root / "place", root / "link");
  auto refused = private_folder(root / "link");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "copy_error");
  std::filesystem::remove_all(root);
}

// The name a received copy is shown by: its file's name, with every byte that
// begins no well-formed UTF-8 sequence (an overlong form, a surrogate, a code
// beyond U+10FFFF, a sequence cut short) shown as one replacement character.
TEST(CopyPlace, ShownNameReplacesEachByteThatBeginsNoWellFormedSequence) {
  const std::string bad = "\xEF\xBF\xBD";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/home/ana/Transfer\xC3\xAAncias/C\xC3\xB3pia \xE2\x88\x9A 2.lumaro", "C\xC3\xB3pia \xE2\x88\x9A 2.lumaro"},
      {"/tmp/\xF0\x9F\x93\x93.lumaro", "\xF0\x9F\x93\x93.lumaro"},
      {"/tmp/a\xC0\xAF.lumaro", "a" + bad + bad + ".lumaro"},
      {"/tmp/a\xE0\x80\xAF.lumaro", "a" + bad + bad + bad + ".lumaro"},
      {"/tmp/a\xED\xA0\x80.lumaro", "a" + bad + bad + bad + ".lumaro"},
      {"/tmp/a\xF4\x90\x80\x80.lumaro", "a" + bad + bad + bad + bad + ".lumaro"},
      {"/tmp/a\xE2\x88.lumaro", "a" + bad + bad + ".lumaro"},
      {"/tmp/a\xFF.lumaro", "a" + bad + ".lumaro"},
      {"/tmp/", "Lumaro-copy.lumaro"},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(shown_name(path), want) << path;
}

}  // namespace
}  // namespace lumaro::copy
