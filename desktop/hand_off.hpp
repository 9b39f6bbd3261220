// One window per data folder. The running window holds the lock file
// "window.lock" in its data folder for as long as its process runs, and
// listens on the owner-only Unix socket "window.socket" there while its window
// is open. A later start of the application on the same data folder (the
// learner opens a copy file from the file manager, or starts Lumaro again)
// hands what it was given, the copy files named on its command line or
// nothing, to that window and ends: the running window comes to the front
// and receives the copies as the copies opened with it at its own start. A
// start that finds no window answering opens its own, as it always did.
//
// Only this user speaks to the socket: it lies in the owner-only data folder
// and has mode 0600, and each side checks the other's credentials. What the
// window is handed is checked as a copy named at start-up is: absolute paths
// of existing regular files with the extension ".lumaro"; anything else in it
// is left out.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::desktop {

struct AppState;

// What a later start hands to the running window.
struct HandOff {
  // The copy files to open, absolute paths, in command-line order.
  std::vector<std::filesystem::path> copies;
  // The desktop's start-up notification of the later start (its
  // DESKTOP_STARTUP_ID), by which the window comes to the front; empty when
  // it had none.
  std::string startup_id;
  friend bool operator==(const HandOff&, const HandOff&) = default;
};

// The copy files among the command-line arguments after the program's own
// path: absolute paths with the extension ".lumaro", in order.
std::vector<std::filesystem::path> handed_copies(const std::vector<std::string>& arguments);

// The door of this process's window: while it is open, later starts hand to it.
class WindowDoor {
 public:
  WindowDoor(int lock, int listener, std::filesystem::path socket);
  WindowDoor(const WindowDoor&) = delete;
  WindowDoor& operator=(const WindowDoor&) = delete;
  // Shuts the door and lets go of the lock.
  ~WindowDoor();

  // The listening socket (non-blocking: accept answers EAGAIN when no start
  // is knocking), or -1 once shut.
  int listener() const { return listener_; }
  // Takes no more hand-offs: the socket goes. The lock is kept until the door
  // ends, so that a later start waits for this process (which still holds
  // the store) to end and then opens its own window.
  void shut();

 private:
  int lock_;
  int listener_;
  std::filesystem::path socket_;
};

struct Claimed {
  enum class Kind {
    First,       // no window runs on the folder: `door` is this window's
    Handed,      // the running window took the hand-off: this start ends
    Unanswered,  // a window runs but did not answer in time
    Alone,       // no door could be made or reached: a window of its own, without one
  };
  Kind kind = Kind::Alone;
  std::unique_ptr<WindowDoor> door;
};

// At start: when a window runs on `folder`, hands it `hand_off` and waits up
// to `answer_within` for it to take it (it receives the copies first, so that
// a file the file manager removes once this start ends is already taken);
// when none does, opens this window's door. A window that is ending holds the
// folder until its process ends: a start waits up to `folder_within` for it.
Claimed claim_window(const std::filesystem::path& folder, const HandOff& hand_off,
                     std::chrono::milliseconds folder_within = std::chrono::seconds(20),
                     std::chrono::milliseconds answer_within = std::chrono::minutes(5));

// Reads a later start's hand-off from `connection`, a connection the door
// accepted, waiting at most `within` for all of it: none when the peer is
// another user or what it sent is not a hand-off. Copies that are not absolute
// paths of existing regular files named ".lumaro" are left out, as is a
// start-up notification id that is not one.
std::optional<HandOff> read_hand_off(int connection, std::chrono::milliseconds within = std::chrono::seconds(10));

// Sends `hand_off` over `connection` (to a running window's door), ends this
// side of it and waits up to `answer_within` for the window to say it took
// it: whether it did.
bool send_hand_off(int connection, const HandOff& hand_off,
                   std::chrono::milliseconds answer_within = std::chrono::minutes(5));

// Serves one connection the door accepted: reads its hand-off, receives each
// copy as a copy opened with the application (queued and announced to the
// page), tells the later start it was taken and closes the connection. The
// hand-off taken, or none. Blocking: runs off the main thread.
std::optional<HandOff> take_hand_off(AppState& state, int connection);

}  // namespace lumaro::desktop
