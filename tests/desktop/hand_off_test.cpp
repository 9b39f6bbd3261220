// A later start of the application while its window runs on the same data
// folder: it hands the copy files it was given (or nothing) to the running
// window over the window's owner-only socket and ends, and the window receives
// them as copies opened with the application. What reaches the socket is
// checked before anything is opened.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/copy/place.hpp"
#include "core/json/json.hpp"
#include "desktop/copies.hpp"
#include "desktop/hand_off.hpp"
#include "desktop/state.hpp"
#include "tests/desktop/shell_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::desktop {
namespace hand_off_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits, generously, until a later start knocks at the door; the connection.
int knocked(WindowDoor& door) {
  pollfd one{door.listener(), POLLIN, 0};
  if (::poll(&one, 1, 60'000) != 1) return -1;
  return door.accept();
}

// Removes the copies the window received, as the page would once done.
void remove_received(testing::ShellFixture& f) {
  for (const auto& [event, record] : f.shell.events())
    if (record.contains("id"))
      fs::remove(copy::folder() / ("lumaro-copia-recebida-" + record["id"].get<std::string>() + ".lumaro"));
}

// The page collects every queued copy, as it does once told of them: the
// later starts that handed them end then.
void collect_all(testing::ShellFixture& f) {
  while (!f.call("copy_opened").value.is_null()) {
  }
}

// A later start, allowed as long to be heard as a busy machine may need.
Claimed later_start(const fs::path& folder, const HandOff& hand_off) {
  return claim_window(folder, hand_off, 20s, std::chrono::minutes(5), std::chrono::minutes(2));
}

// A small client at the window's socket that connects and sends nothing.
int idle_client(const fs::path& folder) {
  const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder / "window.socket").string();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(client);
    return -1;
  }
  return client;
}

// Whether another holder of the folder's lock would find it held.
bool lock_held(const fs::path& folder) {
  const int fd = ::open((folder / "window.lock").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

fs::path own_folder_in(const fs::path& dir, const char* name) {
  fs::create_directories(dir / name);
  fs::permissions(dir / name, fs::perms::owner_all);
  return dir / name;
}

// What a later start sends, as raw bytes, and what the window reads of it.
std::optional<HandOff> read_sent(std::string_view bytes) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return std::nullopt;
  std::thread writer([&] {
    std::string_view left = bytes;
    while (!left.empty()) {
      const ssize_t put = ::send(pair[1], left.data(), left.size(), MSG_NOSIGNAL);
      if (put <= 0) break;
      left.remove_prefix(static_cast<std::size_t>(put));
    }
    ::shutdown(pair[1], SHUT_WR);
  });
  std::optional<HandOff> read = read_hand_off(pair[0], 60s);
  ::close(pair[0]);
  writer.join();
  ::close(pair[1]);
  return read;
}

// A later start given `given` knocks at `door`; the window takes the hand-off
// and its page collects it. What the window took (none when no knock came or
// it took nothing) and how the later start ended.
std::pair<std::optional<HandOff>, Claimed> handed_over(WindowDoor& door, testing::ShellFixture& f, const fs::path& folder,
                                                       const HandOff& given) {
  std::future<Claimed> later = std::async(std::launch::async, [&] { return later_start(folder, given); });
  const int connection = knocked(door);
  EXPECT_GE(connection, 0) << "no later start knocked";
  std::optional<HandOff> taken = connection >= 0 ? take_hand_off(f.state, connection) : std::nullopt;
  collect_all(f);
  return {std::move(taken), later.get()};
}

void touch(const fs::path& path) { std::ofstream(path, std::ios::binary) << "the bytes of a copy"; }

TEST(HandOff, ALaterStartHandsItsCopiesOrNothingToTheRunningWindowAndEnds) {
  ::lumaro::testing::TempDir dir;
  const fs::path copy = dir / "A copia da Ana.lumaro";
  touch(copy);
  struct Case {
    const char* name;
    fs::path folder;  // the data folder
    HandOff given;    // what the later start was given
    HandOff taken;    // what the window takes of it
  };
  // A data folder whose socket path does not fit an address is still reached.
  const fs::path deep = dir / std::string(100, 'd') / "org.lumaro.dev";
  const std::vector<Case> cases = {
      {"a copy", dir / "data", {{copy}, ""}, {{copy}, ""}},
      {"nothing", dir / "data", {{}, ""}, {{}, ""}},
      {"a copy, started from the desktop's launcher", dir / "data", {{copy}, "lumaro-1_TIME42"}, {{copy}, "lumaro-1_TIME42"}},
      // A copy the window cannot receive is told to the page, as one named at
      // the window's own start is.
      {"a copy and a name that is none", dir / "data", {{dir / "gone.lumaro", copy}, ""}, {{dir / "gone.lumaro", copy}, ""}},
      {"a copy, in a deep data folder", deep, {{copy}, ""}, {{copy}, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(c.folder);
    fs::permissions(c.folder, fs::perms::owner_all);
    testing::ShellFixture f;
    f.state.production = true;  // the corrector, which restores copies
    Claimed first = claim_window(c.folder, HandOff{});
    ASSERT_EQ(first.kind, Claimed::Kind::First);
    ASSERT_NE(first.door, nullptr);
    // Only this user may reach the socket.
    struct stat socket_info {};
    ASSERT_EQ(::lstat((c.folder / "window.socket").c_str(), &socket_info), 0);
    EXPECT_TRUE(S_ISSOCK(socket_info.st_mode));
    EXPECT_EQ(socket_info.st_mode & 0777, 0600u);

    std::future<Claimed> later = std::async(std::launch::async, [&] { return later_start(c.folder, c.given); });
    const int connection = knocked(*first.door);
    ASSERT_GE(connection, 0);
    const std::optional<HandOff> taken = take_hand_off(f.state, connection);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(*taken, c.taken);

    // The copies went the road of a copy opened at start-up: received,
    // announced and queued for the page.
    const std::vector<std::pair<std::string, json::Value>> events = f.shell.events();
    ASSERT_EQ(events.size(), c.taken.copies.size());
    for (const auto& [event, record] : events) {
      EXPECT_EQ(event, "lumaro-copy-opened");
      const Reply queued = f.call("copy_opened");
      ASSERT_TRUE(queued.ok);
      EXPECT_EQ(queued.value, record);
      if (record.contains("error")) {
        EXPECT_EQ(record["name"], "gone.lumaro") << json::write(record);
        EXPECT_TRUE(record["error"].is_object()) << json::write(record);
        EXPECT_FALSE(record.contains("id")) << json::write(record);
        continue;
      }
      EXPECT_EQ(record["name"], "A copia da Ana.lumaro") << json::write(record);
      ASSERT_TRUE(record["id"].is_string()) << json::write(record);
      const fs::path received = copy::folder() / ("lumaro-copia-recebida-" + record["id"].get<std::string>() + ".lumaro");
      EXPECT_TRUE(fs::is_regular_file(received));
      fs::remove(received);
    }
    EXPECT_TRUE(f.call("copy_opened").value.is_null());
    // The later start ends once the page has collected the copies; it opens
    // no door.
    Claimed second = later.get();
    EXPECT_EQ(second.kind, Claimed::Kind::Handed);
    EXPECT_EQ(second.door, nullptr);

    // The window's door goes with it, and the next start opens its own.
    first.door.reset();
    EXPECT_FALSE(fs::exists(fs::symlink_status(c.folder / "window.socket")));
    Claimed next = claim_window(c.folder, HandOff{});
    EXPECT_EQ(next.kind, Claimed::Kind::First);
  }
}

TEST(HandOff, AStartOpensItsOwnWindowWhenNoneAnswers) {
  ::lumaro::testing::TempDir dir;
  const fs::path folder = dir / "data";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all);

  // A window killed before it shut its door left its socket behind: the next
  // start takes the folder and makes the socket anew.
  {
    const int left = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (folder / "window.socket").string();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(left);
    Claimed claimed = claim_window(folder, HandOff{});
    EXPECT_EQ(claimed.kind, Claimed::Kind::First);
    EXPECT_NE(claimed.door, nullptr);
  }

  // A window that is closing has shut its door but still holds the folder
  // (and the store): a later start waits for it, longer than a window that
  // runs has to be found at its door, and opens its own once it has ended;
  // one that does not end in time keeps the folder, and the later start
  // opens no second window on it.
  {
    Claimed closing = claim_window(folder, HandOff{});
    ASSERT_EQ(closing.kind, Claimed::Kind::First);
    closing.door->shut();
    Claimed later = claim_window(folder, HandOff{{dir / "a.lumaro"}, ""}, 200ms, std::chrono::minutes(5), 50ms);
    EXPECT_EQ(later.kind, Claimed::Kind::Unreachable);
    EXPECT_EQ(later.door, nullptr);
    EXPECT_TRUE(lock_held(folder));

    std::future<Claimed> waiting =
        std::async(std::launch::async, [&] { return claim_window(folder, HandOff{}, std::chrono::minutes(2), std::chrono::minutes(5), 50ms); });
    std::this_thread::sleep_for(500ms);
    closing.door.reset();
    const Claimed after = waiting.get();
    EXPECT_EQ(after.kind, Claimed::Kind::First);
    EXPECT_NE(after.door, nullptr);
  }

  // A data folder others may write into: a socket there may not be this
  // program's, and none is made.
  {
    const fs::path open = dir / "open";
    fs::create_directories(open);
    fs::permissions(open, fs::perms::all);
    Claimed claimed = claim_window(open, HandOff{});
    EXPECT_EQ(claimed.kind, Claimed::Kind::Alone);
    // The window keeps the folder's lock for as long as it lives all the same.
    ASSERT_NE(claimed.door, nullptr);
    EXPECT_EQ(claimed.door->listener(), -1);
    EXPECT_TRUE(lock_held(open));
    EXPECT_FALSE(fs::exists(fs::symlink_status(open / "window.socket")));
    claimed.door.reset();
    EXPECT_FALSE(lock_held(open));
  }
}

// A window that holds the folder without a door to knock at (it could not
// make one, or what lies at the socket's path is no longer its socket) keeps
// the folder for as long as it lives: a later start opens no second window
// on it but, after the few seconds a window has to be found, says it could
// not be reached. (Each later start is allowed ten minutes for a window that
// is ending: one that waited for that would not end.)
TEST(HandOff, AWindowWithoutADoorKeepsTheFolderAndALaterStartSaysItCouldNotBeReached) {
  ::lumaro::testing::TempDir dir;
  const fs::path copy = dir / "a.lumaro";
  touch(copy);
  struct Case {
    const char* name;
    // Puts what the case has at the socket's path: before the window starts
    // (`before`) or while it runs.
    bool before;
    void (*put)(const fs::path& folder);
    bool door_made;
  };
  const std::vector<Case> cases = {
      {"a file at the socket's path that cannot be set aside", true,
       [](const fs::path& folder) {
         std::ofstream(folder / "window.socket") << "someone's bytes";
         std::ofstream(folder / "window.socket.set-aside") << "earlier";
         for (int n = 2; n <= 100; ++n) std::ofstream(folder / ("window.socket.set-aside-" + std::to_string(n))) << "earlier";
       },
       false},
      {"the socket replaced by a file", false,
       [](const fs::path& folder) {
         fs::remove(folder / "window.socket");
         std::ofstream(folder / "window.socket") << "someone's bytes";
       },
       true},
      {"the socket removed", false, [](const fs::path& folder) { fs::remove(folder / "window.socket"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = own_folder_in(dir.path(), c.name);
    if (c.before) c.put(folder);
    Claimed window = claim_window(folder, HandOff{});
    ASSERT_NE(window.door, nullptr);
    EXPECT_EQ(window.kind, c.door_made ? Claimed::Kind::First : Claimed::Kind::Alone);
    EXPECT_EQ(window.door->listener() >= 0, c.door_made);
    if (!c.before) c.put(folder);
    EXPECT_TRUE(lock_held(folder));
    std::future<Claimed> later = std::async(std::launch::async, [&] {
      return claim_window(folder, HandOff{{copy}, ""}, std::chrono::minutes(10), std::chrono::minutes(5), 300ms);
    });
    ASSERT_EQ(later.wait_for(std::chrono::minutes(2)), std::future_status::ready);
    const Claimed second = later.get();
    EXPECT_EQ(second.kind, Claimed::Kind::Unreachable);
    EXPECT_EQ(second.door, nullptr);
    // The window keeps the folder, and what someone left at the path is kept.
    EXPECT_TRUE(lock_held(folder));
    if (c.before) {
      std::ifstream kept(folder / "window.socket");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone's bytes");
    }
    window.door.reset();
    EXPECT_FALSE(lock_held(folder));
  }
}

// A frozen window accepts no connection: once earlier starts fill its queue,
// a later one cannot even connect, and still ends after the few seconds
// allowed for hearing. (A start that waited to connect would not end.)
TEST(HandOff, ALaterStartEndsWhenAFrozenWindowLetsNoConnectionIn) {
  ::lumaro::testing::TempDir dir;
  const fs::path folder = own_folder_in(dir.path(), "data");
  Claimed frozen = claim_window(folder, HandOff{});
  ASSERT_EQ(frozen.kind, Claimed::Kind::First);
  std::vector<int> queued;
  for (;;) {
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE(client, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (folder / "window.socket").string();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      EXPECT_EQ(errno, EAGAIN);
      ::close(client);
      break;
    }
    queued.push_back(client);
    ASSERT_LT(queued.size(), 1000U);
  }
  std::future<Claimed> later = std::async(std::launch::async, [&] {
    return claim_window(folder, HandOff{{dir / "a.lumaro"}, ""}, std::chrono::minutes(10), std::chrono::minutes(10), 300ms);
  });
  const bool ended = later.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
  // Let a start stuck in connect go, so that the test itself ends.
  frozen.door.reset();
  for (const int client : queued) ::close(client);
  ASSERT_TRUE(ended);
  EXPECT_EQ(later.get().kind, Claimed::Kind::Unanswered);
}

// A handed copy the window cannot receive (missing, a folder, one in a folder
// it may not enter) is told to the page in the very words of the same copy
// named at the window's own start.
TEST(HandOff, AHandedCopyTheWindowCannotReceiveIsToldAsAtStart) {
  ::lumaro::testing::TempDir dir;
  fs::create_directories(dir / "folder.lumaro");
  fs::create_directories(dir / "shut");
  touch(dir / "shut" / "inside.lumaro");
  fs::permissions(dir / "shut", fs::perms::none);
  std::vector<fs::path> copies = {dir / "missing.lumaro", dir / "folder.lumaro"};
  // One who may enter any folder (root) receives that one: it is no failure.
  if (::geteuid() != 0) copies.push_back(dir / "shut" / "inside.lumaro");
  for (const fs::path& copy : copies) {
    SCOPED_TRACE(copy.string());
    testing::ShellFixture at_start;
    at_start.state.production = true;
    for (const std::string& location : opened_copy_locations({"lumaro", copy.string()}))
      copy_opened_by_system(at_start.state, location);
    const std::vector<std::pair<std::string, json::Value>> told_at_start = at_start.shell.events();
    ASSERT_EQ(told_at_start.size(), 1U);
    EXPECT_TRUE(told_at_start.front().second.contains("error")) << json::write(told_at_start.front().second);

    testing::ShellFixture handed;
    handed.state.production = true;
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    std::future<Sent> sent = std::async(std::launch::async, [&] {
      const Sent result = send_hand_off(pair[1], HandOff{{copy}, ""}, std::chrono::minutes(2));
      ::close(pair[1]);
      return result;
    });
    ASSERT_TRUE(take_hand_off(handed.state, pair[0], 60s).has_value());
    EXPECT_EQ(sent.get(), Sent::Taken);
    EXPECT_EQ(handed.shell.events(), told_at_start);
  }
  fs::permissions(dir / "shut", fs::perms::owner_all);
}

TEST(HandOff, TheWindowReadsOnlyAHandOffAndOnlyCopyFilesInIt) {
  ::lumaro::testing::TempDir dir;
  const fs::path copy = dir / "a.lumaro";
  touch(copy);
  touch(dir / "a.txt");
  touch(dir / "b.LUMARO");
  fs::create_directories(dir / "folder.lumaro");
  ASSERT_EQ(::mkfifo((dir / "pipe.lumaro").c_str(), 0600), 0);
  const std::string header = "lumaro-hand-off 1\n";
  const auto z = [](std::string_view text) { return std::string(text) + '\0'; };
  struct Case {
    const char* name;
    std::string sent;
    std::optional<HandOff> read;
  };
  const std::vector<Case> cases = {
      {"a copy", header + z("") + z(copy.string()), HandOff{{copy}, ""}},
      {"nothing", header + z(""), HandOff{{}, ""}},
      {"a start-up id", header + z("lumaro-7_TIME9") + z(copy.string()), HandOff{{copy}, "lumaro-7_TIME9"}},
      {"a start-up id that is not one", header + z("two words") + z(copy.string()), HandOff{{copy}, ""}},
      // Whether a copy can be read is the receiving's to say (to the page).
      {"files that are not copies, and a relative name",
       header + z("") + z((dir / "a.txt").string()) + z((dir / "b.LUMARO").string()) + z((dir / "folder.lumaro").string()) +
           z((dir / "pipe.lumaro").string()) + z((dir / "missing.lumaro").string()) + z("a.lumaro") + z(copy.string()),
       HandOff{{dir / "folder.lumaro", dir / "pipe.lumaro", dir / "missing.lumaro", copy}, ""}},
      {"no header", z("") + z(copy.string()), std::nullopt},
      {"another version", "lumaro-hand-off 2\n" + z("") + z(copy.string()), std::nullopt},
      {"cut short", header + z("") + copy.string(), std::nullopt},
      {"empty", "", std::nullopt},
      {"too large", header + z("") + z(std::string(70 * 1024, 'x')), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_sent(c.sent), c.read);
  }
}

// Whatever lies at the socket's path, one window keeps the folder: a file
// there is set aside (kept), the door is made, and a later start hands over.
TEST(HandOff, AStrayFileAtTheSocketPathIsSetAsideAndTheFolderKeepsOneWindow) {
  ::lumaro::testing::TempDir dir;
  const fs::path copy = dir / "a.lumaro";
  touch(copy);
  for (const char* stray : {"a file", "a folder", "a link"}) {
    SCOPED_TRACE(stray);
    const fs::path folder = own_folder_in(dir.path(), stray);
    const fs::path at = folder / "window.socket";
    if (std::string_view(stray) == "a file") std::ofstream(at) << "someone's bytes";
    if (std::string_view(stray) == "a folder") fs::create_directory(at);
    if (std::string_view(stray) == "a link") fs::create_symlink(dir / "nowhere", at);
    // One left by an earlier time is kept too.
    std::ofstream(folder / "window.socket.set-aside") << "earlier";
    testing::ShellFixture f;
    Claimed first = claim_window(folder, HandOff{});
    ASSERT_EQ(first.kind, Claimed::Kind::First);
    ASSERT_GE(first.door->listener(), 0);
    struct stat info {};
    ASSERT_EQ(::lstat(at.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder / "window.socket.set-aside-2")));
    if (std::string_view(stray) == "a file") {
      std::ifstream kept(folder / "window.socket.set-aside-2");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone's bytes");
    }
    EXPECT_TRUE(lock_held(folder));

    const auto [taken, second] = handed_over(*first.door, f, folder, HandOff{{copy}, ""});
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->copies, std::vector<fs::path>{copy});
    EXPECT_EQ(second.kind, Claimed::Kind::Handed);
  }
}

// Whatever lies at the lock file's path (a folder, a link, a file this user
// may not open), the data folder keeps one window: the first start holds it,
// and a later start hands its copy to that window and opens none of its own.
TEST(HandOff, ALockFileThatCannotBeOpenedStillKeepsTheFolderToOneWindow) {
  ::lumaro::testing::TempDir dir;
  const fs::path copy = dir / "a.lumaro";
  touch(copy);
  for (const char* found : {"a folder", "a link", "a file without rights"}) {
    SCOPED_TRACE(found);
    const bool unreadable = std::string_view(found) == "a file without rights";
    if (unreadable && ::geteuid() == 0) {
      std::printf("[ SKIPPED  ] %s: run as root, which opens a file whatever its rights\n", found);
      continue;
    }
    const fs::path folder = own_folder_in(dir.path(), found);
    const fs::path at = folder / "window.lock";
    if (std::string_view(found) == "a folder") fs::create_directory(at);
    if (std::string_view(found) == "a link") fs::create_symlink(dir / "elsewhere", at);
    if (unreadable) {
      std::ofstream(at) << "";
      fs::permissions(at, fs::perms::none);
    }
    testing::ShellFixture f;
    Claimed first = claim_window(folder, HandOff{});
    ASSERT_EQ(first.kind, Claimed::Kind::First);
    ASSERT_NE(first.door, nullptr);
    const auto [taken, second] = handed_over(*first.door, f, folder, HandOff{{copy}, ""});
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->copies, std::vector<fs::path>{copy});
    EXPECT_EQ(second.kind, Claimed::Kind::Handed);
    EXPECT_EQ(second.door, nullptr);
    // What lay there is left as it was; once the window ends, the next start
    // holds the folder.
    first.door.reset();
    EXPECT_TRUE(fs::exists(fs::symlink_status(at)));
    Claimed next = claim_window(folder, HandOff{});
    EXPECT_EQ(next.kind, Claimed::Kind::First);
    next.door.reset();
    remove_received(f);
    if (unreadable) fs::permissions(at, fs::perms::owner_all);
  }
}

// The window says it took a later start's copy, and the later start waits
// until the page has it. A window killed before that (the copy only in its
// queue) leaves the copy to the later start, which opens its own window with
// it; a window whose page collected it, or that ended as the learner closed
// it, keeps it.
TEST(HandOff, AWindowKilledBeforeItsPageHadTheCopyLeavesItToTheLaterStart) {
  ::lumaro::testing::TempDir dir;
  const fs::path folder = own_folder_in(dir.path(), "data");
  const fs::path copy = dir / "a.lumaro";
  touch(copy);
  enum class Then { Killed, Ending, Collected, Closed };
  for (const Then then : {Then::Killed, Then::Ending, Then::Collected, Then::Closed}) {
    SCOPED_TRACE(then == Then::Killed   ? "killed"
                 : then == Then::Ending ? "ending, its door still open"
                 : then == Then::Collected ? "collected"
                                           : "closed");
    auto f = std::make_unique<testing::ShellFixture>();
    f->state.production = true;
    Claimed first = claim_window(folder, HandOff{});
    ASSERT_EQ(first.kind, Claimed::Kind::First);
    std::future<Claimed> later = std::async(std::launch::async, [&] { return later_start(folder, HandOff{{copy}, ""}); });
    const int connection = knocked(*first.door);
    ASSERT_GE(connection, 0);
    ASSERT_TRUE(take_hand_off(f->state, connection).has_value());
    ASSERT_EQ(f->shell.events().size(), 1U);
    remove_received(*f);
    switch (then) {
      case Then::Killed: {
        // As a kill ends the process: its lock and door go first, then the
        // connection, and nothing is said.
        first.door.reset();
        auto starts = f->state.waiting_starts.lock();
        ASSERT_TRUE(starts.has_value());
        for (const WaitingStarts::One& one : (*starts)->waiting) ::close(one.connection);
        (*starts)->waiting.clear();
        break;
      }
      case Then::Ending: {
        // A killed process whose files close in another order: the
        // connection goes first, while its door still lets knocks into its
        // queue (nobody takes them) and its lock is held; then the rest.
        {
          auto starts = f->state.waiting_starts.lock();
          ASSERT_TRUE(starts.has_value());
          for (const WaitingStarts::One& one : (*starts)->waiting) ::close(one.connection);
          (*starts)->waiting.clear();
        }
        pollfd knock{first.door->listener(), POLLIN, 0};
        ASSERT_EQ(::poll(&knock, 1, 60'000), 1) << "the later start never knocked again";
        first.door.reset();
        break;
      }
      case Then::Collected:
        collect_all(*f);
        break;
      case Then::Closed:
        f.reset();
        break;
    }
    Claimed second = later.get();
    if (then == Then::Killed || then == Then::Ending) {
      EXPECT_EQ(second.kind, Claimed::Kind::First);
      EXPECT_NE(second.door, nullptr);
    } else {
      EXPECT_EQ(second.kind, Claimed::Kind::Handed);
      EXPECT_EQ(second.door, nullptr);
    }
    second.door.reset();
    first.door.reset();
  }
}

// A start given more than a hand-off holds (64 copies, 64 KiB) hands on the
// first copy, the one the restore screen takes, and knows how many were left.
TEST(HandOff, ALaterStartGivenMoreThanAHandOffHoldsHandsOnTheFirstCopy) {
  ::lumaro::testing::TempDir dir;
  const fs::path folder = own_folder_in(dir.path(), "data");
  std::vector<fs::path> many;
  for (int i = 0; i < 65; ++i) {
    many.push_back(dir / ("copy-" + std::to_string(i) + ".lumaro"));
    touch(many.back());
  }
  std::vector<fs::path> long_names;
  for (int i = 0; i < 20; ++i) long_names.push_back(dir / std::string(200, 'l') / std::string(200, 'm') / (std::to_string(i) + std::string(3600, 'n') + ".lumaro"));
  struct Case {
    const char* name;
    std::vector<fs::path> given;
    std::size_t sent;
  };
  const std::vector<Case> cases = {
      {"64 copies", std::vector<fs::path>(many.begin(), many.begin() + 64), 64},
      {"65 copies", many, 1},
      {"20 long names", long_names, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t left_out = 99;
    const HandOff kept = kept_to_limits(HandOff{c.given, "lumaro-1_TIME1"}, left_out);
    ASSERT_EQ(kept.copies.size(), c.sent);
    EXPECT_EQ(kept.copies.front(), c.given.front());
    EXPECT_EQ(left_out, c.given.size() - c.sent);
  }

  // Through the window's socket: the window takes the first of 65.
  testing::ShellFixture f;
  Claimed first = claim_window(folder, HandOff{});
  ASSERT_EQ(first.kind, Claimed::Kind::First);
  const auto [taken, second] = handed_over(*first.door, f, folder, HandOff{many, ""});
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->copies, std::vector<fs::path>{many.front()});
  EXPECT_EQ(second.kind, Claimed::Kind::Handed);
  EXPECT_EQ(second.left_out, 64U);
  remove_received(f);
}

// Connections that send nothing do not hold the window's workers while a
// later start waits: each is let go at once. (Read with a limit of ten
// minutes: a reader that waited on an idle connection would not end.)
TEST(HandOff, IdleConnectionsAreLetGoWhenALaterStartWaits) {
  ::lumaro::testing::TempDir dir;
  const fs::path folder = own_folder_in(dir.path(), "data");
  const fs::path copy = dir / "a.lumaro";
  touch(copy);
  testing::ShellFixture f;
  Claimed first = claim_window(folder, HandOff{});
  ASSERT_EQ(first.kind, Claimed::Kind::First);
  std::vector<int> idle;
  for (int i = 0; i < 6; ++i) idle.push_back(idle_client(folder));
  for (const int client : idle) ASSERT_GE(client, 0);
  std::future<Claimed> later = std::async(std::launch::async, [&] { return later_start(folder, HandOff{{copy}, ""}); });
  // The window accepts all seven, then serves them one by one, as one worker.
  std::vector<int> accepted;
  while (accepted.size() < idle.size() + 1) {
    const int connection = knocked(*first.door);
    if (connection >= 0) accepted.push_back(connection);
  }
  std::vector<HandOff> taken;
  for (const int connection : accepted) {
    if (std::optional<HandOff> hand_off = take_hand_off(f.state, connection, std::chrono::minutes(10))) taken.push_back(*hand_off);
  }
  ASSERT_EQ(taken.size(), 1U);
  EXPECT_EQ(taken.front().copies, std::vector<fs::path>{copy});
  collect_all(f);
  EXPECT_EQ(later.get().kind, Claimed::Kind::Handed);
  for (const int client : idle) ::close(client);
  remove_received(f);
}

// The window goes away while a later start hands over (its lock goes with its
// process, and then the connection ends): the later start opens its own
// window, with the copies. A window that is there but never reads (frozen)
// is given up after the few seconds allowed for its hearing.
TEST(HandOff, AWindowGoneMidHandOffLeavesTheLaterStartToOpenItsOwn) {
  ::lumaro::testing::TempDir dir;
  const fs::path folder = own_folder_in(dir.path(), "data");
  const fs::path copy = dir / "a.lumaro";
  touch(copy);
  for (const bool read_first : {false, true}) {
    SCOPED_TRACE(read_first ? "after reading the hand-off" : "before reading it");
    Claimed first = claim_window(folder, HandOff{});
    ASSERT_EQ(first.kind, Claimed::Kind::First);
    std::future<Claimed> later = std::async(std::launch::async, [&] { return later_start(folder, HandOff{{copy}, ""}); });
    // Taken as the window's own accept does, but never served.
    pollfd one{first.door->listener(), POLLIN, 0};
    ASSERT_EQ(::poll(&one, 1, 60'000), 1);
    const int connection = ::accept4(first.door->listener(), nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(connection, 0);
    if (read_first) {
      ASSERT_TRUE(read_hand_off(connection, 60s).has_value());
    }
    first.door.reset();
    ::close(connection);
    Claimed second = later.get();
    EXPECT_EQ(second.kind, Claimed::Kind::First);
    ASSERT_NE(second.door, nullptr);
    EXPECT_EQ(second.left_out, 0U);
  }

  Claimed frozen = claim_window(folder, HandOff{});
  ASSERT_EQ(frozen.kind, Claimed::Kind::First);
  const Claimed later = claim_window(folder, HandOff{{copy}, ""}, 20s, std::chrono::minutes(5), 300ms);
  EXPECT_EQ(later.kind, Claimed::Kind::Unanswered);
  EXPECT_EQ(later.door, nullptr);
}

TEST(HandOff, ARelativeCopyIsTheFileInTheFolderTheStartWasMadeIn) {
  EXPECT_EQ(resolved_arguments({"lumaro", "copy.lumaro", "../b/c.lumaro", "/home/ana/d.lumaro", "e.txt", "--flag"}, "/home/ana/work"),
            (std::vector<std::string>{"lumaro", "/home/ana/work/copy.lumaro", "/home/ana/b/c.lumaro", "/home/ana/d.lumaro", "e.txt", "--flag"}));
  EXPECT_EQ(resolved_arguments({"copy.lumaro", "copy.lumaro"}, "/w"), (std::vector<std::string>{"copy.lumaro", "/w/copy.lumaro"}));
  EXPECT_EQ(resolved_arguments({"lumaro", "copy.lumaro"}, ""), (std::vector<std::string>{"lumaro", "copy.lumaro"}));
}

TEST(HandOff, TheCopiesOfALaterStartAreItsAbsoluteLumaroArguments) {
  EXPECT_EQ(handed_copies({"lumaro", "/home/ana/a.lumaro", "b.lumaro", "/home/ana/c.LUMARO", "/home/ana/d.txt",
                           "--flag", "/home/ana/e.lumaro"}),
            (std::vector<fs::path>{"/home/ana/a.lumaro", "/home/ana/e.lumaro"}));
  EXPECT_TRUE(handed_copies({"lumaro"}).empty());
  EXPECT_TRUE(handed_copies({}).empty());
}

}  // namespace
}  // namespace hand_off_test
}  // namespace lumaro::desktop
