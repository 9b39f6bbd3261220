// Signing in by an e-mailed code and the commands on the account itself:
// viewing it, its language, signing out, deleting it, letting a device go and
// changing its e-mail address.
//
// Every outcome of the online service is an answer ({"ok": true, ...} or a
// refusal word); an error comes only from a change on this device that failed.
// The session token of a sign-in goes into account.json (owner-only) and
// nowhere else: it is never part of an answer.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "app/account/account.hpp"
#include "app/account/accounts.hpp"
#include "app/account/arguments.hpp"
#include "app/base/folders.hpp"
#include "app/providers/settings.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::account {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kEmailTimeout{15};

model::AppError settling_failure(std::string message = "The account is unavailable.") {
  return model::AppError("account_unavailable", std::move(message));
}

bool status_is(const Outcome& outcome, long status) { return outcome && outcome->status == status; }

bool present(const fs::path& path) {
  struct stat entry {};
  return ::lstat(path.c_str(), &entry) == 0;
}

bool device_id(std::string_view id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

}  // namespace

// ---- sign-in completion -------------------------------------------------------------

app::Status Account::complete_sign_in(std::string contact, std::string session, std::optional<std::string> locale,
                                      std::string id) {
  const auto change = [&](Kept& kept) {
    kept.session = std::move(session);
    kept.contact = std::move(contact);
    kept.locale = std::move(locale);
  };
  if (current() == id) return keep(change);
  // Another account's folder may still be open (a kept state without a
  // session): this session must not be written into that folder's
  // account.json, so it goes only into the account's own folder, as that
  // folder is settled into.
  Kept next = kept();
  change(next);
  return settle_in(id, next);
}

app::Status Account::settle_in(std::string_view id, const Kept& next) {
  const std::optional<fs::path> folder = accounts::folder_of(data_folder_, id);
  if (!folder) return std::unexpected(settling_failure("The account's name is not one."));
  auto kept = kept_.lock();
  if (!kept) return std::unexpected(settling_failure());
  // Each step's change on the disk is put back when a later step fails, and
  // memory changes last: a sign-in answered with a failure leaves the client,
  // its store and its files as they were.
  const fs::path register_folder = data_folder_ / "accounts";
  const bool had_register_folder = present(register_folder);
  const bool had_folder = present(*folder);
  accounts::Adopted adopted;
  const auto undo = [&](model::AppError error) -> app::Status {
    (void)accounts::return_store(data_folder_, adopted);
    // Folders made here go when nothing was left in them.
    if (!had_folder && ::rmdir(folder->c_str()) == 0) (void)base::sync_folder(register_folder);
    if (!had_register_folder && ::rmdir(register_folder.c_str()) == 0) (void)base::sync_folder(data_folder_);
    return std::unexpected(std::move(error));
  };
  if (app::Status made = accounts::private_folder(*folder); !made) return undo(std::move(made.error()));
  if (app::Result<bool> moved = accounts::adopt_store(data_folder_, *folder, &adopted); !moved)
    return undo(std::move(moved.error()));
  const fs::path account_file = *folder / "account.json";
  const accounts::Before before = accounts::before_write(account_file);
  if (app::Status written = accounts::write_private(account_file, json::to_text(next)); !written)
    return undo(std::move(written.error()));
  {
    std::lock_guard hold(accounts::REGISTER);
    accounts::Known known = accounts::read_known(data_folder_);
    std::optional<std::string> key;
    if (next.contact) key = accounts::contact_key(*next.contact);
    const std::int64_t used = now().value_or(0);
    const auto entry = std::find_if(known.accounts.begin(), known.accounts.end(),
                                    [&](const accounts::KnownAccount& account) { return account.id == id; });
    if (entry != known.accounts.end()) {
      entry->used = used;
      if (key) {
        entry->shown = accounts::shown(*key);
        entry->digest = accounts::contact_digest(*key);
      }
    } else {
      accounts::KnownAccount added{.id = std::string(id), .used = used};
      if (key) {
        added.shown = accounts::shown(*key);
        added.digest = accounts::contact_digest(*key);
      }
      known.accounts.push_back(std::move(added));
    }
    known.current = std::string(id);
    if (app::Status written = accounts::write_known(data_folder_, known); !written) {
      (void)accounts::put_back(account_file, before);
      return undo(std::move(written.error()));
    }
  }
  set_folder(*folder);
  **kept = next;
  std::error_code ec;
  fs::remove(data_folder_ / "account.json", ec);
  return {};
}

// ---- the account commands -----------------------------------------------------------

app::Result<json::Value> Account::view() {
  const Outcome outcome = call("GET", "/v1/account", std::nullopt, true);
  if (status_is(outcome, 200)) {
    keep_locale(outcome->body);
    return json::Value{{"ok", true}, {"account", outcome->body}};
  }
  if (outcome && ended(outcome->status, outcome->body)) LUMARO_CHECK(forget_session());
  return not_done(outcome);
}

app::Result<json::Value> Account::set_locale(const json::Value& args) {
  const std::optional<std::string> tag = said(args, "locale");
  if (!tag) return refused_with("locale");
  const Outcome outcome = call("PUT", "/v1/account/locale", json::Value{{"locale", *tag}}, true);
  if (status_is(outcome, 200) || status_is(outcome, 204)) {
    LUMARO_CHECK(keep([&](Kept& kept) { kept.locale = *tag; }));
    return json::Value{{"ok", true}};
  }
  if (outcome && ended(outcome->status, outcome->body)) LUMARO_CHECK(forget_session());
  return not_done(outcome);
}

json::Value Account::send_code(const json::Value& args) {
  json::Value body = {{"to", to_of(args)}};
  if (const std::optional<std::string> tag = said(args, "locale")) body["locale"] = *tag;
  const Outcome outcome = call("POST", "/v1/codes", body, false);
  if (status_is(outcome, 204)) return {{"ok", true}};
  return not_done(outcome);
}

app::Result<json::Value> Account::sign_in(const json::Value& args) {
  // A refused code then leaves the device signed out, never half in the
  // account it was in.
  if (kept().session) LUMARO_CHECK(forget_session());
  const std::string to = to_of(args);
  json::Value body = {{"to", to}, {"code", text_or_empty(args, "code")}, {"device_name", text_or_empty(args, "deviceName")}};
  if (const std::string* let_go = json::text_member(args, "letGo")) body["let_go"] = *let_go;
  if (const std::optional<std::string> tag = said(args, "locale")) body["locale"] = *tag;
  if (const std::optional<std::string> zone = said(args, "zone")) body["zone"] = *zone;
  const Outcome outcome = call("POST", "/v1/sessions", body, false);
  if (!status_is(outcome, 200)) return not_done(outcome);
  const std::string* session = json::text_member(outcome->body, "session");
  const json::Value* account = json::member(outcome->body, "account");
  // The signed-in account's id is the answer's account "id"; an answer that
  // names no account this device can keep a folder for is the service's
  // fault, like one without a session.
  const std::string* id = account != nullptr ? json::text_member(*account, "id") : nullptr;
  if (session == nullptr || id == nullptr || !accounts::folder_of(data_folder_, *id)) return refused_with("service");
  std::optional<std::string> locale;
  if (const std::string* said_locale = json::text_member(outcome->body, "locale")) locale = *said_locale;
  LUMARO_CHECK(complete_sign_in(to, *session, std::move(locale), *id));
  return json::Value{{"ok", true}, {"account", *account}};
}

app::Result<json::Value> Account::sign_out() {
  // The service is told when it can be; this device forgets the session
  // whatever it answers.
  (void)call("DELETE", "/v1/sessions", std::nullopt, true);
  LUMARO_CHECK(forget_session());
  return json::Value{{"ok", true}};
}

app::Result<json::Value> Account::delete_account() {
  const Outcome outcome = call("DELETE", "/v1/account", std::nullopt, true);
  if (!status_is(outcome, 204)) return not_done(outcome);
  LUMARO_CHECK(forget_session());
  return json::Value{{"ok", true}};
}

json::Value Account::let_go(const json::Value& args) {
  const std::string device = text_or_empty(args, "device");
  if (!device_id(device)) return refused_with("device");
  const Outcome outcome = call("DELETE", "/v1/devices/" + device, std::nullopt, true);
  if (status_is(outcome, 204)) return {{"ok", true}};
  return not_done(outcome);
}

app::Result<json::Value> Account::email(const json::Value& args) {
  const std::optional<std::string> address = email_of(args);
  if (!address) return refused_with("contact");
  return asked("POST", "/v1/account/email", kEmailTimeout, json::Value{{"to", *address}});
}

app::Result<json::Value> Account::email_confirm(const json::Value& args) {
  const std::optional<std::string> address = email_of(args);
  if (!address) return refused_with("contact");
  const std::string code = providers::config::nonempty(text_or_empty(args, "code")).value_or("");
  json::Value answer = LUMARO_TRY(
      asked("POST", "/v1/account/email/confirm", kEmailTimeout, json::Value{{"code", code}, {"to", *address}}));
  const json::Value* ok = json::member(answer, "ok");
  if (ok != nullptr && ok->is_boolean() && ok->get<bool>()) {
    // The device holds the new address once account.json and the register
    // both do: a register that cannot be written puts account.json and the
    // client back, and the answer is that failure, as for a sign-in or a
    // sign-out, never an "ok" that the next start does not show.
    const Kept was = kept();
    const std::optional<fs::path> open = folder();
    accounts::Before before;
    if (open) before = accounts::before_write(*open / "account.json");
    LUMARO_CHECK(keep([&](Kept& kept) { kept.contact = *address; }));
    if (app::Status noted = note(*address); !noted) {
      if (open) (void)accounts::put_back(*open / "account.json", before);
      set_kept(was);
      return std::unexpected(std::move(noted.error()));
    }
  }
  return answer;
}

// ---- what the command helpers read -----------------------------------------------------

std::string Account::to_of(const json::Value& args) {
  if (const std::string* to = json::text_member(args, "to")) return providers::config::nonempty(*to).value_or("");
  if (const std::string* id = json::text_member(args, "account")) {
    const std::optional<std::string> contact = contact_of(*id);
    if (contact && contact->find('@') != std::string::npos) return *contact;
  }
  return {};
}

std::optional<std::string> Account::contact_of(std::string_view id) {
  const std::optional<fs::path> folder = accounts::folder_of(data_folder_, id);
  if (!folder) return std::nullopt;
  const std::optional<Kept> kept = read_kept(*folder / "account.json");
  if (!kept || !kept->contact) return std::nullopt;
  return accounts::contact_key(*kept->contact).value_or(*kept->contact);
}

app::Status Account::note(std::string_view contact) {
  return change_entry([&](accounts::KnownAccount& entry) { entry.shown = accounts::shown(contact); });
}

}  // namespace lumaro::account
