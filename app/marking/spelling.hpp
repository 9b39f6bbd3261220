// The space test and the trimming that every text of the marking helpers uses.
//
// A learner's line comes from recognisers, the math field and pasted text, and
// carries the spaces of all of them: the Unicode White_Space characters and,
// from some recognisers, the four information separators U+001C to U+001F.
// All of them count as space here, and nowhere else is space tested otherwise.
#pragma once

#include <string_view>

namespace lumaro::marking::spelling {

// A Unicode White_Space character or an information separator (U+001C..U+001F).
bool is_space(char32_t c);

// The text without its leading and trailing spaces; a view into `text`.
std::string_view strip(std::string_view text);
std::u32string_view strip(std::u32string_view text);

}  // namespace lumaro::marking::spelling
