// One window per data folder. The running window holds the lock file
// "window.lock" in its data folder for as long as its process runs (also
// when its door could not be made), and listens on the owner-only Unix
// socket "window.socket" there while its window is open; anything else found
// at the socket's path is set aside as "window.socket.set-aside". A later
// start of the application on the same data folder (the learner opens a copy
// file from the file manager, or starts Lumaro again) hands what it was
// given, the copy files named on its command line or nothing, to that window
// and ends: the running window comes to the front and receives the copies as
// the copies opened with it at its own start.
//
// The window says "heard" as soon as it has read a hand-off, "taken" once
// it has received its copies and "shown" once its page has collected them
// (or the window ends): a later start whose window went away between "taken"
// and "shown" (killed before its page had the copies) opens its own window
// with them once the folder is free. A later start that finds no window (none holds
// the lock, or the one that did went away before it took the hand-off) opens
// its own with the copies. One that reaches a window that does not say
// "heard" within five seconds (frozen, say) or that refuses the hand-off, or
// that finds the lock held but no door to knock at (the window could not
// make it, or what lies at its path is not the window's), opens nothing: the
// start says so where the learner sees it and ends with status 1. A
// hand-off holds at most 64 copies in 64 KiB: a start given more hands on the
// first, which is the one the restore screen takes, and says that the rest
// were not opened.
//
// When what lies at "window.lock" cannot be opened as the lock file (a
// folder, a link, a file this user may not open), the data folder itself is
// locked instead: the folder keeps one window all the same.
//
// The lock file says what its holder's door is: "open", "no door", or
// "ending" once the window has shut it and its process is on its way out (a
// later start waits for that one to end).
//
// Only this user speaks to the socket: it lies in the owner-only data folder
// and has mode 0600, and each side checks the other's credentials. What the
// window is handed is checked as a copy named at start-up is: absolute paths
// with the extension ".lumaro"; anything else in it is left out. A copy that
// cannot be received (missing, unreadable, not a regular file) is told to the
// page as at start-up.
#pragma once

#include <chrono>
#include <cstddef>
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

// The arguments with each relative path with the extension ".lumaro" after the
// program's own made absolute against `working`, the folder the start was made
// in (left as they are when `working` is not absolute).
std::vector<std::string> resolved_arguments(std::vector<std::string> arguments, const std::filesystem::path& working);

// What of `hand_off` a running window takes: all of it when it holds at most
// 64 copies in 64 KiB, else its first copy alone; `left_out` is told how many
// were left out.
HandOff kept_to_limits(HandOff hand_off, std::size_t& left_out);

// The door of this process's window: while it is open, later starts hand to it.
class WindowDoor {
 public:
  WindowDoor(int lock, int listener, std::filesystem::path socket);
  WindowDoor(const WindowDoor&) = delete;
  WindowDoor& operator=(const WindowDoor&) = delete;
  // Shuts the door and lets go of the lock.
  ~WindowDoor();

  // The listening socket (non-blocking: accept answers EAGAIN when no start
  // is knocking), or -1 once shut or when it could not be made.
  int listener() const { return listener_; }
  // A later start knocking, accepted, or -1 when none waits. Each connection
  // accepted so is served by take_hand_off.
  int accept();
  // Takes no more hand-offs: the socket goes, and the lock file says the
  // window is ending. The lock is kept until the door ends, so that a later
  // start waits for this process (which still holds the store) to end and
  // then opens its own window.
  void shut();

 private:
  int lock_;
  int listener_;
  std::filesystem::path socket_;
  bool ending_ = false;
};

struct Claimed {
  enum class Kind {
    First,       // no window runs on the folder: `door` is this window's
    Handed,      // the running window took the hand-off: this start ends
    Unanswered,   // a window runs but did not answer in time
    Unreachable,  // a window holds the folder but has no door to knock at, or did not end in time
    Alone,        // a window of its own without a door: its socket could not be made (it keeps the
                  // lock all the same), or the data folder could not be opened to be locked
  };
  Kind kind = Kind::Alone;
  // First and Alone: this window's door, which holds the folder's lock for as
  // long as it lives (Alone: without a socket); none when the lock could not
  // be taken.
  std::unique_ptr<WindowDoor> door;
  // Handed: how many copies the window was not given (kept_to_limits).
  std::size_t left_out = 0;
};

// At start: when a window runs on `folder`, hands it `hand_off` (kept to the
// limits), waits up to `heard_within` for it to read it and then up to
// `answer_within` for it to take it (it receives the copies first, so that a
// file the file manager removes once this start ends is already taken); when
// none does, or the window goes away before it took it, opens this window's
// door. A window that is ending holds the folder until its process ends: a
// start waits up to `folder_within` for it. A window that holds the folder
// without a door to knock at is given `heard_within` to make one.
Claimed claim_window(const std::filesystem::path& folder, const HandOff& hand_off,
                     std::chrono::milliseconds folder_within = std::chrono::seconds(20),
                     std::chrono::milliseconds answer_within = std::chrono::minutes(5),
                     std::chrono::milliseconds heard_within = std::chrono::seconds(5));

// Reads a later start's hand-off from `connection`, a connection the door
// accepted, waiting at most `within` for all of it: none when the peer is
// another user or what it sent is not a hand-off. A peer that has sent
// nothing is let go at once when other accepted connections wait for a
// worker. Copies that are not absolute paths named ".lumaro" are left out,
// as is a start-up notification id that is not one.
std::optional<HandOff> read_hand_off(int connection, std::chrono::milliseconds within = std::chrono::seconds(10));

// How a hand-off went: taken, the window gone before it took it (the
// connection ended), or no answer in time.
enum class Sent { Taken, Gone, Unanswered };

// Sends `hand_off` over `connection` (to a running window's door), ends this
// side of it, waits up to `heard_within` for the window to say it read it and
// then up to `answer_within` for it to say it took it.
Sent send_hand_off(int connection, const HandOff& hand_off,
                   std::chrono::milliseconds heard_within = std::chrono::seconds(5),
                   std::chrono::milliseconds answer_within = std::chrono::minutes(5));

// Serves one connection WindowDoor::accept gave: reads its hand-off (waiting
// at most `within`), tells the later start it was heard, receives each copy
// as a copy opened with the application (queued and announced to the page,
// or the failure told to it), tells the later start it was taken and closes
// the connection. The hand-off taken, or none. Blocking: runs off the main
// thread.
std::optional<HandOff> take_hand_off(AppState& state, int connection,
                                     std::chrono::milliseconds within = std::chrono::seconds(10));

// Tells each later start whose copies the page has now collected (from
// `copy_opened`) that they were shown, and lets it go.
void tell_collected(AppState& state);

}  // namespace lumaro::desktop
