// Scalar item computation: computing an interpreted item in one target symbol.
//
// The quadratic workbench writes its forms and identity checks in the letter x;
// an item computed in another target shows them in that target's name.
#pragma once

#include <string>
#include <string_view>

namespace lumaro::scalar {

// `latex` with every variable x written as `name`. Only x standing alone as a
// letter is a variable: the letters of a command (\times, \exp, \max) and
// the words inside \text{…}, \mathrm{…} and \operatorname{…} are kept.
std::string with_target_letter(std::string_view latex, std::string_view name);

}  // namespace lumaro::scalar
