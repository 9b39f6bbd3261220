/*
 * Turns environment settings into a checked service address, holds the open account's session in
 * memory and in account.json, and sends reading requests that carry it. Config::from_environment
 * feeds Account::with_config, which picks the open folder and loads the kept state from it. A
 * reading copies the session out of that state, posts to the service, and turns a refusal into the
 * learner's error; an answer that ends the session leads on to forget_session. The kept state and
 * the open folder each have their own lock, and where code here needs both, kept_ is taken before
 * folder_. Changes go to disk first and to memory after, so a failed write leaves the client as it
 * was.
 */
#include "app/account/account.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>

#include "app/account/accounts.hpp"
#include "app/account/voice_clips.hpp"
#include "app/providers/client.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"

#ifndef LUMARO_DEFAULT_SERVICE_URL
// The guard lets a build define its own value beforehand; it has to be a string literal, because
// it is returned as a string_view with no storage of its own.
#define LUMARO_DEFAULT_SERVICE_URL ""
#endif
#ifndef LUMARO_DEFAULT_SUPPORT_ADDRESS
#define LUMARO_DEFAULT_SUPPORT_ADDRESS ""
#endif
#ifndef LUMARO_DEFAULT_CONTACT_PAGE
#define LUMARO_DEFAULT_CONTACT_PAGE ""
#endif

namespace lumaro::account {
namespace {

namespace fs = std::filesystem;

model::AppError unavailable(std::string message = "The account is unavailable.") {
  return model::AppError("account_unavailable", std::move(message));
}

bool holds_session(const Kept& kept) { return kept.session.has_value(); }

// Bounds a whole reading: the deadline is fixed once before the exchange starts, not renewed as
// data arrives.
constexpr std::chrono::seconds kReadingTimeout{60};

model::AppError reading_signed_out() {
  return model::AppError("reading_signed_out", "This device is not signed in to Lumaro's service.");
}

bool word_is(const json::Value& answer, std::string_view key, std::string_view word) {
  const std::string* value = json::text_member(answer, key);
  return value != nullptr && *value == word;
}

}  // namespace

// The status picks the code, and "why" refines it for 503 and 429. For example, 429 with "why" set
// to "ceiling" and "resets" 1700 gives "reading_paused_today" with until 1700, while 429 without
// "why" gives "provider_error".
model::AppError reading_refusal(long status, const json::Value& answer) {
  std::optional<std::int64_t> until = json::int64_member(answer, "resets");
  if (!until) until = json::int64_member(answer, "until");
  // Both words mean the same to the learner, a stop until tomorrow; they matter for 503 and 429
  // alone.
  const bool today = word_is(answer, "why", "ceiling") || word_is(answer, "why", "address");
  model::AppError refusal;
  switch (status) {
    case 401:
    case 403: refusal = model::AppError("reading_signed_out", "Sign in to Lumaro's account again."); break;
    case 426:
      refusal = model::AppError("reading_outdated", "This version no longer reads through the service.");
      break;
    case 422:
    // Returns directly instead of breaking, so the assignment of until after the switch does not
    // touch these two statuses.
    case 502: {
      const std::string* reader = json::text_member(answer, "reader");
      // The reader's own code goes through as it came, and nothing lifts it.
      return model::AppError(reader != nullptr ? *reader : std::string("provider_error"),
                             "The reader could not read this, or did not answer.");
    }
    case 503:
      refusal = today ? model::AppError("reading_paused_today", "Reading has stopped until tomorrow.")
                      : model::AppError("reading_paused", "Reading has stopped for now.");
      break;
    case 429:
      refusal = today ? model::AppError("reading_paused_today", "Reading has stopped until tomorrow.")
                      : model::AppError("provider_error", "Lumaro's service could not read this.");
      break;
    default: refusal = model::AppError("provider_error", "Lumaro's service could not read this."); break;
  }
  refusal.until = until;
  return refusal;
}

std::string_view default_service_address() { return LUMARO_DEFAULT_SERVICE_URL; }

bool safe_base(std::string_view base) {
  if (base.starts_with("https://")) return base.size() > 8;
  if (!base.starts_with("http://")) return false;
  std::string_view host = base.substr(7);
  // With no delimiter found, substr takes the whole rest, so a bare host works too.
  host = host.substr(0, host.find_first_of("/?#"));
  // A user part ("name@") would put the real host after it: an address to
  // this computer never needs one.
  if (host.find('@') != std::string_view::npos) return false;
  // Handled before the cut at the first colon, which would reduce "[::1]" to "[". The character
  // after the bracket must start a port, so "[::1]:80" passes and "[::1]x" does not.
  if (host.starts_with("[::1]")) return host.size() == 5 || host[5] == ':';
  const std::string_view name = host.substr(0, host.find(':'));
  // The whole name is compared, not a prefix, so a longer host name that merely begins with
  // "localhost" is refused.
  return name == "127.0.0.1" || name == "localhost";
}

std::optional<Config> Config::from_environment(const providers::Environment& environment) {
  std::string base;
  // A value from the environment replaces the build's default even when it is blank; a blank one
  // then ends in no configuration, not in the default.
  if (auto set = environment("LUMARO_SERVICE_URL"))
    base = std::move(*set);
  else
    base = std::string(default_service_address());
  base = providers::config::nonempty(base).value_or("");
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (base.empty() || !safe_base(base)) return std::nullopt;
  const auto setting = [&](const char* name, const char* fallback) {
    std::optional<std::string> set = environment(name);
    return set ? std::move(*set) : std::string(fallback);
  };
  // An unusable support address or contact page empties its own field and does not cost the
  // learner the service.
  return Config{.base = std::move(base),
                .support = support_address(setting("LUMARO_SUPPORT_ADDRESS", LUMARO_DEFAULT_SUPPORT_ADDRESS)),
                .contact_page = contact_page_address(setting("LUMARO_CONTACT_PAGE", LUMARO_DEFAULT_CONTACT_PAGE))};
}

std::optional<std::string> support_address(std::string_view text) {
  const std::optional<std::string> trimmed = providers::config::nonempty(std::string(text));
  if (!trimmed || trimmed->size() > 254) return std::nullopt;
  const std::size_t at = trimmed->find('@');
  // Refuses a missing "@", one at either end, and a second one: "a@b" passes, "@b", "a@" and
  // "a@b@c" do not. No dot is required after the "@".
  if (at == std::string::npos || at == 0 || at + 1 == trimmed->size() || trimmed->find('@', at + 1) != std::string::npos)
    return std::nullopt;
  for (const char c : *trimmed) {
    // "@" is in the list because the loop also meets the one already counted above.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view("@.-_+").find(c) != std::string_view::npos;
    if (!plain) return std::nullopt;
  }
  return trimmed;
}

std::optional<std::string> contact_page_address(std::string_view text) {
  const std::optional<std::string> trimmed = providers::config::nonempty(std::string(text));
  if (!trimmed) return std::nullopt;
  std::string_view rest = *trimmed;
  if (rest.starts_with("https://"))
    rest.remove_prefix(8);
  else if (rest.starts_with("http://"))
    rest.remove_prefix(7);
  else
    return std::nullopt;
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.empty() || host.find('@') != std::string_view::npos) return std::nullopt;
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
  // refused as control characters. The loop covers the whole text, so a space in the path is
  // refused as well.
  for (const char c : *trimmed)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
  return trimmed;
}

std::optional<std::string> refused_service_address(const providers::Environment& environment) {
  auto set = environment("LUMARO_SERVICE_URL");
  if (!set) return std::nullopt;
  // The same trimming as in Config::from_environment, so both judge the same text; change them
  // together, or the warning and the actual use of the address can disagree.
  std::string base = providers::config::nonempty(*set).value_or("");
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (base.empty() || safe_base(base)) return std::nullopt;
  return std::string(
      "The online service address set in LUMARO_SERVICE_URL is not used because it is not secure: "
      "only https:// addresses (or http:// to this computer) are accepted. Your notebooks stay on this computer.");
}

const json::Record& Kept::json_record() {
  using json::Presence;
  // Both statics are set up once, on the first call, and last until the program ends, so the
  // returned reference stays valid.
  static const json::Field fields[] = {
      json::field<&Kept::session>("session", Presence::NullWhenAbsent),
      json::field<&Kept::contact>("contact", Presence::NullWhenAbsent),
      json::field<&Kept::locale>("locale", Presence::NullWhenAbsent),
  };
  static const json::Record record{"Kept", fields, json::Unknown::Skip, false};
  return record;
}

// A file that cannot be read and one that does not parse give the same empty result; with_config
// sets the file aside in either case.
std::optional<Kept> read_kept(const fs::path& file) {
  const std::optional<std::string> text = accounts::read_own(file);
  if (!text) return std::nullopt;
  auto kept = json::from_text<Kept>(*text);
  if (!kept) return std::nullopt;
  return std::move(*kept);
}

std::optional<std::int64_t> now(std::chrono::system_clock::time_point at) {
  const auto since = std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
  if (since < 0) return std::nullopt;
  return since;
}

// Checks the shape around "@" alone and, unlike support_address, limits neither the characters nor
// the length.
std::optional<std::string> email_of(const json::Value& args) {
  if (!args.is_object()) return std::nullopt;
  const auto it = args.find("to");
  if (it == args.end() || !it->is_string()) return std::nullopt;
  std::string to = providers::config::nonempty(it->get_ref<const std::string&>()).value_or("");
  const auto at = to.find('@');
  if (at == std::string::npos || at == 0 || at + 1 == to.size() || to.find('@', at + 1) != std::string::npos)
    return std::nullopt;
  return to;
}

// Each early return hands back a usable client. Without settings the data folder is opened and no
// kept state is loaded; with settings, any step that fails before the account file is read leaves
// no folder open.
std::unique_ptr<Account> Account::with_config(const fs::path& data_folder, std::optional<Config> config) {
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<Account> account(new Account(data_folder, std::move(config)));
  account->client_ = providers::HttpClient::make();
  // What writes of account files (into the data folder, the register's
  // folder and the account folders) left when their program was killed; each
  // store's own folder is swept again as it opens.
  accounts::sweep_folders(data_folder);
  voice_clips::sweep(data_folder);
  if (!account->config_) {
    account->set_folder(data_folder);
    return account;
  }
  const accounts::Known known = accounts::read_known(data_folder);
  if (!known.current) return account;
  const auto folder = accounts::folder_of(data_folder, *known.current);
  std::error_code ec;
  // The error_code overload keeps a file system error from throwing; it then counts as no folder.
  if (!folder || !fs::is_directory(*folder, ec)) return account;
  if (!accounts::adopt_store(data_folder, *folder)) return account;
  std::optional<Kept> kept = read_kept(*folder / "account.json");
  // An account file that no longer reads (emptied by a full disk, say) is
  // kept aside, not written over by the next change.
  if (!kept) accounts::set_damaged_aside(*folder / "account.json");
  // With an unreadable account file the folder still opens, but with an empty state: current() can
  // name the account while signed_in() is false.
  account->set_kept(std::move(kept).value_or(Kept{}));
  account->set_folder(*folder);
  return account;
}

// Gives a copy, so the lock is free again before the caller uses it. When the lock cannot be had,
// the result looks like a signed-out state.
Kept Account::kept() {
  auto kept = kept_.lock();
  if (!kept) return {};
  return **kept;
}

// Changes memory alone; account.json is written by keep and forget_session.
void Account::set_kept(Kept kept) {
  if (auto held = kept_.lock()) **held = std::move(kept);
}

// The lock is held from the copy through the write, so two changes cannot start from the same
// state and lose one of them. The callback runs under that lock and must not call methods that
// take it again, such as kept() or keep().
app::Status Account::keep(const std::function<void(Kept&)>& change) {
  auto kept = kept_.lock();
  if (!kept) return std::unexpected(unavailable());
  // Changed in memory once the file holds the change: a failed write leaves
  // the client as it was.
  Kept changed = **kept;
  change(changed);
  if (const auto open = folder()) LUMARO_CHECK(accounts::write_private(*open / "account.json", json::to_text(changed)));
  **kept = std::move(changed);
  return {};
}

void Account::keep_locale(const json::Value& answer) {
  if (!answer.is_object()) return;
  const auto it = answer.find("locale");
  if (it == answer.end() || !it->is_string()) return;
  const std::string locale = it->get<std::string>();
  (void)keep([&](Kept& kept) { kept.locale = locale; });
}

std::optional<fs::path> Account::folder() {
  auto folder = folder_.lock();
  if (!folder) return std::nullopt;
  return **folder;
}

void Account::set_folder(std::optional<fs::path> folder) {
  if (auto held = folder_.lock()) **held = std::move(folder);
}

// Compares paths as text, without touching the disk. With data folder "/d", an open
// "/d/accounts/ab" has the parent "/d/accounts" and gives "ab"; an open "/d" itself gives nothing.
std::optional<std::string> Account::current() {
  if (!config_) return std::nullopt;
  const auto open = folder();
  if (!open) return std::nullopt;
  const fs::path accounts = data_folder_ / "accounts";
  if (open->parent_path().lexically_normal() != accounts.lexically_normal()) return std::nullopt;
  // Account folders are only ever named by folder_of, whose names are ASCII.
  const std::string name = open->filename().string();
  if (!accounts::folder_of(data_folder_, name)) return std::nullopt;
  return name;
}

bool Account::session_held() { return config_ && holds_session(kept()); }

// Other 401 and 403 answers keep the session, even though reading_refusal asks the learner to sign
// in again for them too.
bool Account::ended(long status, const json::Value& answer) {
  if (status == 401) return word_is(answer, "error", "session") || word_is(answer, "error", "device_let_go");
  if (status == 403) return word_is(answer, "error", "closed");
  return false;
}

app::Status Account::forget_session() {
  auto kept = kept_.lock();
  if (!kept) return std::unexpected(unavailable());
  // Memory changes last, once account.json and the register hold the end of
  // the session; a register that cannot be written puts account.json back.
  Kept ended = **kept;
  ended.session.reset();
  const std::optional<fs::path> open = folder();
  accounts::Before before;
  if (open) {
    // Taken before the write, since it is what put_back restores if the register cannot be written
    // later.
    before = accounts::before_write(*open / "account.json");
    LUMARO_CHECK(accounts::write_private(*open / "account.json", json::to_text(ended)));
  }
  // Without settings there is no register entry to clear: the session alone goes, and the folder
  // stays open.
  if (!config_) {
    **kept = std::move(ended);
    return {};
  }
  {
    // Held across the read and the write, so another register change made under this lock is not
    // overwritten with older content.
    std::lock_guard hold(accounts::REGISTER);
    accounts::Known known = accounts::read_known(data_folder_);
    if (known.current) {
      known.current.reset();
      if (app::Status written = accounts::write_known(data_folder_, known); !written) {
        // The outcome of putting the file back is dropped; the caller gets the register's error,
        // which caused the undo.
        if (open) (void)accounts::put_back(*open / "account.json", before);
        return written;
      }
    }
  }
  // Reached once both files hold the change. Memory then loses the contact and locale as well,
  // while account.json keeps them.
  set_folder(std::nullopt);
  **kept = Kept{};
  return {};
}

app::Status Account::link_readings(const std::vector<std::int64_t>& requests, std::string_view notebook_id) {
  const auto open = folder();
  // The settings are checked as well as the folder, because a local client has an open folder too.
  // Having nothing to do counts as success.
  if (!open || !config_) return {};
  if (requests.empty() || notebook_id.empty()) return {};
  return accounts::readings_link(*open, requests, notebook_id);
}

// The id is looked up before the register's lock is taken; the callback then runs with that lock
// held. A missing entry is a success with nothing written.
app::Status Account::change_entry(const std::function<void(accounts::KnownAccount&)>& change) {
  const std::optional<std::string> id = current();
  if (!id) return {};
  std::lock_guard hold(accounts::REGISTER);
  accounts::Known known = accounts::read_known(data_folder_);
  const auto entry = std::find_if(known.accounts.begin(), known.accounts.end(),
                                  [&](const accounts::KnownAccount& account) { return account.id == *id; });
  if (entry == known.accounts.end()) return {};
  change(*entry);
  return accounts::write_known(data_folder_, known);
}

void Account::note_pages(std::uint64_t count) {
  // The count only says what the device noted last: a failed write is let go.
  (void)change_entry([&](accounts::KnownAccount& entry) { entry.pages = count; });
}

app::Result<json::Value> Account::read_page(std::string jpeg, const service::WatchReceiver& cancel) {
  return reading("/v1/readings/page", "image/jpeg", std::move(jpeg), cancel);
}

app::Result<json::Value> Account::read_row(const json::Value& body, const service::WatchReceiver& cancel) {
  return reading("/v1/readings/row", "application/json", json::write(body), cancel);
}

// Shared by both kinds of reading. It checks settings, session, cancel signal and client in that
// order, so without a session the learner hears about signing in before any network trouble.
app::Result<json::Value> Account::reading(std::string_view path, std::string_view media_type, std::string body,
                                          const service::WatchReceiver& cancel) {
  if (!config_) return std::unexpected(reading_signed_out());
  // A copy of the session, taken under the lock and sent only to a base that
  // safe_base accepted; it goes in a header alone and is never logged.
  const Kept held = kept();
  if (!held.session) return std::unexpected(reading_signed_out());
  providers::Request request;
  request.url = config_->base + std::string(path);
  request.headers = {"lumaro-version: " + std::string(kServiceVersion), "authorization: Bearer " + *held.session,
                     "content-type: " + std::string(media_type)};
  request.body = std::move(body);

  const auto deadline = std::chrono::steady_clock::now() + kReadingTimeout;
  if (cancel.get()) return std::unexpected(model::AppError(providers::canceled()));
  const model::AppError unreachable(
      "network_error", "Lumaro's service could not be reached. Check the connection and try again.");
  if (!client_) return std::unexpected(unreachable);
  providers::WholeBody answer;
  const providers::Ended outcome = client_->exchange(request, answer, cancel, deadline);
  // Tested before the status, because a cancelled exchange may already have received its head and
  // would otherwise be reported as a refusal or a success.
  if (outcome.how == providers::Ended::How::Failed && outcome.error && outcome.error->code == "canceled")
    return std::unexpected(model::AppError(providers::canceled()));
  if (!answer.status()) return std::unexpected(unreachable);
  // An answer cut short (a time-out or a broken connection after its head)
  // still has its status; its body counts as null.
  json::Value parsed = nullptr;
  if (outcome.how == providers::Ended::How::Finished)
    if (auto read = json::parse(answer.body())) parsed = std::move(*read);
  const long status = *answer.status();
  // The caller must check the value: it is null when the body was cut short or did not parse.
  if (status == 200) return parsed;
  // Runs before the refusal is returned, so the client is normally signed out by the time the
  // learner sees it; a failure to forget is dropped in favour of the refusal. kept() released its
  // lock long before, so forget_session can take it here.
  if (Account::ended(status, parsed)) (void)forget_session();
  return std::unexpected(reading_refusal(status, parsed));
}

// Stricter than session_held, which does not ask for an open folder.
bool Account::signed_in() { return config_ && holds_session(kept()) && folder(); }

// Shares its conditions with carrying_due up to the last test, where the two part on
// window::carried. Keep them in step, so that for one state at most one is true; with the switch
// off or no session, both are false.
bool Account::remote() {
  if (!notebooks_online() || !config_ || !holds_session(kept())) return false;
  const auto open = folder();
  return open && window::carried(*open);
}

bool Account::carrying_due() {
  if (!notebooks_online() || !config_ || !holds_session(kept())) return false;
  const auto open = folder();
  return open && !window::carried(*open);
}

}  // namespace lumaro::account
