// The desktop smoke test: the real `lumaro` starts with temporary HOME and XDG
// folders on the current display, its page reaches "ready" through the bridge,
// the store's lock is held, everything in the data and cache folders is
// owner-only (a data folder left readable before the start included), a
// second start with a copy file hands the copy to the running window and ends
// without a window of its own, a close
// request of the window (as a window manager sends it) ends the process with
// status 0, and the lock is released. On the way, the page's own process is
// killed: the window must load the page again (it asks the store's status
// and lists the notebooks anew) and still answer the close request.
//
//   desktop_smoke <path of lumaro>
//   desktop_smoke --signals <path of lumaro>
//   desktop_smoke --hand-off <path of lumaro>
//   desktop_smoke --import <path of the scripted lumaro> <script>
//
// With --signals, the program is started several times and sent SIGTERM at a
// different moment of its start-up each time: each must end promptly with
// status 0. One of the starts names a plain-http service address, which the
// program must refuse in exactly one line on standard error.
//
// With --hand-off, later starts go to the real window's socket as small
// clients and as the program itself: a regular file left at the socket's
// path is set aside and the window still takes hand-offs; idle connections
// do not keep a later start from being heard; a start given 65 copies (or
// 20 long paths) hands on the first and says, in a message of its own, that
// the rest were not opened; a start while the window is frozen (SIGSTOP) says in a message of
// its own that the window did not answer and ends with status 1; a start
// whose window is killed mid-hand-off, or after taking the copy but before
// its page had it, opens the copy in a window of its own;
// and a start that finds the folder held but no socket at its path says it
// could not be reached and ends with status 1, leaving the window alone.
//
// With --import, the window built with the script hook (the same window, page
// and service as lumaro) runs tests/desktop_smoke/import_page.js in its page:
// a PNG chosen under Pages › Add pages must be saved as a page through the
// window's own bridge, leaving no unfinished import behind.
//
// Exits 0 on success, 77 (skipped) without a display, 1 on a failure.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

// How many shown windows named `title` there are.
int count_windows(Display* display, Window parent, const char* title) {
  Window root, up;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  int found = 0;
  for (unsigned int i = 0; i < count; ++i) {
    char* name = nullptr;
    XWindowAttributes attributes;
    const bool shown =
        XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable;
    if (shown && XFetchName(display, children[i], &name) && name != nullptr) {
      if (std::string(name) == title) ++found;
      XFree(name);
    }
    found += count_windows(display, children[i], title);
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

// Every entry under `folder` (and the folder) that is not owner-only: folders
// must be 0700 and files 0600.
std::string not_private(const fs::path& folder) {
  std::string found;
  const auto check = [&](const fs::path& path) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0 || S_ISLNK(entry.st_mode)) return;
    const unsigned mode = entry.st_mode & 07777;
    const unsigned wanted = S_ISDIR(entry.st_mode) ? 0700 : 0600;
    if (mode != wanted) {
      char text[16];
      std::snprintf(text, sizeof text, "%04o", mode);
      found += " " + path.string() + " (" + text + ")";
    }
  };
  std::error_code ec;
  if (!fs::exists(folder, ec)) return " " + folder.string() + " (missing)";
  check(folder);
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) check(it->path());
  return found;
}

struct Started {
  pid_t pid;
  fs::path home;
  fs::path trace;
  fs::path errors;
};

// In a child about to start lumaro: HOME and the XDG folders under `home`
// (its "data", "cache", "config" and "runtime" folders).
void live_in(const fs::path& home) {
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
}

// Starts lumaro with fresh HOME and XDG folders and a start-up trace.
std::optional<Started> start(const char* lumaro, const char* service_url = nullptr) {
  char pattern[] = "/tmp/lumaro-smoke-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return std::nullopt;
  const fs::path home = pattern;
  for (const char* sub : {"data", "cache", "config", "runtime"}) fs::create_directories(home / sub);
  fs::permissions(home / "runtime", fs::perms::owner_all);
  Started started{0, home, home / "startup.trace", home / "stderr.txt"};
  const pid_t child = ::fork();
  if (child == 0) {
    live_in(home);
    ::setenv("LUMARO_STARTUP_TRACE", started.trace.c_str(), 1);
    if (service_url != nullptr)
      ::setenv("LUMARO_SERVICE_URL", service_url, 1);
    else
      ::unsetenv("LUMARO_SERVICE_URL");
    const int errors = ::open(started.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (errors >= 0) ::dup2(errors, 2);
    ::execl(lumaro, lumaro, static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  started.pid = child;
  return started;
}

// The web view's page processes among the children of `parent`.
std::vector<pid_t> page_processes(pid_t parent) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_file(it->path() / "stat");
    // "pid (comm) state ppid ...": the command may hold blanks, so read after
    // its closing bracket.
    const auto close = stat.rfind(')');
    const auto open = stat.find('(');
    if (close == std::string::npos || open == std::string::npos) continue;
    const std::string command = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && command.rfind("WebKitWebProces", 0) == 0) found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// SIGTERM at several moments of start-up: at the window's first showing, at
// the page's first answer (before its notebook interface listens) and shortly
// after it. Each start must end within a few seconds with status 0.
int signals(const char* lumaro) {
  struct Moment {
    const char* after;  // the trace word to wait for
    int delay_ms;
    const char* service_url;
  };
  const Moment moments[] = {
      {"phase:window", 0, nullptr},
      {" ready", 0, "http://lumaro.invalid/api"},
      {" ready", 100, nullptr},
      {" ready", 300, nullptr},
  };
  int failures = 0;
  for (const Moment& moment : moments) {
    const std::string name = std::string(moment.after) + " +" + std::to_string(moment.delay_ms) + " ms";
    auto started = start(lumaro, moment.service_url);
    if (!started) return fail("mkdtemp failed");
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    int status = 0;
    bool ended = false;
    while (read_file(started->trace).find(moment.after) == std::string::npos) {
      if (::waitpid(started->pid, &status, WNOHANG) == started->pid) {
        ended = true;
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(5ms);
    }
    if (ended) {
      failures += fail(name + ": lumaro ended before the moment came, with status " +
                       std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status)) +
                       "; its standard error: " + read_file(started->errors));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(moment.delay_ms));
      ::kill(started->pid, SIGTERM);
      const auto sent = std::chrono::steady_clock::now();
      while (::waitpid(started->pid, &status, WNOHANG) != started->pid) {
        if (std::chrono::steady_clock::now() - sent > 10s) break;
        std::this_thread::sleep_for(10ms);
      }
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
      if (took > 10s) {
        failures += fail(name + ": SIGTERM did not end lumaro within 10 s");
        ::kill(started->pid, SIGKILL);
        ::waitpid(started->pid, nullptr, 0);
      } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failures += fail(name + ": lumaro ended with status " +
                         std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status)) +
                         "; its standard error: " + read_file(started->errors));
      } else {
        std::fprintf(stderr, "desktop_smoke: %s: ended %lld ms after SIGTERM\n", name.c_str(),
                     static_cast<long long>(took.count()));
      }
    }
    const std::string errors = read_file(started->errors);
    if (moment.service_url != nullptr && count_of(errors, "LUMARO_SERVICE_URL") != 1)
      failures += fail(name + ": the refused service address is not said once on standard error: " + errors);
    if (moment.service_url == nullptr && count_of(errors, "LUMARO_SERVICE_URL") != 0)
      failures += fail(name + ": a service address refusal without an address: " + errors);
    std::error_code ignored;
    fs::remove_all(started->home, ignored);
  }
  return failures == 0 ? 0 : 1;
}

// The scripted window imports an image through its own bridge; the script
// says what became of it on the program's output and closes the program.
int import_page(const char* scripted, const char* script) {
  char pattern[] = "/tmp/lumaro-smoke-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return fail("mkdtemp failed");
  const fs::path home = pattern;
  for (const char* sub : {"data", "cache", "config", "runtime"}) fs::create_directories(home / sub);
  fs::permissions(home / "runtime", fs::perms::owner_all);
  const fs::path out = home / "out.txt";
  const pid_t child = ::fork();
  if (child == 0) {
    live_in(home);
    // English words, which the script looks for on the buttons.
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("LANGUAGE", "en_US", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("LUMARO_WINDOW_BENCH_SCRIPT", script, 1);
    ::unsetenv("LUMARO_SERVICE_URL");
    const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (output >= 0) {
      ::dup2(output, 1);
      ::dup2(output, 2);
    }
    ::execl(scripted, scripted, static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + 150s;
  int status = 0;
  bool ended = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(100ms);
  }
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  // The web view's process writes its last lines as it ends, after the window:
  // on a loaded machine that can take many seconds.
  std::string said;
  for (int wait = 0; wait < 600; ++wait) {
    said = read_file(out);
    if (said.find("desktop-import unfinished imports:") != std::string::npos ||
        said.find("desktop-import failed") != std::string::npos)
      break;
    std::this_thread::sleep_for(100ms);
  }
  std::error_code ignored;
  fs::remove_all(home, ignored);
  if (!ended) return fail("the scripted window did not close within 150 s; its output: " + said);
  if (said.find("desktop-import saved") == std::string::npos)
    return fail("the image was not imported through the window's bridge; its output: " + said);
  if (said.find("desktop-import unfinished imports: 0") == std::string::npos)
    return fail("an unfinished import was left behind; its output: " + said);
  std::fputs("desktop_smoke: the image was imported through the window's bridge\n", stderr);
  return 0;
}

// The shown top-level windows of process `pid` (by the _NET_WM_PID GTK puts
// on each), under `parent`.
std::vector<Window> windows_of(Display* display, Window parent, pid_t pid) {
  std::vector<Window> found;
  Window root, up;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return found;
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    const bool shown =
        XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    if (shown &&
        XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &value) == Success &&
        value != nullptr) {
      if (format == 32 && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == pid)
        found.push_back(children[i]);
      XFree(value);
    }
    for (const Window inner : windows_of(display, children[i], pid)) found.push_back(inner);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The close request a window manager sends to `window`.
void request_close_of(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

// Whether process `pid` has a Unix socket connected to another (its
// descriptors' inodes looked up in /proc/net/unix, state 03: connected).
bool has_connected_socket(pid_t pid) {
  std::vector<std::string> inodes;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  if (DIR* folder = ::opendir(fds.c_str())) {
    while (const dirent* entry = ::readdir(folder)) {
      char target[64] = {};
      const std::string link = fds + "/" + entry->d_name;
      const ssize_t size = ::readlink(link.c_str(), target, sizeof target - 1);
      const std::string_view text(target, size > 0 ? static_cast<std::size_t>(size) : 0);
      if (text.starts_with("socket:[") && text.ends_with("]")) inodes.emplace_back(text.substr(8, text.size() - 9));
    }
    ::closedir(folder);
  }
  std::istringstream table(read_file("/proc/net/unix"));
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream row(line);
    std::string number, references, protocol, flags, type, state, inode;
    row >> number >> references >> protocol >> flags >> type >> state >> inode;
    if (state == "03" && std::find(inodes.begin(), inodes.end(), inode) != inodes.end()) return true;
  }
  return false;
}

// Whether `pid`, a child, has not ended (it may be stopped); it is not reaped.
bool running(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Later starts against the real window's socket.
int hand_off(const char* lumaro, Display* display) {
  // Windows of the starts come and go while they are looked at: a window gone
  // between finding it and asking of it is no failure of the test.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  char pattern[] = "/tmp/lumaro-smoke-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return fail("mkdtemp failed");
  const fs::path home = pattern;
  for (const char* sub : {"data", "cache", "config", "runtime"}) fs::create_directories(home / sub);
  fs::permissions(home / "runtime", fs::perms::owner_all);
  const fs::path trace = home / "startup.trace";
  const fs::path data = home / "data" / "org.lumaro.dev";
  fs::create_directories(data);
  fs::permissions(data, fs::perms::owner_all);
  // Someone left a regular file at the window's socket path.
  std::ofstream(data / "window.socket") << "someone's bytes";
  const auto deadline = std::chrono::steady_clock::now() + 240s;
  std::vector<pid_t> started;

  // Starts lumaro on this HOME with `arguments`, its standard error in `errors`.
  const auto launch = [&](const std::vector<std::string>& arguments, const fs::path& errors) {
    const pid_t child = ::fork();
    if (child == 0) {
      live_in(home);
      ::setenv("LUMARO_STARTUP_TRACE", trace.c_str(), 1);
      ::setenv("LANGUAGE", "en_US", 1);
      ::unsetenv("LUMARO_SERVICE_URL");
      const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd >= 0) ::dup2(fd, 2);
      std::vector<char*> argv{const_cast<char*>(lumaro)};
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      ::execv(lumaro, argv.data());
      std::_Exit(127);
    }
    started.push_back(child);
    return child;
  };
  const auto cleanup = [&](int code) {
    for (const pid_t pid : started) {
      ::kill(pid, SIGCONT);
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return code;
  };
  // The status `pid` ended with, once it has; none when it has not by the deadline.
  const auto end_of = [&](pid_t pid) -> std::optional<int> {
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(50ms);
    }
    started.erase(std::find(started.begin(), started.end(), pid));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  };
  // Waits until `pid` shows a window of its own; it, or none when `pid` ends first.
  const auto shown_by = [&](pid_t pid) -> std::optional<Window> {
    for (;;) {
      if (const std::vector<Window> shown = windows_of(display, DefaultRootWindow(display), pid); !shown.empty())
        return shown.front();
      if (std::chrono::steady_clock::now() > deadline || !running(pid)) return std::nullopt;
      std::this_thread::sleep_for(50ms);
    }
  };
  // Waits until the trace holds `word` `times` times.
  const auto traced = [&](const char* word, std::size_t times, pid_t window) {
    while (count_of(read_file(trace), word) < times) {
      if (std::chrono::steady_clock::now() > deadline || !running(window)) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  };
  // A small client at the socket's path that connects and sends nothing.
  const auto idle_client = [&] {
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (data / "window.socket").string();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(client);
      return -1;
    }
    return client;
  };
  const fs::path copy = home / "A copia da Ana.lumaro";
  std::ofstream(copy, std::ios::binary) << "the bytes of a copy";

  pid_t window = launch({}, home / "window.txt");
  if (!traced(" ready", 1, window) || !traced(" list\n", 1, window))
    return cleanup(fail("the window's page never listed the notebooks; its standard error: " + read_file(home / "window.txt")));

  // The stray file was set aside, kept, and the window's socket made.
  {
    struct stat info {};
    if (::lstat((data / "window.socket").c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
      return cleanup(fail("the window made no socket where a regular file lay"));
    if (read_file(data / "window.socket.set-aside") != "someone's bytes")
      return cleanup(fail("the regular file at the socket's path was not set aside and kept"));
  }

  // Connections that send nothing, more than the window has workers: a later
  // start with a copy is still heard within its few seconds, and ends.
  {
    std::vector<int> idle;
    for (int i = 0; i < 6; ++i) idle.push_back(idle_client());
    const bool connected = std::find(idle.begin(), idle.end(), -1) == idle.end();
    const pid_t second = launch({copy.string()}, home / "second.txt");
    const std::optional<int> status = end_of(second);
    for (const int client : idle)
      if (client >= 0) ::close(client);
    if (!connected) return cleanup(fail("an idle client could not connect to the window's socket"));
    if (status != 0)
      return cleanup(fail("with idle connections at the window, a second start ended with status " +
                          std::to_string(status.value_or(-1)) + "; its standard error: " + read_file(home / "second.txt")));
    if (!traced(" handed-off\n", 1, window)) return cleanup(fail("the window did not take the hand-off past idle connections"));
  }

  // More than a hand-off holds, 65 copies or 20 long paths: the window takes
  // the first; the start says in a message of its own that the rest were not
  // opened, and ends with 0.
  {
    struct Many {
      const char* name;
      std::vector<std::string> copies;
      const char* said;
    };
    std::vector<Many> cases = {{"65 copies", {}, "Lumaro opened the first copy; the other 64 were not opened."},
                               {"20 long paths", {}, "Lumaro opened the first copy; the other 19 were not opened."}};
    for (int i = 0; i < 65; ++i) {
      const fs::path one = home / ("copy-" + std::to_string(i) + ".lumaro");
      std::ofstream(one, std::ios::binary) << "the bytes of a copy";
      cases[0].copies.push_back(one.string());
    }
    // Each path some 3,800 bytes long (no file there: the page is told).
    for (int i = 0; i < 20; ++i) {
      fs::path one = home;
      for (int level = 0; level < 15; ++level) one /= std::string(250, static_cast<char>('a' + level));
      cases[1].copies.push_back((one / (std::to_string(i) + ".lumaro")).string());
    }
    std::size_t handed = 1;
    for (const Many& many : cases) {
      const fs::path errors = home / "many.txt";
      const pid_t second = launch(many.copies, errors);
      const std::optional<Window> message = shown_by(second);
      if (!message)
        return cleanup(fail(std::string("a start given ") + many.name + " showed no message; its standard error: " + read_file(errors)));
      request_close_of(display, *message);
      const std::optional<int> status = end_of(second);
      if (status != 0)
        return cleanup(fail(std::string("a start given ") + many.name + " ended with status " + std::to_string(status.value_or(-1))));
      if (read_file(errors).find(many.said) == std::string::npos)
        return cleanup(fail(std::string("a start given ") + many.name + " did not say the rest were not opened: " + read_file(errors)));
      if (!traced(" handed-off\n", ++handed, window))
        return cleanup(fail(std::string("the window did not take the first of ") + many.name));
    }
  }

  // The window is frozen: a later start says so in a message of its own and
  // ends with status 1.
  {
    ::kill(window, SIGSTOP);
    const pid_t second = launch({copy.string()}, home / "frozen.txt");
    const std::optional<Window> message = shown_by(second);
    if (message) request_close_of(display, *message);
    const std::optional<int> status = end_of(second);
    ::kill(window, SIGCONT);
    if (!message) return cleanup(fail("a start while the window was frozen showed no message; its standard error: " + read_file(home / "frozen.txt")));
    if (status != 1)
      return cleanup(fail("a start while the window was frozen ended with status " + std::to_string(status.value_or(-1))));
    if (read_file(home / "frozen.txt").find("Lumaro is already open, but its window did not answer.") == std::string::npos)
      return cleanup(fail("a start while the window was frozen did not say so: " + read_file(home / "frozen.txt")));
  }

  // The window is killed while a later start hands it a copy: the later start
  // opens the copy in a window of its own.
  std::size_t drained_before = 0;
  {
    ::kill(window, SIGSTOP);
    const std::size_t ready_before = count_of(read_file(trace), " ready");
    drained_before = count_of(read_file(trace), " copy_opened:none");
    const pid_t second = launch({copy.string()}, home / "killed.txt");
    while (!has_connected_socket(second)) {
      if (std::chrono::steady_clock::now() > deadline || !running(second))
        return cleanup(fail("a later start never connected to the frozen window; its standard error: " + read_file(home / "killed.txt")));
      std::this_thread::sleep_for(5ms);
    }
    ::kill(window, SIGKILL);
    (void)end_of(window);
    if (!traced(" ready", ready_before + 1, second))
      return cleanup(fail("a start whose window was killed mid-hand-off opened no window of its own; its standard error: " +
                          read_file(home / "killed.txt")));
    window = second;
  }

  // The window takes a later start's copy but is killed before its page has
  // it (the page's process is stopped, so it cannot collect it): the later
  // start, still waiting to hear that the page has it, opens the copy in a
  // window of its own.
  {
    // The window's page first takes what its start was given, asking until
    // the queue answers nothing: a call of that still on its way when the
    // page is stopped would take the copy handed next.
    if (!traced(" copy_opened:none", drained_before + 1, window))
      return cleanup(fail("the page of the window opened with a copy never took it"));
    const std::vector<pid_t> pages = page_processes(window);
    if (pages.empty()) return cleanup(fail("no page process of the window was found"));
    const std::size_t handed_before = count_of(read_file(trace), " handed-off\n");
    const std::size_t ready_before = count_of(read_file(trace), " ready");
    for (const pid_t page : pages) ::kill(page, SIGSTOP);
    const pid_t second = launch({copy.string()}, home / "unshown.txt");
    const bool handed = traced(" handed-off\n", handed_before + 1, window);
    ::kill(window, SIGKILL);
    (void)end_of(window);
    for (const pid_t page : pages) ::kill(page, SIGKILL);
    if (!handed) return cleanup(fail("the window did not take the copy while its page was stopped"));
    if (!traced(" ready", ready_before + 1, second)) {
      const std::string said = read_file(trace);
      const std::optional<int> status = running(second) ? std::nullopt : end_of(second);
      return cleanup(fail("a start whose window was killed before its page had the copy opened no window of its own (" +
                          (status ? "it ended with status " + std::to_string(*status) : std::string("still running")) +
                          "); its standard error: " + read_file(home / "unshown.txt") + "; the trace's end: " +
                          said.substr(said.size() > 1500 ? said.size() - 1500 : 0)));
    }
    window = second;
  }

  // No socket at its path (a file put in its place): the window keeps the
  // folder, and a later start says it could not be reached and ends with 1.
  {
    fs::remove(data / "window.socket");
    std::ofstream(data / "window.socket") << "someone's bytes";
    const pid_t third = launch({copy.string()}, home / "unreached.txt");
    const std::optional<Window> message = shown_by(third);
    if (message) request_close_of(display, *message);
    const std::optional<int> status = end_of(third);
    if (!message) return cleanup(fail("a start that could not reach the window showed no message; its standard error: " + read_file(home / "unreached.txt")));
    if (status != 1)
      return cleanup(fail("a start that could not reach the window ended with status " + std::to_string(status.value_or(-1)) +
                          "; its standard error: " + read_file(home / "unreached.txt")));
    if (read_file(home / "unreached.txt").find("Lumaro is already open, but it could not be reached.") == std::string::npos)
      return cleanup(fail("a start that could not reach the window did not say so: " + read_file(home / "unreached.txt")));
    if (!running(window)) return cleanup(fail("the window ended when a start could not reach it"));
  }

  // The window still closes as asked, with status 0.
  {
    const std::optional<Window> shown = shown_by(window);
    if (!shown) return cleanup(fail("the window shows nothing"));
    int status = 0;
    for (int round = 0; ::waitpid(window, &status, WNOHANG) != window; ++round) {
      if (std::chrono::steady_clock::now() > deadline) return cleanup(fail("the close request did not end lumaro"));
      if (round % 20 == 0) request_close_of(display, *shown);
      std::this_thread::sleep_for(50ms);
    }
    started.erase(std::find(started.begin(), started.end(), window));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return cleanup(fail("lumaro ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1)));
  }
  std::fputs("desktop_smoke: later starts at the real window's socket went as they should\n", stderr);
  return cleanup(0);
}

}  // namespace

int main(int argc, char** argv) {
  const bool signal_mode = argc == 3 && std::string_view(argv[1]) == "--signals";
  const bool import_mode = argc == 4 && std::string_view(argv[1]) == "--import";
  const bool hand_off_mode = argc == 3 && std::string_view(argv[1]) == "--hand-off";
  if (argc != 2 && !signal_mode && !import_mode && !hand_off_mode)
    return fail("usage: desktop_smoke [--signals | --hand-off] <lumaro> | --import <scripted lumaro> <script>");
  const char* display_name = std::getenv("DISPLAY");
  if (display_name == nullptr || *display_name == '\0') {
    std::fputs("desktop_smoke: no display; skipped\n", stderr);
    return 77;
  }
  if (signal_mode) return signals(argv[2]);
  if (import_mode) return import_page(argv[2], argv[3]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return fail("cannot open the display");
  if (hand_off_mode) {
    const int code = hand_off(argv[2], display);
    XCloseDisplay(display);
    return code;
  }

  // The data folder exists already, readable by others, with a readable file:
  // made by an earlier version, or by hand.
  char pattern[] = "/tmp/lumaro-smoke-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return fail("mkdtemp failed");
  const fs::path home = pattern;
  for (const char* sub : {"data", "cache", "config", "runtime"}) fs::create_directories(home / sub);
  fs::permissions(home / "runtime", fs::perms::owner_all);
  const fs::path trace = home / "startup.trace";
  const fs::path data = home / "data" / "org.lumaro.dev";
  const fs::path cache = home / "cache" / "org.lumaro.dev";
  const fs::path lock = data / "notebook.lock";
  fs::create_directories(data);
  fs::permissions(data, fs::perms(0755));
  std::ofstream(data / "earlier.txt") << "";
  fs::permissions(data / "earlier.txt", fs::perms(0644));

  // Starts lumaro on this HOME, with `copy` on its command line when given.
  const auto launch = [&](const char* copy) {
    const pid_t started = ::fork();
    if (started == 0) {
      live_in(home);
      ::setenv("LUMARO_STARTUP_TRACE", trace.c_str(), 1);
      ::unsetenv("LUMARO_SERVICE_URL");
      ::umask(022);
      ::execl(argv[1], argv[1], copy, static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    return started;
  };
  const pid_t child = launch(nullptr);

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
  // The web view's storage is written once the page has used it.
  std::this_thread::sleep_for(1s);
  for (const fs::path& folder : {data, cache})
    if (const std::string open = not_private(folder); !open.empty())
      return cleanup(fail("not owner-only while running:" + open));

  // The notebook interface then lists the notebooks: a command the service
  // answers after the page's message handler has returned.
  while (read_file(trace).find(" list\n") == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return cleanup(fail("the page never received the notebook list"));
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return cleanup(fail("lumaro ended before the notebook list arrived"));
    std::this_thread::sleep_for(50ms);
  }

  // The learner opens a copy file from the file manager while the window is
  // open: the second start hands the copy to this window and ends, opening no
  // window of its own. This window is the notebook interface, which restores
  // no copies: it tells the page where copies are restored and takes nothing
  // into the cache.
  {
    const fs::path copy = home / "A copia da Ana.lumaro";
    std::ofstream(copy, std::ios::binary) << "the bytes of a copy";
    const std::string copy_path = copy.string();
    const pid_t second = launch(copy_path.c_str());
    int second_status = 0;
    while (::waitpid(second, &second_status, WNOHANG) != second) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(second, SIGKILL);
        ::waitpid(second, nullptr, 0);
        return cleanup(fail("a second start with a copy file did not end: it opened a window of its own"));
      }
      std::this_thread::sleep_for(50ms);
    }
    if (!WIFEXITED(second_status) || WEXITSTATUS(second_status) != 0)
      return cleanup(fail("a second start ended with status " +
                          std::to_string(WIFEXITED(second_status) ? WEXITSTATUS(second_status) : -1)));
    if (read_file(trace).find(" handed-off\n") == std::string::npos)
      return cleanup(fail("the window did not note the second start's hand-off"));
    bool received = false;
    std::error_code ec;
    for (fs::directory_iterator it(cache, ec), end; !ec && it != end; it.increment(ec))
      received = received || it->path().filename().string().starts_with("lumaro-copia-recebida-");
    if (received) return cleanup(fail("the notebook window took the copy the second start handed it into its cache"));
    if (read_file(copy) != "the bytes of a copy") return cleanup(fail("the copy the second start handed changed"));
    if (const int windows = count_windows(display, DefaultRootWindow(display), "Lumaro"); windows != 1)
      return cleanup(fail("after the second start there are " + std::to_string(windows) + " windows \"Lumaro\""));
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return cleanup(fail("lumaro ended when a second start handed it a copy"));
  }

  // The page's process ends as a renderer fault would end it. The window must
  // say so and load the page again: the new page asks for the store's status
  // and lists the notebooks once more.
  const std::vector<pid_t> pages = page_processes(child);
  if (pages.empty()) return cleanup(fail("no page process of lumaro was found"));
  const std::size_t before = read_file(trace).size();
  for (const pid_t page : pages) ::kill(page, SIGKILL);
  const auto since_kill = [&] { return read_file(trace).substr(before); };
  for (const char* word : {"page-ended:crashed", "asked:startup_status", " list\n"}) {
    while (since_kill().find(word) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline)
        return cleanup(fail(std::string("after its page's process was killed, the window never noted \"") + word + "\""));
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child) return cleanup(fail("lumaro ended when its page's process was killed"));
      std::this_thread::sleep_for(50ms);
    }
  }
  if (page_processes(child).empty()) return cleanup(fail("the page was not loaded again in a new process"));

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
  else
    for (const fs::path& folder : {data, cache})
      if (const std::string open = not_private(folder); !open.empty()) result = fail("not owner-only after closing:" + open);
  XCloseDisplay(display);
  std::error_code ignored;
  fs::remove_all(home, ignored);
  return result;
}
