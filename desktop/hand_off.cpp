#include "desktop/hand_off.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "desktop/copies.hpp"
#include "desktop/state.hpp"

namespace lumaro::desktop {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::string_view kLockName = "window.lock";
constexpr std::string_view kSocketName = "window.socket";
constexpr std::string_view kHeader = "lumaro-hand-off 1\n";
constexpr std::string_view kHeard = "heard\n";
constexpr std::string_view kTaken = "taken\n";
constexpr std::string_view kShown = "shown\n";
// What the lock file says of its holder's door.
constexpr std::string_view kDoorOpen = "open\n";
constexpr std::string_view kNoDoor = "no door\n";
constexpr std::string_view kEnding = "ending\n";
// A hand-off names a few files; anything larger is not one.
constexpr std::size_t kLargest = 64 * 1024;
constexpr std::size_t kMostCopies = 64;
constexpr std::size_t kLongestStartupId = 256;
// How often a reader waiting for a connection's first byte looks whether
// other connections wait for a worker.
constexpr std::chrono::milliseconds kLookAgain(20);

// Connections the door accepted that no worker reads yet.
std::atomic<int> unread_knocks{0};

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The folder is this user's and no one else may change what is in it: a
// socket found there was put there by this user.
bool own_folder(const fs::path& folder) {
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool peer_is_this_user(int connection) {
  struct ucred peer {};
  socklen_t size = sizeof peer;
  return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == ::geteuid();
}

// Runs `use` with the socket's address in `folder`. A data folder deep enough
// that its path does not fit an address is reached through this process's
// descriptor of it instead.
template <typename Use>
int with_address(const fs::path& folder, Use&& use) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string direct = (folder / kSocketName).string();
  Fd held;
  std::string path = direct;
  if (path.size() >= sizeof address.sun_path) {
    held = Fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (held.get() < 0) return -1;
    path = "/proc/self/fd/" + std::to_string(held.get()) + "/" + std::string(kSocketName);
    if (path.size() >= sizeof address.sun_path) return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return use(reinterpret_cast<const sockaddr*>(&address),
             static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1));
}

// Waits until `fd` is ready for `events` or `deadline` passes.
bool ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd one{fd, events, 0};
    const int got = ::poll(&one, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
    if (got > 0) return true;
    if (got < 0 && errno != EINTR) return false;
  }
}

bool send_all(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    if (!ready(fd, POLLOUT, deadline)) return false;
    const ssize_t put = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Everything the peer sends until it ends its side, at most `most` bytes;
// none when it sends more, fails or is not done by `deadline`. With
// `yield_when_others_wait`, a peer that has sent nothing yet is let go as
// soon as another accepted connection waits for a worker.
std::optional<std::string> receive_all(int fd, std::size_t most, Clock::time_point deadline,
                                       bool yield_when_others_wait = false) {
  std::string text;
  char buffer[4096];
  for (;;) {
    if (yield_when_others_wait && text.empty()) {
      // A start sends its hand-off as soon as it is connected: one whose
      // first byte is not there by the next look is not sending one.
      if (unread_knocks.load() > 0) {
        if (!ready(fd, POLLIN, std::min(deadline, Clock::now() + kLookAgain))) return std::nullopt;
      } else if (!ready(fd, POLLIN, std::min(deadline, Clock::now() + kLookAgain))) {
        if (Clock::now() >= deadline) return std::nullopt;
        continue;
      }
    } else if (!ready(fd, POLLIN, deadline)) {
      return std::nullopt;
    }
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    if (text.size() + static_cast<std::size_t>(got) > most) return std::nullopt;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// The window's answer to a hand-off: `word`, the end of the connection
// before it (the window went away), or nothing by `deadline`.
enum class Answer { Said, Gone, Silent };
Answer answer(int fd, std::string_view word, Clock::time_point deadline) {
  std::string text;
  char buffer[16];
  while (text.size() < word.size()) {
    if (!ready(fd, POLLIN, deadline)) return Answer::Silent;
    const ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, word.size() - text.size()), MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (got <= 0) return Answer::Gone;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text == word ? Answer::Said : Answer::Gone;
}

// A copy named as at start-up: an absolute path with the extension ".lumaro".
// Whether it can be read is the receiving's to find out, which tells the page.
bool copy_file_path(const fs::path& path) {
  return path.is_absolute() && path.extension() == ".lumaro" && path.string().size() < PATH_MAX;
}

bool startup_id_text(std::string_view id) {
  if (id.size() > kLongestStartupId) return false;
  for (const unsigned char c : id)
    if (c <= 0x20 || c >= 0x7F) return false;
  return true;
}

std::string message_of(const HandOff& hand_off) {
  std::string message(kHeader);
  message += hand_off.startup_id;
  message += '\0';
  for (const fs::path& copy : hand_off.copies) {
    message += copy.string();
    message += '\0';
  }
  return message;
}

// Writes what the door is into the lock file its holder holds.
void say_door(int lock, std::string_view state) {
  if (lock < 0) return;
  if (::ftruncate(lock, 0) != 0) return;
  (void)::pwrite(lock, state.data(), state.size(), 0);
}

// Whether the lock file says its holder is ending.
bool holder_ending(int lock) {
  char text[16];
  const ssize_t got = ::pread(lock, text, sizeof text, 0);
  return got > 0 && std::string_view(text, static_cast<std::size_t>(got)) == kEnding;
}

// Lost: the window took the hand-off but went away before its page had
// the copies.
enum class Knock { Taken, NoOne, Gone, Unanswered, Lost };

// Whether a window listens at the door in `folder` and answers there by
// `deadline`: a connection made and let go at once, which a running window
// reads as no hand-off and closes. A window that is ending can still have its
// listener open after it closed the connection it took a hand-off on; the
// connection it never takes is reset when the listener goes, which is no
// answer.
bool door_answers(const fs::path& folder, Clock::time_point deadline) {
  const fs::path socket_path = folder / kSocketName;
  struct stat info {};
  if (!own_folder(folder) || ::lstat(socket_path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) ||
      info.st_uid != ::geteuid())
    return false;
  Fd connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (connection.get() < 0) return false;
  const int connected = with_address(
      folder, [&](const sockaddr* address, socklen_t size) { return ::connect(connection.get(), address, size); });
  // A full queue of knocks is a window that runs all the same.
  if (connected != 0) return errno == EAGAIN;
  if (!peer_is_this_user(connection.get()) || ::shutdown(connection.get(), SHUT_WR) != 0) return false;
  for (;;) {
    if (!ready(connection.get(), POLLIN, deadline)) return false;
    char byte = 0;
    const ssize_t got = ::recv(connection.get(), &byte, 1, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // Let go (or answered) by the window, or reset with its listener.
    return got >= 0;
  }
}

// Hands `hand_off` to the window listening in `folder`.
Knock knock(const fs::path& folder, const HandOff& hand_off, std::chrono::milliseconds heard_within,
            std::chrono::milliseconds answer_within) {
  const fs::path socket_path = folder / kSocketName;
  struct stat info {};
  if (!own_folder(folder) || ::lstat(socket_path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) ||
      info.st_uid != ::geteuid())
    return Knock::NoOne;
  Fd connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (connection.get() < 0) return Knock::NoOne;
  // A window that does not accept (frozen) while earlier starts still wait in
  // its queue lets no connection in: that is no answer either.
  const Clock::time_point connect_by = Clock::now() + heard_within;
  for (;;) {
    const int connected = with_address(
        folder, [&](const sockaddr* address, socklen_t size) { return ::connect(connection.get(), address, size); });
    if (connected == 0) break;
    if (errno != EAGAIN && errno != EINTR) return Knock::NoOne;
    if (Clock::now() >= connect_by) return Knock::Unanswered;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  if (!peer_is_this_user(connection.get())) return Knock::NoOne;
  // The window is there: from now on it takes the hand-off, goes away or
  // does not answer.
  switch (send_hand_off(connection.get(), hand_off, heard_within, answer_within)) {
    case Sent::Taken:
      // The copies wait in the window's queue until its page collects them
      // (signing in may come first): a window still there by then keeps
      // them; one that went away first (killed) leaves them to this start.
      return answer(connection.get(), kShown, Clock::now() + answer_within) == Answer::Gone ? Knock::Lost
                                                                                           : Knock::Taken;
    case Sent::Gone:
      return Knock::Gone;
    case Sent::Unanswered:
      break;
  }
  return Knock::Unanswered;
}

// Moves what is not a socket at the socket's path (a file someone left there)
// aside under a name of its own, kept, so that the door can be made: whether
// the path is free.
bool set_aside(const fs::path& folder, const fs::path& socket_path) {
  for (int n = 1; n <= 100; ++n) {
    const fs::path aside =
        folder / (std::string(kSocketName) + ".set-aside" + (n == 1 ? std::string() : "-" + std::to_string(n)));
    if (::renameat2(AT_FDCWD, socket_path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// Opens the door of the window that holds `lock` on `folder`. The door holds
// the lock even when its socket cannot be made there (its listener is then
// -1): the lock, not the socket, keeps the folder to one window.
std::unique_ptr<WindowDoor> open_door(Fd lock, const fs::path& folder) {
  auto door_without_socket = [&] { return std::make_unique<WindowDoor>(lock.release(), -1, fs::path()); };
  if (!own_folder(folder)) return door_without_socket();
  const fs::path socket_path = folder / kSocketName;
  // The lock's holder alone makes the socket: one found there is what a window
  // that ended without shutting its door (killed, say) left; anything else
  // there is set aside.
  struct stat info {};
  if (::lstat(socket_path.c_str(), &info) == 0) {
    if (S_ISSOCK(info.st_mode) ? ::unlink(socket_path.c_str()) != 0 : !set_aside(folder, socket_path))
      return door_without_socket();
  }
  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (listener.get() < 0) return door_without_socket();
  const int bound = with_address(
      folder, [&](const sockaddr* address, socklen_t size) { return ::bind(listener.get(), address, size); });
  if (bound != 0) return door_without_socket();
  if (::chmod(socket_path.c_str(), 0600) != 0 || ::listen(listener.get(), 16) != 0) {
    (void)::unlink(socket_path.c_str());
    return door_without_socket();
  }
  return std::make_unique<WindowDoor>(lock.release(), listener.release(), socket_path);
}

}  // namespace

std::vector<fs::path> handed_copies(const std::vector<std::string>& arguments) {
  std::vector<fs::path> copies;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const fs::path path(arguments[i]);
    if (path.is_absolute() && path.extension() == ".lumaro") copies.push_back(path);
  }
  return copies;
}

std::vector<std::string> resolved_arguments(std::vector<std::string> arguments, const fs::path& working) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const fs::path path(arguments[i]);
    if (!path.empty() && path.is_relative() && path.extension() == ".lumaro" && working.is_absolute())
      arguments[i] = (working / path).lexically_normal().string();
  }
  return arguments;
}

HandOff kept_to_limits(HandOff hand_off, std::size_t& left_out) {
  left_out = 0;
  if (hand_off.copies.size() <= kMostCopies && message_of(hand_off).size() <= kLargest) return hand_off;
  // The restore screen takes one copy at a time: the first is enough.
  left_out = hand_off.copies.size() - 1;
  hand_off.copies.resize(1);
  if (message_of(hand_off).size() > kLargest) hand_off.startup_id.clear();
  return hand_off;
}

WindowDoor::WindowDoor(int lock, int listener, fs::path socket)
    : lock_(lock), listener_(listener), socket_(std::move(socket)) {
  say_door(lock_, listener_ >= 0 ? kDoorOpen : kNoDoor);
}

WindowDoor::~WindowDoor() {
  shut();
  if (lock_ >= 0) ::close(lock_);
}

void WindowDoor::shut() {
  if (ending_) return;
  ending_ = true;
  if (listener_ >= 0) {
    (void)::unlink(socket_.c_str());
    ::close(listener_);
    listener_ = -1;
  }
  say_door(lock_, kEnding);
}

int WindowDoor::accept() {
  if (listener_ < 0) return -1;
  const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (connection >= 0) unread_knocks.fetch_add(1);
  return connection;
}

Claimed claim_window(const fs::path& folder, const HandOff& given, std::chrono::milliseconds folder_within,
                     std::chrono::milliseconds answer_within, std::chrono::milliseconds heard_within) {
  Claimed claimed;
  Fd lock(::open((folder / kLockName).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  // What lies at the lock file's path is not one that opens (a folder, a
  // link, a file this user may not open): every start locks the data folder
  // itself instead, so that a lock that cannot be opened never reads as a
  // folder no window holds.
  if (lock.get() < 0) lock = Fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (lock.get() < 0) return claimed;
  const HandOff hand_off = kept_to_limits(given, claimed.left_out);
  Clock::time_point deadline = Clock::now() + folder_within;
  // A holder that is not ending has this long to be found at its door.
  Clock::time_point reach_by = Clock::now() + heard_within;
  bool gone = false;
  // This start opens the window: it opens every copy it was given.
  const auto open_window = [&] {
    claimed.left_out = 0;
    claimed.door = open_door(std::move(lock), folder);
    claimed.kind = claimed.door->listener() >= 0 ? Claimed::Kind::First : Claimed::Kind::Alone;
  };
  for (;;) {
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
      open_window();
      return claimed;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return claimed;
    switch (knock(folder, hand_off, heard_within, answer_within)) {
      case Knock::Taken:
        claimed.kind = Claimed::Kind::Handed;
        return claimed;
      case Knock::Unanswered:
        claimed.kind = Claimed::Kind::Unanswered;
        return claimed;
      case Knock::Lost: {
        // The window had the copies but went away before its page collected
        // them: once its lock goes with its process, this start opens them
        // in a window of its own. A window that still answers at its door
        // (one that does not say when its page has them) keeps them.
        const Clock::time_point lost_by = Clock::now() + folder_within;
        for (;;) {
          if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            open_window();
            return claimed;
          }
          if (door_answers(folder, lost_by)) {
            claimed.kind = Claimed::Kind::Handed;
            return claimed;
          }
          if (Clock::now() >= lost_by) {
            claimed.kind = Claimed::Kind::Unreachable;
            return claimed;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
      }
      case Knock::Gone:
        // The window went away before it took the hand-off (killed, say):
        // its lock goes with its process, and this start opens the copies
        // itself. A window that lets the hand-off go twice refuses it.
        if (gone) {
          claimed.kind = Claimed::Kind::Unanswered;
          return claimed;
        }
        gone = true;
        deadline = Clock::now() + folder_within;
        reach_by = Clock::now() + heard_within;
        break;
      case Knock::NoOne:
        // The holder is starting (its door opens right after it takes the
        // lock) or ending (its door is shut until its process ends). One that
        // is neither, by now, runs without a door to knock at (it could not
        // make one, or what lies at its path is not the window's): it keeps
        // the folder, and this start opens no second window on it.
        if (Clock::now() >= reach_by && !holder_ending(lock.get())) {
          claimed.kind = Claimed::Kind::Unreachable;
          return claimed;
        }
        break;
    }
    // Asked again soon; a window that does not end in time is not reached.
    if (Clock::now() >= deadline) {
      claimed.kind = Claimed::Kind::Unreachable;
      return claimed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

Sent send_hand_off(int connection, const HandOff& hand_off, std::chrono::milliseconds heard_within,
                   std::chrono::milliseconds answer_within) {
  const Clock::time_point heard_by = Clock::now() + heard_within;
  if (!send_all(connection, message_of(hand_off), heard_by))
    return Clock::now() >= heard_by ? Sent::Unanswered : Sent::Gone;
  if (::shutdown(connection, SHUT_WR) != 0) return Sent::Gone;
  const auto said = [](Answer answered) {
    return answered == Answer::Said ? Sent::Taken : answered == Answer::Gone ? Sent::Gone : Sent::Unanswered;
  };
  // A window that runs reads a hand-off at once; receiving the copies then
  // takes as long as they are large.
  if (const Sent heard = said(answer(connection, kHeard, heard_by)); heard != Sent::Taken) return heard;
  return said(answer(connection, kTaken, Clock::now() + answer_within));
}

std::optional<HandOff> read_hand_off(int connection, std::chrono::milliseconds within) {
  if (!peer_is_this_user(connection)) return std::nullopt;
  const std::optional<std::string> message = receive_all(connection, kLargest, Clock::now() + within, true);
  if (!message || !message->starts_with(kHeader) || !message->ends_with('\0')) return std::nullopt;
  std::string_view rest = std::string_view(*message).substr(kHeader.size());
  std::vector<std::string_view> parts;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    parts.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  if (parts.empty() || parts.size() > 1 + kMostCopies) return std::nullopt;
  HandOff hand_off;
  if (startup_id_text(parts.front())) hand_off.startup_id = std::string(parts.front());
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const fs::path path{std::string(parts[i])};
    if (copy_file_path(path)) hand_off.copies.push_back(path);
  }
  return hand_off;
}

std::optional<HandOff> take_hand_off(AppState& state, int connection, std::chrono::milliseconds within) {
  Fd held(connection);
  // No longer waiting for a worker (a connection made otherwise than by the
  // door's accept was never counted).
  for (int unread = unread_knocks.load(); unread > 0 && !unread_knocks.compare_exchange_weak(unread, unread - 1);) {
  }
  std::optional<HandOff> hand_off = read_hand_off(connection, within);
  if (!hand_off) return std::nullopt;
  // Heard: the later start now waits for the copies to be received, however
  // long that takes, and knows this window runs.
  (void)send_all(connection, kHeard, Clock::now() + std::chrono::seconds(10));
  // The same road as a copy named at start-up, which tells the page of a copy
  // it cannot receive.
  for (const fs::path& copy : hand_off->copies)
    for (const std::string& location : opened_copy_locations({"", copy.string()}))
      copy_opened_by_system(state, location);
  (void)send_all(connection, kTaken, Clock::now() + std::chrono::seconds(10));
  // The later start waits on until the page has collected the copies: every
  // record queued by now.
  WaitingStarts::One waiting{.through = 0, .connection = held.release()};
  if (auto queue = state.opened_copies.lock()) waiting.through = state.collected_copies.load() + (*queue)->size();
  if (auto starts = state.waiting_starts.lock()) (*starts)->waiting.push_back(waiting);
  else ::close(waiting.connection);
  tell_collected(state);
  return hand_off;
}

void tell_collected(AppState& state) {
  const std::uint64_t collected = state.collected_copies.load();
  auto starts = state.waiting_starts.lock();
  if (!starts) return;
  std::vector<WaitingStarts::One>& waiting = (*starts)->waiting;
  std::erase_if(waiting, [collected](const WaitingStarts::One& one) {
    if (one.through > collected) return false;
    (void)::send(one.connection, kShown.data(), kShown.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(one.connection);
    return true;
  });
}

WaitingStarts::~WaitingStarts() {
  // The window ends with them uncollected (the learner closed it): they
  // were the window's all the same, and no later start opens them again.
  for (const One& one : waiting) {
    (void)::send(one.connection, kShown.data(), kShown.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(one.connection);
  }
}

}  // namespace lumaro::desktop
