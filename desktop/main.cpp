// Program entry of the desktop application.
#include <string>
#include <vector>

#include "desktop/gtk/window.hpp"

#if defined(__SANITIZE_ADDRESS__)
// GTK, fontconfig and WebKit keep allocations for the life of the process; in
// the sanitizer build the leak report at exit would only list theirs.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  return lumaro::desktop::gtk::run(std::move(arguments));
}
