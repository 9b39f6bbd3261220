// The keyboard's "+-", "+/-" and "!=", read as the signs, or left as written
// where they can also be the two signs they are made of.
#include "core/reading/keyboard.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace lumaro::marking::keyboard {
namespace {

TEST(KeyboardSigns, AreReadAsTheSignsAndLeftAsWrittenOnlyWhereInDoubt) {
  struct Case {
    std::string_view typed;
    std::string_view as_signs;
    std::string_view as_written;
  };
  const Case cases[] = {
      {"x=+-5", "x=±5", "x=±5"},
      {"x = +/- 5", "x = ± 5", "x = ± 5"},
      {"x=2+/-3", "x=2±3", "x=2±3"},
      {"x = 2 +- √3", "x = 2 ± √3", "x = 2 ± √3"},
      {"4 != 2x", "4 ≠ 2x", "4 ≠ 2x"},
      {"!=3", "≠3", "≠3"},
      {"4! = 24", "4! = 24", "4! = 24"},
      {"x ≠ 2", "x ≠ 2", "x ≠ 2"},
      // After a number, a letter, a closing bracket, a power or a factorial.
      {"4!=24", "4≠24", "4!=24"},
      {"n!=120", "n≠120", "n!=120"},
      {"(2+3)!=120", "(2+3)≠120", "(2+3)!=120"},
      {"x²!=4", "x²≠4", "x²!=4"},
      {"3!!=6", "3!≠6", "3!!=6"},
      {"-3+-2", "-3±2", "-3+-2"},
      {"x=2+-√3 ∧ y != 1", "x=2±√3 ∧ y ≠ 1", "x=2+-√3 ∧ y ≠ 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(signs_read(c.typed, Doubtful::AsSigns), c.as_signs) << c.typed;
    EXPECT_EQ(signs_read(c.typed, Doubtful::AsWritten), c.as_written) << c.typed;
    EXPECT_EQ(in_doubt(c.typed), c.as_signs != c.as_written) << c.typed;
  }
}

}  // namespace
}  // namespace lumaro::marking::keyboard
