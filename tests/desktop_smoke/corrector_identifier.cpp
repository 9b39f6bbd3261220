// The identifier of the production bundle, for the scripted window built as the
// corrector (lumaro_scripted_corrector): defined here, the shell library's own
// definition is not linked in, and the window opens the corrector with its
// data and cache folders named as the shipped application names them.
#include <string_view>

#include "desktop/config.hpp"

namespace lumaro::desktop::config {

constinit const std::string_view kIdentifier = kProductionIdentifier;

}  // namespace lumaro::desktop::config
