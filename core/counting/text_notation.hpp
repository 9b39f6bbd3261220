// A name written as LaTeX text, for a counting construction's name and the
// probability models built on them.
#pragma once

#include <string>
#include <string_view>

namespace lumaro::counting {

// "\text{...}" around the name, its braces and backslashes dropped and LaTeX's
// other special characters (# $ % & _ ^ ~) escaped.
std::string text_notation(std::string_view name);

}  // namespace lumaro::counting
