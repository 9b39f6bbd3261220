// External links: the page never navigates away from the embedded front end;
// a link to the outside world goes to the desktop's default handler, after its
// checks. Only ordinary web links (http and https to a named host, without
// credentials) and mail links to exactly one plain address are handed on.
#pragma once

#include "core/json/json.hpp"

namespace lumaro::desktop {

struct AppState;
struct Reply;

// The synchronous command `open_external_link`, given the command's "args".
Reply open_external_link(AppState& state, const json::Value& args);

}  // namespace lumaro::desktop
