// The window layer over GTK 3 and WebKit2GTK: the window "main" with its web
// view, the application's own scheme serving the embedded front end, the
// script-message bridge to the command handler, events pushed to the page,
// the permission callback, the link opener and the run loop's exit.
#pragma once

#include <string>
#include <vector>

namespace lumaro::desktop::gtk {

// Runs the program: `arguments` are the command line. Answers the process's
// exit status.
int run(std::vector<std::string> arguments);

}  // namespace lumaro::desktop::gtk
