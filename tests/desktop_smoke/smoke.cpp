// The desktop smoke test: the real `lumaro` starts with temporary HOME and XDG
// folders on the current display, its page reaches "ready" through the bridge,
// the store's lock is held, a close request of the window (as a window manager
// sends it) ends the process with status 0, and the lock is released.
//
//   desktop_smoke <path of lumaro>
//
// Exits 0 on success, 77 (skipped) without a display, 1 on a failure.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

int fail(const std::string& why) {
  std::fprintf(stderr, "desktop_smoke: %s\n", why.c_str());
  return 1;
}

std::optional<Window> find_window(Display* display, Window parent, const char* title) {
  Window root, up;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    XWindowAttributes attributes;
    const bool shown =
        XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable;
    if (shown && XFetchName(display, children[i], &name) && name != nullptr) {
      if (std::string(name) == title) found = children[i];
      XFree(name);
    }
    if (!found) found = find_window(display, children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Whether another process holds the store's lock.
bool lock_held(const fs::path& lock) {
  const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  if (!held) ::flock(fd, LOCK_UN);
  ::close(fd);
  return held;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: desktop_smoke <lumaro>");
  const char* display_name = std::getenv("DISPLAY");
  if (display_name == nullptr || *display_name == '\0') {
    std::fputs("desktop_smoke: no display; skipped\n", stderr);
    return 77;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return fail("cannot open the display");

  char pattern[] = "/tmp/lumaro-smoke-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return fail("mkdtemp failed");
  const fs::path home = pattern;
  for (const char* sub : {"data", "cache", "config", "runtime"}) fs::create_directories(home / sub);
  fs::permissions(home / "runtime", fs::perms::owner_all);
  const fs::path trace = home / "startup.trace";
  const fs::path lock = home / "data" / "org.lumaro.dev" / "notebook.lock";

  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    ::setenv("LUMARO_STARTUP_TRACE", trace.c_str(), 1);
    ::unsetenv("LUMARO_SERVICE_URL");
    ::execl(argv[1], argv[1], static_cast<char*>(nullptr));
    std::_Exit(127);
  }

  int result = 0;
  const auto deadline = std::chrono::steady_clock::now() + 90s;
  const auto cleanup = [&](int code) {
    if (code != 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    XCloseDisplay(display);
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return code;
  };

  // The page asks `startup_status` through the bridge until the store is
  // ready; the shell notes each answer in the trace file.
  while (read_file(trace).find(" ready") == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return cleanup(fail("the page never saw the store ready"));
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return cleanup(fail("lumaro ended before the page was ready"));
    std::this_thread::sleep_for(50ms);
  }
  if (!lock_held(lock)) return cleanup(fail("the store's lock is not held while the store is open"));

  // The notebook interface then lists the notebooks: a command the service
  // answers after the page's message handler has returned.
  while (read_file(trace).find(" list\n") == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return cleanup(fail("the page never received the notebook list"));
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return cleanup(fail("lumaro ended before the notebook list arrived"));
    std::this_thread::sleep_for(50ms);
  }

  std::optional<Window> window;
  while (!(window = find_window(display, DefaultRootWindow(display), "Lumaro"))) {
    if (std::chrono::steady_clock::now() > deadline) return cleanup(fail("no window \"Lumaro\""));
    std::this_thread::sleep_for(50ms);
  }
  XWindowAttributes attributes;
  XGetWindowAttributes(display, *window, &attributes);
  if (attributes.width < 420 || attributes.height < 640) return cleanup(fail("the window is smaller than its minimum"));

  // The close request a window manager sends: WM_DELETE_WINDOW. The page
  // completes the close protocol once its notebook interface listens; until
  // then the request is held back, so it is sent again each second, as a
  // learner would click again.
  const auto request_close = [&] {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = *window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, *window, False, NoEventMask, &event);
    XFlush(display);
  };
  int status = 0;
  for (int round = 0; ::waitpid(child, &status, WNOHANG) != child; ++round) {
    if (std::chrono::steady_clock::now() > deadline) return cleanup(fail("the close request did not end lumaro"));
    if (round % 20 == 0) request_close();
    std::this_thread::sleep_for(50ms);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    result = fail("lumaro ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
  else if (lock_held(lock))
    result = fail("the store's lock is still held");
  XCloseDisplay(display);
  std::error_code ignored;
  fs::remove_all(home, ignored);
  return result;
}
