#include "desktop/gtk/window.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <system_error>
#include <cstdlib>
#include <deque>
#include <future>
#include <optional>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/base/folders.hpp"
#include "app/copy/place.hpp"
#include "app/runtime/runtime.hpp"
#include "desktop/bridge.hpp"
#include "desktop/close.hpp"
#include "desktop/config.hpp"
#include "desktop/copies.hpp"
#include "desktop/export.hpp"
#include "desktop/files.hpp"
#include "desktop/hand_off.hpp"
#include "desktop/icon.hpp"
#include "desktop/permissions.hpp"
#include "desktop/private_folders.hpp"
#include "desktop/rendering.hpp"
#include "desktop/runtime.hpp"
#include "desktop/shell.hpp"
#include "desktop/start_words.hpp"
#include "desktop/state.hpp"
#include "desktop/updates.hpp"
#include "desktop/gtk/x_display.hpp"

namespace lumaro::desktop::gtk {
namespace {

namespace fs = std::filesystem;

constexpr char kPageObject[] =
#include "desktop/gtk/page_object.inc"
    ;

// A secret of this process, known to the page object alone: the script is put
// into the top frame of the page, so a message that starts with the secret
// was sent by that frame (WebKit tells the handler nothing of the sending
// frame; a frame of another origin can post to the channel but cannot read
// the script's secret).
const std::string& bridge_secret() {
  static const std::string secret = [] {
    std::random_device device;
    std::string text;
    for (int i = 0; i < 8; ++i) {
      char part[9];
      std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(device()));
      text += part;
    }
    return text;
  }();
  return secret;
}

// The page object's script with the secret written in.
std::string page_object_script() {
  std::string script = kPageObject;
  const std::string_view placeholder = "%LUMARO_BRIDGE_SECRET%";
  const auto at = script.find(placeholder);
  if (at != std::string::npos) script.replace(at, placeholder.size(), bridge_secret());
  return script;
}

// Runs `work` on the main thread (the GTK loop), from any thread.
void on_main(std::move_only_function<void()> work) {
  auto* boxed = new std::move_only_function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::move_only_function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::move_only_function<void()>*>(data); });
}

// Set on the main thread once the window and its page are gone. Replies still
// on their way then stay unanswered: the page that would read them no longer
// exists, and its script values must not be touched.
bool page_gone = false;

struct Pending {
  std::string name;
  json::Value payload;
  Respond respond;
};

// The page's messages waiting to be read, in the order they came. One task at
// a time reads them off the main thread and hands each call back to the main
// thread in that order.
struct Inbox {
  struct Message {
    std::string text;
    Respond respond;
  };
  std::mutex lock;
  std::deque<Message> waiting;
  bool reading = false;  // a task is reading the queue
};

class Program final : public Shell {
 public:
  // The state is built on the runtime's reference before the runtime exists,
  // and outlives it: the runtime's end runs the tasks still queued, which use
  // the state.
  Program() : state(*this, tasks) {}

  // Declared before the runtime: its tasks read the queue until the runtime ends.
  Inbox inbox;

  bool emit(std::string_view event, const json::Value& payload) override {
    std::string script;
    try {
      script = "window.__LUMARO_SHELL__&&window.__LUMARO_SHELL__.__emit(" + json::write(json::Value(std::string(event))) +
               "," + json::write(payload) + ")";
    } catch (...) {
      return false;
    }
    on_main([this, script = std::move(script)] {
      if (view != nullptr)
        webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    });
    return true;
  }

  void ask_to_close(std::move_only_function<void(bool heard)> answered) override {
    if (view == nullptr || page_gone) return answered(false);
    // The page object answers how many handlers took the event; a page that
    // has not loaded yet has no page object and answers nothing.
    static constexpr char kScript[] =
        "(window.__LUMARO_SHELL__&&window.__LUMARO_SHELL__.__emit(\"lumaro-close-requested\",null))||0";
    auto* boxed = new std::move_only_function<void(bool)>(std::move(answered));
    webkit_web_view_evaluate_javascript(
        view, kScript, -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::move_only_function<void(bool)>> answered(
              static_cast<std::move_only_function<void(bool)>*>(data));
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
          bool heard = false;
          if (value != nullptr) {
            heard = jsc_value_is_number(value) && jsc_value_to_int32(value) > 0;
            g_object_unref(value);
          }
          if (error != nullptr) g_error_free(error);
          (*answered)(heard);
        },
        boxed);
  }

  void request_exit(int status) override {
    on_main([this, status] {
      exit_status = status;
      exit_request();
    });
  }

  bool open_link(const std::string& url) override {
    GError* error = nullptr;
    const gboolean opened = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
    if (error != nullptr) g_error_free(error);
    return opened;
  }

  std::optional<std::string> choose_copy_place(const std::string& name, const SaveWords& words) override {
    return choose_save_place(name, words, true);
  }

  std::optional<std::string> choose_export_place(const std::string& name, const SaveWords& words) override {
    return choose_save_place(name, words, false);
  }

  // The desktop's save dialog for a ".lumaro" file, in the page's words, run
  // on the main thread while the calling thread waits: the chosen file's URL,
  // or none.
  std::optional<std::string> choose_save_place(const std::string& name, const SaveWords& words, bool may_replace) {
    auto chosen = std::make_shared<std::promise<std::optional<std::string>>>();
    std::future<std::optional<std::string>> answer = chosen->get_future();
    on_main([this, chosen, name, words, may_replace] {
      GtkWidget* dialog = gtk_file_chooser_dialog_new(nullptr, window != nullptr ? GTK_WINDOW(window) : nullptr,
                                                      GTK_FILE_CHOOSER_ACTION_SAVE, words.cancel.c_str(),
                                                      GTK_RESPONSE_CANCEL, words.save.c_str(), GTK_RESPONSE_ACCEPT,
                                                      nullptr);
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, words.kind.c_str());
      gtk_file_filter_add_pattern(filter, "*.lumaro");
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
      if (const std::optional<std::filesystem::path> home = save_dialog_folder())
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), home->c_str());
      gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
      gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), may_replace ? TRUE : FALSE);
      if (window != nullptr) gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
      std::optional<std::string> place;
      if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* uri = gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(dialog))) {
          place = std::string(uri);
          g_free(uri);
        }
      }
      gtk_widget_destroy(dialog);
      chosen->set_value(std::move(place));
    });
    // A loop that ends before the dialog ran drops the promise: no choice.
    try {
      return answer.get();
    } catch (const std::future_error&) {
      return std::nullopt;
    }
  }

  // An exit request of the application; once the window has closed no page is
  // left to take part in the protocol.
  void exit_request() {
    if (exiting) return;
    if (exit_requested(state, !window_closed) == CloseDecision::HoldBack) return;
    quit();
  }

  // Ends the loop. The window is hidden, not destroyed: the web view's script
  // engine may still have work queued for the page, and the process ends right
  // after the loop.
  void quit() {
    exiting = true;
    page_gone = true;
    shut_door();
    if (window != nullptr) gtk_widget_hide(window);
    gtk_main_quit();
  }

  void close_window() {
    window_closed = true;
    page_gone = true;
    shut_door();
    if (window != nullptr) gtk_widget_hide(window);
    exit_request();
  }

  // A window on its way out takes no more hand-offs: a later start waits for
  // this process to end and opens its own.
  void shut_door() {
    if (door_watch != 0) g_source_remove(door_watch);
    door_watch = 0;
    if (door != nullptr) door->shut();
  }

  // A later start handed this window what it was given: the window comes to
  // the front, by the later start's start-up notification when it had one.
  void present(const std::string& startup_id) {
    if (window == nullptr || window_closed || exiting) return;
    if (!startup_id.empty())
      gtk_window_set_startup_id(GTK_WINDOW(window), startup_id.c_str());
    else
      gtk_window_present(GTK_WINDOW(window));
  }

  AppState state;
  service::Runtime tasks;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  // Where later starts hand over what they were given; none when this window
  // runs without a door. Owned by the program's entry, which outlives this.
  WindowDoor* door = nullptr;
  guint door_watch = 0;
  bool exiting = false;
  bool window_closed = false;
  int exit_status = 0;
  // When the page's process last ended, for spacing out reloads of a page
  // that keeps failing.
  std::deque<std::uint64_t> page_endings;
  // Requests of the page that arrived before the store runtime was registered;
  // served in order once it is.
  std::deque<Pending> pending;
};

// ---- the page's files ---------------------------------------------------------

void serve_file(WebKitURISchemeRequest* request, gpointer) {
  const Served served = frontend_files().serve(request_path(webkit_uri_scheme_request_get_uri(request)),
                                               config::kProductionPolicy);
  auto* held = new std::string(std::move(served.bytes));
  GBytes* bytes = g_bytes_new_with_free_func(held->data(), held->size(),
                                             [](gpointer data) { delete static_cast<std::string*>(data); }, held);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, served.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(config::page_origin()).c_str());
  if (served.policy) soup_message_headers_append(headers, "Content-Security-Policy", served.policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// ---- the bridge -----------------------------------------------------------------

// Answers the page's promise on the main thread: the page object resolves or
// rejects by "ok".
Respond responder(WebKitScriptMessageReply* reply, JSCContext* context) {
  webkit_script_message_reply_ref(reply);
  // The context keeps this reference for good: WebKit may still hold the
  // answer's script value after the reply is sent, and a value must never
  // outlive its context.
  g_object_ref(context);
  // Made in place and never copied: a copy's end would give up the reference
  // a second time, and WebKit drops its own once the handler returns, so an
  // answer sent later would reach a freed reply.
  struct Held {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    Held(WebKitScriptMessageReply* r, JSCContext* c) : reply(r), context(c) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
      if (!page_gone) webkit_script_message_reply_unref(reply);
    }
  };
  auto held = std::make_shared<Held>(reply, context);
  return [held](Reply answer) mutable {
    std::string text;
    try {
      json::Value wrapped = json::Value::object();
      wrapped["ok"] = answer.ok;
      wrapped["value"] = std::move(answer.value);
      text = json::write(wrapped);
    } catch (const std::exception& failure) {
      json::Value wrapped = json::Value::object();
      wrapped["ok"] = false;
      wrapped["value"] = std::string(failure.what());
      text = json::write(wrapped);
    }
    on_main([held = std::move(held), text = std::move(text)] {
      if (page_gone) return;
      JSCValue* value = jsc_value_new_string(held->context, text.c_str());
      webkit_script_message_reply_return_value(held->reply, value);
      g_object_unref(value);
    });
  };
}

// With LUMARO_STARTUP_TRACE naming a file, each answer of `startup_status` is
// noted there as "<milliseconds since the Unix epoch> <status>", each answer
// of `list_notebooks` as "<milliseconds> list", the arrival of either call
// from the page as "<milliseconds> asked:<command>", each answer of
// `copy_opened` as "<milliseconds> copy_opened:copy" or "copy_opened:none",
// and the phases of start-up as "<milliseconds> phase:<name>" (start,
// window, page, store): the start-up benchmark and the smoke tests read it.
const char* trace_file() {
  const char* trace = std::getenv("LUMARO_STARTUP_TRACE");
  return trace != nullptr && *trace != '\0' ? trace : nullptr;
}

void note(const char* path, std::uint64_t at, std::string_view word) {
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%llu %.*s\n", static_cast<unsigned long long>(at), static_cast<int>(word.size()), word.data());
    std::fclose(file);
  }
}

// Notes a phase once.
void phase(std::string_view name, std::optional<std::uint64_t> at = std::nullopt) {
  static std::vector<std::string> noted;
  const char* trace = trace_file();
  if (trace == nullptr || std::find(noted.begin(), noted.end(), name) != noted.end()) return;
  noted.emplace_back(name);
  note(trace, at.value_or(now_ms()), "phase:" + std::string(name));
}

Respond traced(Respond respond, bool list) {
  const char* trace = trace_file();
  if (trace == nullptr) return respond;
  return [path = std::string(trace), respond = std::move(respond), list](Reply reply) mutable {
    std::string status = "failed";
    if (list)
      status = reply.ok ? "list" : "list-failed";
    else if (reply.ok && reply.value.is_object() && reply.value.contains("status") && reply.value["status"].is_string())
      status = reply.value["status"].get<std::string>();
    note(path.c_str(), now_ms(), status);
    respond(std::move(reply));
  };
}

// On the main thread: serves one call the inbox has read.
void deliver(Program& program, std::expected<PageCall, std::string> call, Respond respond) {
  if (page_gone) return;  // no page is left to answer, and nothing of its call runs
  if (!call) return respond(refused(std::move(call.error())));
  if (call->name == "startup_status" || call->name == "list_notebooks") {
    if (const char* trace = trace_file()) note(trace, now_ms(), "asked:" + call->name);
    respond = traced(std::move(respond), call->name == "list_notebooks");
  }
  if (call->name == "copy_opened")
    if (const char* trace = trace_file())
      respond = [path = std::string(trace), respond = std::move(respond)](Reply reply) mutable {
        const bool none = reply.ok && reply.value.is_null();
        note(path.c_str(), now_ms(), none ? "copy_opened:none" : "copy_opened:copy");
        respond(std::move(reply));
      };
  if (!program.state.runtime) {
    program.pending.push_back({std::move(call->name), std::move(call->payload), std::move(respond)});
    return;
  }
  handle_command(program.state, call->name, std::move(call->payload), std::move(respond));
}

// On a command thread: reads the waiting messages in order until none is left.
void read_inbox(Program& program) {
  for (;;) {
    Inbox::Message next;
    {
      std::lock_guard held(program.inbox.lock);
      if (program.inbox.waiting.empty()) {
        program.inbox.reading = false;
        return;
      }
      next = std::move(program.inbox.waiting.front());
      program.inbox.waiting.pop_front();
    }
    auto call = read_page_call(next.text);
    next.text = std::string();
    on_main([&program, call = std::move(call), respond = std::move(next.respond)]() mutable {
      deliver(program, std::move(call), std::move(respond));
    });
  }
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* program = static_cast<Program*>(data);
  Respond respond = responder(reply, jsc_value_get_context(message));
  // Only the application's own pages reach the commands.
  const gchar* address = program->view != nullptr ? webkit_web_view_get_uri(program->view) : nullptr;
  if (address == nullptr || !own_page(address)) {
    respond(refused("Only the application's own pages can call its commands."));
    return TRUE;
  }
  // Only the secret and the length are looked at here; a message over the
  // bound is refused before it is copied or read, and the reading happens off
  // the main thread.
  gchar* text = jsc_value_to_string(message);
  const std::string& secret = bridge_secret();
  const std::size_t size = text != nullptr ? std::strlen(text) : 0;
  if (size < secret.size() || std::memcmp(text, secret.data(), secret.size()) != 0) {
    g_free(text);
    respond(refused("Only the application's own pages can call its commands."));
    return TRUE;
  }
  if (size - secret.size() > json::kMaxCommandBytes) {
    g_free(text);
    respond(refused(json::explain(json::Error("", json::Fault::TooLarge))));
    return TRUE;
  }
  Inbox::Message waiting{std::string(text + secret.size(), size - secret.size()), std::move(respond)};
  g_free(text);
  bool start = false;
  {
    std::lock_guard held(program->inbox.lock);
    program->inbox.waiting.push_back(std::move(waiting));
    start = !std::exchange(program->inbox.reading, true);
  }
  if (start) program->tasks.post([program] { read_inbox(*program); });
  return TRUE;
}

// ---- the web view's callbacks ---------------------------------------------------------

gboolean on_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  PermissionKind kind = PermissionKind::Other;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    const bool audio = webkit_user_media_permission_is_for_audio_device(media);
    const bool video = webkit_user_media_permission_is_for_video_device(media);
    if (audio && video)
      kind = PermissionKind::MicrophoneAndCamera;
    else if (audio)
      kind = PermissionKind::Microphone;
    else if (video)
      kind = PermissionKind::Camera;
  }
  const gchar* address = webkit_web_view_get_uri(view);
  const bool allow =
      allow_permission(kind, address != nullptr ? std::optional<std::string_view>(address) : std::nullopt);
  if (allow)
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}

// The page never navigates away from the embedded front end and opens no
// windows: links to the outside go through `open_external_link`.
gboolean on_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (address != nullptr && (own_page(address) || std::string_view(address) == "about:blank")) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean on_mapped(GtkWidget*, GdkEvent*, gpointer) {
  phase("window");
  return FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) phase("page");
}

// The page's process ended: a renderer fault, or the system ended it for its
// memory. The web view would keep its last picture and take no keys, and the
// page's pending calls end with it; the notebooks are untouched, since the
// store lives in this process. The page is loaded again, its address marked
// with what happened so that it says so. Endings that come back at once are
// spaced out, so that a page that cannot stay up does not spin the processor.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* program = static_cast<Program*>(data);
  if (program->exiting || program->window_closed || view != program->view) return;
  const std::string what = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory" : "crashed";
  const std::uint64_t now = now_ms();
  if (const char* trace = trace_file()) note(trace, now, "page-ended:" + what);
  auto& endings = program->page_endings;
  while (!endings.empty() && now - endings.front() > 60'000) endings.pop_front();
  endings.push_back(now);
  const guint delay_ms = endings.size() > 3 ? 5'000 : 0;
  struct Reload {
    Program* program;
    std::string address;
  };
  // The loop runs no source once it has ended, so the program outlives this.
  auto* reload = new Reload{program, std::string(config::start_page()) + "?recovered=" + what};
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, delay_ms,
      [](gpointer data) -> gboolean {
        const auto* reload = static_cast<Reload*>(data);
        Program& program = *reload->program;
        if (program.view != nullptr && !page_gone && !program.exiting)
          webkit_web_view_load_uri(program.view, reload->address.c_str());
        return G_SOURCE_REMOVE;
      },
      reload, [](gpointer data) { delete static_cast<Reload*>(data); });
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* program = static_cast<Program*>(data);
  if (program->exiting || window_close_requested(program->state) == CloseDecision::HoldBack) return TRUE;
  program->close_window();
  return TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* program = static_cast<Program*>(data);
  program->window = nullptr;
  program->view = nullptr;
  page_gone = true;
  program->window_closed = true;
  // The last window has gone: the application's exit request.
  program->exit_request();
}

// A later start knocks at the door. Each connection is served off the main
// thread (the copies it names are received first, which takes as long as the
// files are large); the window then comes to the front.
gboolean on_knock(gint listener, GIOCondition, gpointer data) {
  auto* program = static_cast<Program*>(data);
  (void)listener;
  for (;;) {
    const int connection = program->door != nullptr ? program->door->accept() : -1;
    if (connection < 0) break;  // none left waiting: the door does not block
    program->tasks.blocking([program, connection] {
      std::optional<HandOff> taken = take_hand_off(program->state, connection);
      if (!taken) return;
      if (const char* trace = trace_file()) note(trace, now_ms(), "handed-off");
      on_main([program, startup_id = std::move(taken->startup_id)] { program->present(startup_id); });
    });
  }
  return G_SOURCE_CONTINUE;
}

gboolean on_signal(gpointer data) {
  static_cast<Program*>(data)->exit_request();
  return G_SOURCE_CONTINUE;
}

// ---- start-up ---------------------------------------------------------------------------

#ifdef LUMARO_WINDOW_BENCH
// The window benchmark's build of this window (bench/window_road.sh) alone:
// the script named by LUMARO_WINDOW_BENCH_SCRIPT runs in the page once it has
// loaded, and the page's console reaches the program's output, where the
// benchmark reads what the script measured. lumaro itself is built without
// this and never reads the variable.
void add_bench_script(WebKitUserContentManager* content) {
  const char* path = std::getenv("LUMARO_WINDOW_BENCH_SCRIPT");
  gchar* text = nullptr;
  if (path == nullptr || !g_file_get_contents(path, &text, nullptr, nullptr)) {
    std::fputs("window_road: LUMARO_WINDOW_BENCH_SCRIPT names no readable script\n", stderr);
    return;
  }
  WebKitUserScript* script = webkit_user_script_new(text, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_free(text);
}
#endif

// The window's first size: its usual one, made smaller where the screen's work
// area is smaller (a laptop's screen is often shorter than 832 pixels), so that
// the whole page lies on the screen down to its foot, where its toasts say what
// was done; never below the least size.
std::pair<int, int> first_size(const config::WindowSettings& settings) {
  int width = settings.width;
  int height = settings.height;
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display != nullptr ? gdk_display_get_primary_monitor(display) : nullptr;
  if (monitor == nullptr && display != nullptr && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  if (monitor != nullptr) {
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    if (area.width > 0) width = std::max(settings.min_width, std::min(width, area.width));
    if (area.height > 0) height = std::max(settings.min_height, std::min(height, area.height));
  }
  return {width, height};
}

void create_window(Program& program, const fs::path& data, const fs::path& cache) {
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", (data / "webview").c_str(), "base-cache-directory", (cache / "webview").c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_register_uri_scheme(context, std::string(config::kScheme).c_str(), serve_file, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(config::kScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(config::kScheme).c_str());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script = webkit_user_script_new(page_object_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
#ifdef LUMARO_WINDOW_BENCH
  add_bench_script(content);
#endif
  g_signal_connect(content, "script-message-with-reply-received::lumaro", G_CALLBACK(on_message), &program);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "lumaro", nullptr);

  program.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, nullptr));
  g_object_unref(context);
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(program.view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  if (software_rendering_only(rendering_facts(x_direct_rendering()))) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
#ifdef LUMARO_WINDOW_BENCH
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
#endif
  g_signal_connect(program.view, "permission-request", G_CALLBACK(on_permission), nullptr);
  g_signal_connect(program.view, "decide-policy", G_CALLBACK(on_policy), nullptr);
  g_signal_connect(program.view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(program.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &program);

  const config::WindowSettings& settings_main = config::kMainWindow;
  program.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(program.window), std::string(settings_main.title).c_str());
  const auto [width, height] = first_size(settings_main);
  gtk_window_set_default_size(GTK_WINDOW(program.window), width, height);
  GdkGeometry hints{};
  hints.min_width = settings_main.min_width;
  hints.min_height = settings_main.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(program.window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(program.window), GTK_WIDGET(program.view));
  g_signal_connect(program.window, "delete-event", G_CALLBACK(on_delete), &program);
  g_signal_connect(program.window, "destroy", G_CALLBACK(on_destroy), &program);
  g_signal_connect(program.window, "map-event", G_CALLBACK(on_mapped), nullptr);
  // The default window icon; the pixel buffer is built over the compiled-in
  // bytes, which live as long as the program.
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(window_icon().data(), GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSize,
                                             kWindowIconSize, kWindowIconSize * 4, nullptr, nullptr);
  gtk_window_set_icon(GTK_WINDOW(program.window), icon);
  g_object_unref(icon);
  webkit_web_view_load_uri(program.view, std::string(config::start_page()).c_str());
  gtk_widget_show_all(program.window);
}

// The set-up hook: the copies place, copies named on the command line, the
// interface, and the first opening of the store. The opening runs on a blocking worker so that
// the window keeps painting; the page's requests wait for its outcome and are
// served in order once the runtime is registered.
void set_up(Program& program, const std::vector<std::string>& arguments, const fs::path& data,
            const fs::path& cache) {
  // Copies are made and received in the application's cache folder.
  copy::set_folder(cache);
  for (const std::string& location : opened_copy_locations(arguments)) copy_opened_by_system(program.state, location);
  // What a hand-over killed midway left in a folder the learner chose goes
  // now, off the main thread: the folder may be slow to reach.
  program.tasks.blocking([] { sweep_hand_overs(); });
  // The production bundle updates itself; every other build has no updater.
  // It restarts as the program alone: copies named at start-up were taken.
  program.state.updater = production_updater(
      program.state, {arguments.empty() ? std::string(config::kExecutableName) : arguments.front()}, stderr);
  std::string interface = program.state.production ? "corrector" : "notebook";
  std::optional<fs::path> folder = data;
  program.tasks.blocking([&program, folder, interface = std::move(interface)]() mutable {
    OpenOutcome outcome =
        std::unexpected(model::AppError("storage_unavailable", "Opening the notebook store was interrupted."));
    try {
      outcome = runtime::open(folder, program.state);
    } catch (...) {
    }
    auto shared = std::make_shared<OpenOutcome>(std::move(outcome));
    on_main([&program, folder = std::move(folder), interface = std::move(interface), shared] {
      Runtime runtime(folder, interface);
      runtime.finish_open(std::move(*shared));
      program.state.runtime = std::make_unique<Guarded<Runtime>>(std::move(runtime));
      phase("store");
      while (!program.pending.empty()) {
        Pending next = std::move(program.pending.front());
        program.pending.pop_front();
        handle_command(program.state, next.name, std::move(next.payload), std::move(next.respond));
      }
    });
  });
}

// Builds the compiled-in context on a thread with an 8 MiB stack and waits.
bool build_context() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 8u * 1024u * 1024u);
  struct Outcome {
    bool built = false;
  } outcome;
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        try {
          static_cast<Outcome*>(data)->built = frontend_files().contains("/index.html");
        } catch (...) {
        }
        return nullptr;
      },
      &outcome);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    std::fputs("lumaro: unable to create thread with 8MiB stack\n", stderr);
    std::exit(1);
  }
  pthread_join(thread, nullptr);
  return outcome.built;
}

// Says what became of this start on standard error, in English, and in a
// small message of its own, in the learner's language, where the learner sees
// it (a start from the file manager has no terminal); waits for the message
// to be closed. Without a display the standard error alone says it.
void say_in_message(const std::string& program_name, StartSaying saying, std::size_t count, GtkMessageType type) {
  std::fprintf(stderr, "lumaro: %s\n", start_words(saying, StartLanguage::English, count).said.c_str());
  int argc = 1;
  std::string name = program_name;
  char* argv_storage[] = {name.data(), nullptr};
  char** argv = argv_storage;
  if (!gtk_init_check(&argc, &argv)) return;
  const StartLanguage language = start_language(preferred_languages([](const char* variable) -> std::optional<std::string> {
    const char* value = std::getenv(variable);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }));
  const StartWords words = start_words(saying, language, count);
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", words.said.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", words.hint.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), words.close.c_str(), GTK_RESPONSE_CLOSE);
  gtk_window_set_title(GTK_WINDOW(dialog), words.title.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  (void)gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace

int run(std::vector<std::string> arguments) {
  const std::uint64_t started = now_ms();
  // Everything the program and the web view's processes (which inherit the
  // mask) create is owner-only: the learner's work, the web view's storage,
  // copies and exports.
  ::umask(kPrivateMask);
  const fs::path data = fs::path(g_get_user_data_dir()) / std::string(config::kIdentifier);
  // A copy named relative to the folder the start was made in (from a
  // terminal) is the file there, at this start and at a later one alike.
  std::error_code no_working;
  const fs::path working = fs::current_path(no_working);
  for (std::size_t i = 1; no_working && i < arguments.size(); ++i)
    if (fs::path(arguments[i]).is_relative() && fs::path(arguments[i]).extension() == ".lumaro")
      std::fprintf(stderr, "lumaro: %s was not opened: give its whole path, as the folder it is in cannot be read.\n",
                   arguments[i].c_str());
  arguments = resolved_arguments(std::move(arguments), working);
  // A window already open on the data folder takes what this start was given,
  // and this start ends; one that went away before it took it leaves this
  // start to open its own window with the copies.
  (void)base::private_folder(data);
  const char* startup_id = std::getenv("DESKTOP_STARTUP_ID");
  Claimed claimed = claim_window(data, HandOff{handed_copies(arguments), startup_id != nullptr ? startup_id : ""});
  const std::string own_name = arguments.empty() ? std::string(config::kExecutableName) : arguments.front();
  if (claimed.kind == Claimed::Kind::Handed) {
    if (claimed.left_out > 0) say_in_message(own_name, StartSaying::RestNotOpened, claimed.left_out, GTK_MESSAGE_INFO);
    return 0;
  }
  // Another window keeps the data folder (and its store): this start opens no
  // second one, and says why.
  if (claimed.kind == Claimed::Kind::Unanswered) {
    say_in_message(own_name, StartSaying::WindowDidNotAnswer, 0, GTK_MESSAGE_WARNING);
    return 1;
  }
  if (claimed.kind == Claimed::Kind::Unreachable) {
    say_in_message(own_name, StartSaying::WindowCouldNotBeReached, 0, GTK_MESSAGE_WARNING);
    return 1;
  }
  phase("start", started);
  int argc = 1;
  std::string program_name = own_name;
  char* argv_storage[] = {program_name.data(), nullptr};
  char** argv = argv_storage;
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("lumaro: no display is available, so the window cannot open.\n", stderr);
    return 1;
  }
  if (!build_context()) {
    std::fputs("lumaro: the generated application configuration failed during its creation\n", stderr);
    return 101;
  }

  // Declared before the program, whose tasks may still use it as they end.
  const std::unique_ptr<WindowDoor> door = std::move(claimed.door);
  auto program = std::make_unique<Program>();
  program->state.started_at_ms = started;
  const fs::path cache = fs::path(g_get_user_cache_dir()) / program->state.identifier;
  // Folders an earlier version or another program made readable become
  // owner-only; one that cannot be made is reported by the store's opening.
  make_private(data);
  make_private(cache);
  note_service_address(program->state, stderr);
  create_window(*program, data, cache);
  set_up(*program, arguments, data, cache);
  if (door != nullptr && door->listener() >= 0) {
    program->door = door.get();
    program->door_watch = g_unix_fd_add(door->listener(), G_IO_IN, on_knock, program.get());
  }
  g_unix_signal_add(SIGTERM, on_signal, program.get());
  g_unix_signal_add(SIGINT, on_signal, program.get());
  g_unix_signal_add(SIGHUP, on_signal, program.get());
  gtk_main();

  const int status = program->exit_status;
  // The service is released before the runtime it runs on ends; the runtime's
  // end waits for the tasks still in flight, and the store runtime, which they
  // may still reach, goes with the state after them.
  release_store(program->state);
  program.reset();
  return status;
}

}  // namespace lumaro::desktop::gtk
