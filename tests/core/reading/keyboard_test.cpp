// The keyboard's "+-", "+/-" and "!=", read as the signs, or left as written
// where they can also be the two signs they are made of. The cases are the
// table the corrector's display is tested on too (tests/cases/
// keyboard_signs.json), so the two cannot drift apart.
#include "core/reading/keyboard.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/json/json.hpp"
#include "tests/support/cases.hpp"

namespace lumaro::marking::keyboard {
namespace {

TEST(KeyboardSigns, AreReadAsTheSignsAndLeftAsWrittenOnlyWhereInDoubt) {
  const json::Value table = test::case_table("keyboard_signs.json");
  std::size_t read = 0;
  for (const json::Value& group : table["groups"]) {
    SCOPED_TRACE(group["what"].get<std::string>());
    for (const json::Value& row : group["cases"]) {
      const std::string typed = row[0].get<std::string>();
      const std::string as_signs = row[1].get<std::string>();
      const std::string as_written = row[2].get<std::string>();
      const std::string apart = row[3].get<std::string>();
      EXPECT_EQ(signs_read(typed, Doubtful::AsSigns), as_signs) << typed;
      EXPECT_EQ(signs_read(typed, Doubtful::AsWritten), as_written) << typed;
      EXPECT_EQ(in_doubt(typed), as_signs != as_written) << typed;
      // Set apart, the signs in doubt are no keyboard signs any more.
      EXPECT_EQ(written_apart(typed), apart) << typed;
      EXPECT_FALSE(in_doubt(apart)) << typed;
      EXPECT_EQ(signs_read(apart, Doubtful::AsSigns), apart) << typed;
      // Reading a reading again changes nothing: a reader handed a line its
      // caller has already read reads the same line.
      EXPECT_EQ(signs_read(as_written, Doubtful::AsWritten), as_written) << typed;
      EXPECT_EQ(signs_read(as_signs, Doubtful::AsWritten), as_signs) << typed;
      ++read;
    }
  }
  EXPECT_GE(read, 40U);
}

}  // namespace
}  // namespace lumaro::marking::keyboard
