// The accounts known on this device as the page sees them (the list, the
// status of the open account), forgetting another account's folder, and the
// commands on the open account's folder: its preferences and reading links.
// None of these talk to the online service.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>

#include "app/account/account.hpp"
#include "app/account/accounts.hpp"
#include "app/account/arguments.hpp"
#include "core/json/members.hpp"
#include "core/support/result.hpp"

namespace lumaro::account {
namespace {

namespace fs = std::filesystem;

bool listed_file(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

json::Value Account::list() {
  accounts::Known known = accounts::read_known(data_folder_);
  const auto first = [&](const accounts::KnownAccount& account) { return known.current && account.id == *known.current; };
  std::stable_sort(known.accounts.begin(), known.accounts.end(),
                   [&](const accounts::KnownAccount& a, const accounts::KnownAccount& b) {
                     if (first(a) != first(b)) return first(a);
                     return a.used > b.used;
                   });
  json::Value entries = json::Value::array();
  for (const accounts::KnownAccount& account : known.accounts) {
    const std::optional<fs::path> folder = accounts::folder_of(data_folder_, account.id);
    json::Value entry = json::Value::object();
    // Carried only when no page of the folder is left on this device alone.
    const window::LeftHere left = folder ? window::left_here(*folder) : window::LeftHere{};
    entry["carried"] = folder && window::carried(*folder) && !left.any();
    entry["onDevice"] = left.pages;
    entry["current"] = first(account);
    entry["id"] = account.id;
    entry["initial"] = accounts::initial(account.shown);
    entry["pages"] = account.pages ? json::Value(*account.pages) : json::Value(nullptr);
    entry["shown"] = account.shown;
    entries.push_back(std::move(entry));
  }
  return {{"accounts", std::move(entries)}, {"ok", true}};
}

app::Result<json::Value> Account::forget_folder(std::string_view id, bool confirmed) {
  if (!config_ || current() == id) return refused_with("open");
  const std::optional<fs::path> folder = accounts::folder_of(data_folder_, id);
  if (!folder) return refused_with("account");
  if (listed_file(*folder)) {
    // The pages of a store that never reached the service live nowhere else:
    // they go only when the learner said so in this very command.
    const window::LeftHere left = window::left_here(*folder);
    if (left.any() && !confirmed) {
      json::Value refusal = {{"ok", false}, {"refused", "unsaved"}, {"pages", left.pages}};
      // The question whether to carry them up is still open: answering it
      // (signed in to that account) is the other way on.
      refusal["asking"] = listed_file(window::named(*folder, "carry-ask"));
      return refusal;
    }
    std::error_code ec;
    fs::remove_all(*folder, ec);
    if (ec) return std::unexpected(accounts::file_failure(ec.value()));
  }
  {
    std::lock_guard hold(accounts::REGISTER);
    accounts::Known known = accounts::read_known(data_folder_);
    std::erase_if(known.accounts, [&](const accounts::KnownAccount& account) { return account.id == id; });
    LUMARO_CHECK(accounts::write_known(data_folder_, known));
  }
  return list();
}

json::Value Account::status() {
  const std::optional<std::string> id = current();
  const Kept held = kept();
  json::Value shown = nullptr;
  if (id) {
    const accounts::Known known = accounts::read_known(data_folder_);
    const auto entry = std::find_if(known.accounts.begin(), known.accounts.end(),
                                    [&](const accounts::KnownAccount& account) { return account.id == *id; });
    if (entry != known.accounts.end()) shown = entry->shown;
  }
  json::Value answer = json::Value::object();
  answer["account"] = id ? json::Value(*id) : json::Value(nullptr);
  answer["locale"] = held.locale ? json::Value(*held.locale) : json::Value(nullptr);
  answer["service"] = config_.has_value();
  answer["shown"] = std::move(shown);
  answer["signedIn"] = signed_in();
  // Where to write without the application, when the service's settings say.
  if (config_ && config_->support) answer["support"] = *config_->support;
  if (config_ && config_->contact_page) answer["contactPage"] = *config_->contact_page;
  return answer;
}

json::Value Account::local() {
  const std::optional<fs::path> open = folder();
  const std::optional<std::string> id = current();
  if (!open || !id)
    return {{"fresh", false}, {"moved", false}, {"none", true}, {"values", json::Value::object()}};
  json::Value answer = accounts::local_read(*open);
  answer["account"] = *id;
  return answer;
}

app::Result<json::Value> Account::local_set(const json::Value& args) {
  const std::optional<fs::path> open = folder();
  const std::optional<std::string> id = current();
  if (!open || !id) return refused_with("signed_out");
  const std::string* account = json::text_member(args, "account");
  if (account == nullptr || *account != *id) return refused_with("account");
  const json::Value* values = json::member(args, "values");
  LUMARO_CHECK(accounts::local_set(*open, values != nullptr && values->is_object() ? *values : json::Value::object(),
                                   flag(args, "movedSeen")));
  return json::Value{{"ok", true}};
}

app::Status Account::link_readings_of(const json::Value& args) {
  std::vector<std::int64_t> requests;
  if (const json::Value* listed = json::member(args, "requests"); listed != nullptr && listed->is_array()) {
    for (const json::Value& entry : *listed) {
      if (const std::optional<std::int64_t> request = json::int64_of(&entry)) requests.push_back(*request);
    }
  }
  return link_readings(requests, text_or_empty(args, "notebookId"));
}

}  // namespace lumaro::account
