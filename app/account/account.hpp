// The account client: the settings of the online service and the kept state of
// the open account.
//
// Built once at start-up from the environment and the data folder, owned by the
// application service. Without a service address the client is local for good:
// its open folder is the data folder itself, where the notebook store lives,
// and nobody signs in. With one, the open folder is the private folder of the
// account the device's register names as current, or none while signed out.
//
// The kept state (account.json in the open folder) holds the bearer session of
// the signed-in account. It is written only through accounts::write_private
// (0600) and is never logged or shown; copies handed out by `kept()` are for the
// request layer alone.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/error.hpp"
#include "app/providers/client.hpp"
#include "app/providers/settings.hpp"
#include "app/runtime/guarded.hpp"
#include "app/runtime/watch.hpp"

namespace lumaro::json {
struct Record;
}

namespace lumaro::accounts {
struct KnownAccount;
}

namespace lumaro::account {

// The service address used when "LUMARO_SERVICE_URL" is unset. Empty in this
// build: no online service unless the environment names one.
std::string_view default_service_address();

struct Config {
  std::string base;  // no white space at either end, no trailing "/", never empty
  // Where the learner writes to the team without the application: the support
  // e-mail address and the service's contact page, both settings of the
  // service shown on the contact screen; nothing when not set or not one.
  std::optional<std::string> support = std::nullopt;
  std::optional<std::string> contact_page = std::nullopt;

  // "LUMARO_SERVICE_URL" (or the build's default), trimmed and without trailing
  // "/"; nothing when that leaves it empty. An address the session could leak
  // over (anything but https, or plain http to this machine) gives nothing too.
  // With it, "LUMARO_SUPPORT_ADDRESS" and "LUMARO_CONTACT_PAGE" (or the build's
  // defaults), each kept only when it is a plain e-mail address, respectively
  // an ordinary http or https address.
  static std::optional<Config> from_environment(const providers::Environment& environment = providers::process_environment());
};

// A plain e-mail address (one "@", letters, digits and ".-_+"), trimmed; nothing
// otherwise.
std::optional<std::string> support_address(std::string_view text);
// An http or https address with a host and no user part, trimmed; nothing
// otherwise.
std::optional<std::string> contact_page_address(std::string_view text);

// Whether a base address may carry the bearer session: https, or http to the
// loopback host (local fakes and development servers).
bool safe_base(std::string_view base);

// When "LUMARO_SERVICE_URL" names an address the session could leak over (and
// which `Config::from_environment` therefore leaves unused), the sentence that
// tells the learner so; nothing otherwise. The address itself is not repeated:
// it may carry a name and password.
std::optional<std::string> refused_service_address(
    const providers::Environment& environment = providers::process_environment());

struct Kept {
  std::optional<std::string> session;
  std::optional<std::string> contact;
  std::optional<std::string> locale;

  bool operator==(const Kept&) const = default;
  static const json::Record& json_record();
};

// The kept state in an account.json file, or nothing when it cannot be read as one.
std::optional<Kept> read_kept(const std::filesystem::path& file);

// Whole seconds since the Unix epoch, or nothing before it.
std::optional<std::int64_t> now(std::chrono::system_clock::time_point at = std::chrono::system_clock::now());

// The address of the command's "to" when it is one: one "@", neither first nor last.
std::optional<std::string> email_of(const json::Value& args);

// A short word of a command's arguments: the text under `key`, trimmed, of 1
// to 64 ASCII letters, digits, "_", "/", "+" and "-"; nothing otherwise.
std::optional<std::string> said(const json::Value& args, std::string_view key);

// What one request to the online service brought back: its status and its
// body read as JSON (null when empty or no JSON). No reply: nothing was sent,
// or no answer came (connection, TLS, time-out).
struct Reply {
  long status = 0;
  json::Value body;
};
using Outcome = std::optional<Reply>;

// The application version every request to the online service names in its
// "lumaro-version" header.
inline constexpr std::string_view kServiceVersion = "0.1.7";

// A service reading refused with this status and answer (null when the answer
// was no JSON), as the error the learner sees: its code and sentence by status,
// and for most statuses the time the refusal lifts ("resets", else "until").
model::AppError reading_refusal(long status, const json::Value& answer);

// The code of a word the service refused a carried store with: "space",
// "carry" and "carry_whole" (also under their older words), any other word
// itself, and "carry_error" without one.
std::string carry_word(std::string_view word);

// The "session" of a live tutoring command when it is 32 hexadecimal digits
// (either case, kept as given).
std::optional<std::string> live_session(const json::Value& args);
// Whether a media type may travel as a header value: visible ASCII and tabs.
bool media_type_text(std::string_view text);

// The request of the online notebook's event stream, on a client of its own
// that sets no time-out.
struct EventsRequest {
  providers::Request request;
  std::shared_ptr<providers::HttpClient> client;
};

// How long the live listening streams wait (see listen.cpp): a service that
// stops answering pings is given up after `peer`, a stream the page stops
// polling after `page`, and at most `streams` stay open at once.
struct ListenLimits {
  std::chrono::milliseconds peer{30'000};
  std::chrono::milliseconds page{300'000};
  std::size_t streams = 16;
};

struct Listeners;

class Account {
 public:
  // Never fails: a register or account file that cannot be used leaves the
  // client signed out.
  static std::unique_ptr<Account> with_config(const std::filesystem::path& data_folder, std::optional<Config> config);

  Account(const Account&) = delete;
  Account& operator=(const Account&) = delete;

  const std::optional<Config>& config() const { return config_; }
  const std::filesystem::path& data_folder() const { return data_folder_; }

  Kept kept();
  void set_kept(Kept kept);
  // Applies a change to the kept state and rewrites account.json in the open
  // folder (in memory only while none is open); the change reaches memory
  // only once the file holds it.
  app::Status keep(const std::function<void(Kept&)>& change);
  // Takes the "locale" text of a service answer; failures are dropped.
  void keep_locale(const json::Value& answer);

  std::optional<std::filesystem::path> folder();
  void set_folder(std::optional<std::filesystem::path> folder);

  // The open account's id: the open folder's name when it lies in "accounts".
  std::optional<std::string> current();
  // Commands go to the online notebook: the switch is on, an address is set, a
  // session is kept, a folder is open and its pages were carried up
  // (window::carried).
  bool remote();
  // The same, but the pages have not been carried up (window::carried says
  // no): the next command carries them.
  bool carrying_due();
  // Signed in to the online service: an address is set, a session is kept and
  // a folder is open.
  bool signed_in();

  // Settings are present and a session is kept: the service may be asked to read.
  bool session_held();

  // Whether the service ended the session with this answer: 401 whose "error"
  // is "session" or "device_let_go", or 403 whose "error" is "closed".
  static bool ended(long status, const json::Value& answer);

  // Drops a session the service ended: account.json keeps the contact and the
  // locale; with the service set up, the register no longer names a current
  // account and the client is signed out (no open folder, empty kept state).
  // A failure leaves the session kept, in memory and in account.json.
  app::Status forget_session();

  // ---- sign-in, known accounts and the account's folder (sign_in.cpp, known.cpp) ----

  // The contact kept for a known account (its normal form when it has one),
  // or nothing.
  std::optional<std::string> contact_of(std::string_view id);
  // The address a sign-in code goes to: "to" trimmed when it is text, else
  // the contact of the known "account" when it is an address, else empty.
  std::string to_of(const json::Value& args);
  // After an e-mail change: the open account's register entry shows the new
  // contact masked; the register's failed write otherwise (the register then
  // as it was).
  app::Status note(std::string_view contact);

  // The service accepted a sign-in: the session, contact and language are
  // kept, and unless the account is already open the device settles into its
  // folder (settle_in).
  app::Status complete_sign_in(std::string contact, std::string session, std::optional<std::string> locale,
                               std::string id);
  // Makes the account's private folder, moves the device's store into it,
  // writes `next` into its account.json, names it current in the register and
  // opens it with `next` as the kept state. A failure puts back what the
  // steps before it changed and leaves the client as it was.
  app::Status settle_in(std::string_view id, const Kept& next);

  // {"accounts": [...], "ok": true}: the accounts known on this device, the
  // current one first, then the most recently used.
  json::Value list();
  // Removes another account from this device: its folder, with everything in
  // it, and its register entries; answers the list, or a refusal ("open" for
  // the account in use or without a service, "account" for an id that names
  // no folder). A folder holding a store that was never carried up to the
  // service is deleted only when `confirmed`, else {"refused": "unsaved"}.
  app::Result<json::Value> forget_folder(std::string_view id, bool confirmed);
  // What the page knows of the account: {"account", "locale", "service",
  // "shown", "signedIn"}.
  json::Value status();

  // Records in the open account folder's "readings.json" that these service
  // readings were made for the notebook. Nothing to do without settings, an
  // open folder, requests or a notebook id.
  app::Status link_readings(const std::vector<std::int64_t>& requests, std::string_view notebook_id);

  // Remembers how many marked pages the open account has, in its register
  // entry (the first one with its id). Without an open account or an entry for
  // it nothing is written; a failed write is let go, the register keeping its
  // earlier count.
  void note_pages(std::uint64_t count);

  // A reading by the online service, sent on the calling thread (an outside
  // worker): a page photograph (JPEG bytes) or one handwritten row (the JSON
  // body the caller built from its strokes). Answers the service's JSON answer
  // of a successful reading, unchecked; a cancel under way ends it at once.
  app::Result<json::Value> read_page(std::string jpeg, const service::WatchReceiver& cancel);
  app::Result<json::Value> read_row(const json::Value& body, const service::WatchReceiver& cancel);

  // ---- the online service's requests (requests.cpp) ----

  // One request to the service's base address followed by `path`, with the
  // version header and, when `session` is on and one is kept, the bearer
  // session; `body`, when given, goes as JSON. Runs on the calling thread (an
  // outside worker).
  Outcome call_for(std::chrono::seconds timeout, std::string_view method, std::string_view path,
                   const std::optional<json::Value>& body, bool session);
  // A GET of the service's base address followed by `path`, with the version
  // header and the kept session, whose answer goes to `receiver` as it arrives,
  // under the cancel signal and the time-out for the whole exchange. Runs on
  // the calling thread (an outside worker). Nothing without a service address,
  // an HTTP client or a kept session: no request is sent then.
  std::optional<providers::Ended> fetch(std::string_view path, providers::Receiver& receiver,
                                        const service::WatchReceiver& cancel, std::chrono::seconds timeout);
  // The same with the usual 15 seconds.
  Outcome call(std::string_view method, std::string_view path, const std::optional<json::Value>& body, bool session);
  // A request with the session whose outcome is the command's answer: 2xx is
  // {"ok": true} with the answer's fields; anything else is `not_done`, after
  // a session the service ended was dropped (whose failure is the only error).
  app::Result<json::Value> asked(std::string_view method, std::string_view path, std::chrono::seconds timeout,
                                 const std::optional<json::Value>& body);
  // The refusal answer of an outcome that is not a success.
  static json::Value not_done(const Outcome& outcome);

  // ---- the account commands (commands.cpp) ----

  // The "account_" commands of the page, by exact name; any other name fails
  // with "unknown_command". Every outcome of the service is an answer; an
  // error comes only from a failed change on this device. Runs on the calling
  // thread (an outside worker) and waits for at most one request.
  app::Result<json::Value> command(std::string_view name, const json::Value& args);

  // The account's own commands (sign_in.cpp).
  app::Result<json::Value> view();
  app::Result<json::Value> set_locale(const json::Value& args);
  json::Value send_code(const json::Value& args);
  app::Result<json::Value> sign_in(const json::Value& args);
  app::Result<json::Value> sign_out();
  app::Result<json::Value> delete_account();
  json::Value let_go(const json::Value& args);
  app::Result<json::Value> email(const json::Value& args);
  app::Result<json::Value> email_confirm(const json::Value& args);
  // The commands on this device's account folder (known.cpp).
  json::Value local();
  app::Result<json::Value> local_set(const json::Value& args);
  app::Status link_readings_of(const json::Value& args);

  // "account_scene_ask" and "account_scene_say", chosen by `name`.
  app::Result<json::Value> scene(std::string_view name, const json::Value& args);
  app::Result<json::Value> help_message(const json::Value& args);
  // {"ok": true} when the visit was counted, else {"ok": false}; never fails.
  json::Value help_count(const json::Value& args);
  // The lesson's answer; a numbered answer is linked to the notebook "lugar" names.
  app::Result<json::Value> lesson_ask(const json::Value& args);
  // The words the service heard in a recorded utterance.
  json::Value dictated(const json::Value& args);

  // ---- the online notebook (notebook.cpp) ----

  // One notebook command sent to the online notebook: its answer's "value",
  // or the service's refusal as an error ("offline" when no answer came).
  app::Result<json::Value> forward(std::string_view name, const json::Value& args);
  // The request of the notebook event stream; nothing without settings or a
  // kept session.
  std::optional<EventsRequest> events_request();
  // One piece of a carried store, and the end of its upload (whose answer's
  // "value" is the service's verdict).
  app::Status upload_piece(std::string_view upload, std::uint64_t offset, std::string_view bytes);
  app::Result<json::Value> upload_end(std::string_view upload, std::string_view sha256, std::uint64_t size);

  // ---- live tutoring (live.cpp, listen.cpp) and voice clips (voice_clips.cpp) ----

  // The session and desk commands of live tutoring.
  app::Result<json::Value> live(std::string_view name, const json::Value& args);
  // "account_live_heard" and "account_live_voice": sound both ways.
  json::Value live_sound(std::string_view name, const json::Value& args);
  // The listening streams: "account_live_listen_open", "_send" and "_close".
  app::Result<json::Value> listen(std::string_view name, const json::Value& args);
  void set_listen_limits(ListenLimits limits);
  // One voice clip, from this device's kept copy, the media folder or the service.
  app::Result<json::Value> voice_clip(std::string_view file, const std::optional<std::string>& hash);

  bool notebooks_online() const { return notebooks_online_.load(); }
  // Written once, by the service's construction from the settings file.
  void set_notebooks_online(bool on) { notebooks_online_.store(on); }

 private:
  Account(std::filesystem::path data_folder, std::optional<Config> config)
      : config_(std::move(config)), data_folder_(std::move(data_folder)) {}
  // What came back of one exchange: the head, the body as it came, and
  // whether the body ended cleanly. Nothing when no answer came.
  struct Exchanged {
    providers::Head head;
    std::string body;
    bool finished = false;
  };
  // One request to the base address followed by `path`, with the version
  // header, the kept session when `session`, and `headers` after them.
  std::optional<Exchanged> exchange(std::chrono::seconds timeout, std::string_view method, std::string_view path,
                                    std::vector<std::string> headers, std::string body, bool session);

  // The exchange under `call_for` and the dictation: `body` sent as it is
  // with its media type.
  Outcome send(std::chrono::seconds timeout, std::string_view method, std::string_view path,
               std::optional<std::pair<std::string, std::string>> body, bool session);

  app::Result<json::Value> reading(std::string_view path, std::string_view media_type, std::string body,
                                   const service::WatchReceiver& cancel);

  // Changes the open account's entry of "known.json" under the register's
  // lock; nothing when no account is open or the register does not list it.
  // The write's failure otherwise, the register keeping its earlier content.
  app::Status change_entry(const std::function<void(accounts::KnownAccount&)>& change);

  std::optional<Config> config_;
  std::filesystem::path data_folder_;
  Guarded<std::optional<std::filesystem::path>> folder_;
  Guarded<Kept> kept_;
  std::shared_ptr<providers::HttpClient> client_;
  std::atomic<bool> notebooks_online_{false};
  std::shared_ptr<Listeners> listening_;
};

}  // namespace lumaro::account
