// What the shell's logic needs of the window layer. The GTK layer implements it
// for the real program; tests use a fake.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"

namespace lumaro::desktop {

// The words of a save dialog in the page's language: the name of its one
// filter (the kind of file, extension "lumaro") and of its two buttons, as
// the desktop's labels are written ("_" before the access key).
struct SaveWords {
  std::string kind;
  std::string save = "_Save";
  std::string cancel = "_Cancel";
  friend bool operator==(const SaveWords&, const SaveWords&) = default;
};

// The save dialog's words the page gave under "dialog" ({"kind", "save",
// "cancel"}, each a short line of text), each in place of its default when it
// is one; the page's button words carry no access key.
SaveWords save_words(const json::Value& args, SaveWords defaults);

class Shell {
 public:
  virtual ~Shell() = default;
  // Emits an event to every page; false when it could not be sent. Any thread.
  virtual bool emit(std::string_view event, const json::Value& payload) = 0;
  // Emits "lumaro-close-requested" to the page and then tells `answered`, on
  // the main thread, whether a handler of the page received it (false while
  // no page, or no part of it, listens yet). Main thread.
  virtual void ask_to_close(std::move_only_function<void(bool heard)> answered) = 0;
  // Asks the application to exit with `status`; the exit request then goes
  // through the close protocol. Main thread.
  virtual void request_exit(int status) = 0;
  // Opens a URL with the desktop's default handler for its scheme; false when
  // the desktop refused. Main thread.
  virtual bool open_link(const std::string& url) = 0;
  // Shows the desktop's save dialog for a copy file (extension "lumaro", the
  // filter and buttons named by `words`) proposing `name`, and waits for the
  // learner: the chosen file's location (a URL), or none when the dialog was
  // closed without a choice. Any thread but the main one, which it waits for.
  virtual std::optional<std::string> choose_copy_place(const std::string& name, const SaveWords& words) {
    (void)name;
    (void)words;
    return std::nullopt;
  }
  // The same for a notebook's export, asked only when no download folder can
  // be had. The dialog does not offer to replace a file: an export never
  // writes over one.
  virtual std::optional<std::string> choose_export_place(const std::string& name, const SaveWords& words) {
    (void)name;
    (void)words;
    return std::nullopt;
  }
};

}  // namespace lumaro::desktop
