// A later start of the application while its window runs on the same data
// folder: it hands the copy files it was given (or nothing) to the running
// window over the window's owner-only socket and ends, and the window receives
// them as copies opened with the application. What reaches the socket is
// checked before anything is opened.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/copy/place.hpp"
#include "core/json/json.hpp"
#include "desktop/hand_off.hpp"
#include "tests/desktop/shell_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::desktop {
namespace hand_off_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits, generously, until a later start knocks at the door; the connection.
int knocked(const WindowDoor& door) {
  pollfd one{door.listener(), POLLIN, 0};
  if (::poll(&one, 1, 60'000) != 1) return -1;
  return ::accept4(door.listener(), nullptr, nullptr, SOCK_CLOEXEC);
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
      {"a copy and a name that is none", dir / "data", {{dir / "gone.lumaro", copy}, ""}, {{copy}, ""}},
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

    std::future<Claimed> later = std::async(std::launch::async, [&] { return claim_window(c.folder, c.given); });
    const int connection = knocked(*first.door);
    ASSERT_GE(connection, 0);
    const std::optional<HandOff> taken = take_hand_off(f.state, connection);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(*taken, c.taken);
    // The later start ends once the window has taken it; it opens no door.
    Claimed second = later.get();
    EXPECT_EQ(second.kind, Claimed::Kind::Handed);
    EXPECT_EQ(second.door, nullptr);

    // The copies went the road of a copy opened at start-up: received,
    // announced and queued for the page.
    const std::vector<std::pair<std::string, json::Value>> events = f.shell.events();
    ASSERT_EQ(events.size(), c.taken.copies.size());
    for (const auto& [event, record] : events) {
      EXPECT_EQ(event, "lumaro-copy-opened");
      const Reply queued = f.call("copy_opened");
      ASSERT_TRUE(queued.ok);
      EXPECT_EQ(queued.value, record);
      EXPECT_EQ(record["name"], "A copia da Ana.lumaro") << json::write(record);
      ASSERT_TRUE(record["id"].is_string()) << json::write(record);
      const fs::path received = copy::folder() / ("lumaro-copia-recebida-" + record["id"].get<std::string>() + ".lumaro");
      EXPECT_TRUE(fs::is_regular_file(received));
      fs::remove(received);
    }
    EXPECT_TRUE(f.call("copy_opened").value.is_null());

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
  // (and the store): a later start waits for it, and when it does not end
  // in time opens a window of its own, as before, without a door.
  {
    Claimed closing = claim_window(folder, HandOff{});
    ASSERT_EQ(closing.kind, Claimed::Kind::First);
    closing.door->shut();
    Claimed later = claim_window(folder, HandOff{{dir / "a.lumaro"}, ""}, 200ms);
    EXPECT_EQ(later.kind, Claimed::Kind::Alone);
    EXPECT_EQ(later.door, nullptr);
  }

  // A data folder others may write into: a socket there may not be this
  // program's, and none is made.
  {
    const fs::path open = dir / "open";
    fs::create_directories(open);
    fs::permissions(open, fs::perms::all);
    Claimed claimed = claim_window(open, HandOff{});
    EXPECT_EQ(claimed.kind, Claimed::Kind::Alone);
    EXPECT_EQ(claimed.door, nullptr);
    EXPECT_FALSE(fs::exists(fs::symlink_status(open / "window.socket")));
  }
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
      {"files that are not copies, and a relative name",
       header + z("") + z((dir / "a.txt").string()) + z((dir / "b.LUMARO").string()) + z((dir / "folder.lumaro").string()) +
           z((dir / "pipe.lumaro").string()) + z((dir / "missing.lumaro").string()) + z("a.lumaro") + z(copy.string()),
       HandOff{{copy}, ""}},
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
