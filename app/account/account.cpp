#include "app/account/account.hpp"

#include <fstream>
#include <sstream>

#include "app/account/accounts.hpp"
#include "core/json/record.hpp"

#ifndef LUMARO_DEFAULT_SERVICE_URL
#define LUMARO_DEFAULT_SERVICE_URL ""
#endif

namespace lumaro::account {
namespace {

namespace fs = std::filesystem;

model::AppError unavailable(std::string message = "The account is unavailable.") {
  return model::AppError("account_unavailable", std::move(message));
}

bool holds_session(const Kept& kept) { return kept.session.has_value(); }

}  // namespace

std::string_view default_service_address() { return LUMARO_DEFAULT_SERVICE_URL; }

bool safe_base(std::string_view base) {
  if (base.starts_with("https://")) return base.size() > 8;
  if (!base.starts_with("http://")) return false;
  std::string_view host = base.substr(7);
  host = host.substr(0, host.find('/'));
  if (host.starts_with("[::1]")) return host.size() == 5 || host[5] == ':';
  const std::string_view name = host.substr(0, host.find(':'));
  return name == "127.0.0.1" || name == "localhost";
}

std::optional<Config> Config::from_environment(const providers::Environment& environment) {
  std::string base;
  if (auto set = environment("LUMARO_SERVICE_URL"))
    base = std::move(*set);
  else
    base = std::string(default_service_address());
  base = providers::config::nonempty(base).value_or("");
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (base.empty() || !safe_base(base)) return std::nullopt;
  return Config{std::move(base)};
}

std::optional<std::string> refused_service_address(const providers::Environment& environment) {
  auto set = environment("LUMARO_SERVICE_URL");
  if (!set) return std::nullopt;
  std::string base = providers::config::nonempty(*set).value_or("");
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (base.empty() || safe_base(base)) return std::nullopt;
  return std::string(
      "The online service address set in LUMARO_SERVICE_URL is not used because it is not secure: "
      "only https:// addresses (or http:// to this computer) are accepted. Your notebooks stay on this computer.");
}

const json::Record& Kept::json_record() {
  using json::Presence;
  static const json::Field fields[] = {
      json::field<&Kept::session>("session", Presence::NullWhenAbsent),
      json::field<&Kept::contact>("contact", Presence::NullWhenAbsent),
      json::field<&Kept::locale>("locale", Presence::NullWhenAbsent),
  };
  static const json::Record record{"Kept", fields, json::Unknown::Skip, false};
  return record;
}

std::optional<Kept> read_kept(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  auto kept = json::from_text<Kept>(text.str());
  if (!kept) return std::nullopt;
  return std::move(*kept);
}

std::optional<std::int64_t> now(std::chrono::system_clock::time_point at) {
  const auto since = std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
  if (since < 0) return std::nullopt;
  return since;
}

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

std::unique_ptr<Account> Account::with_config(const fs::path& data_folder, std::optional<Config> config) {
  std::unique_ptr<Account> account(new Account(data_folder, std::move(config)));
  if (!account->config_) {
    account->set_folder(data_folder);
    return account;
  }
  const accounts::Known known = accounts::read_known(data_folder);
  if (!known.current) return account;
  const auto folder = accounts::folder_of(data_folder, *known.current);
  std::error_code ec;
  if (!folder || !fs::is_directory(*folder, ec)) return account;
  if (!accounts::adopt_store(data_folder, *folder)) return account;
  account->set_kept(read_kept(*folder / "account.json").value_or(Kept{}));
  account->set_folder(*folder);
  return account;
}

Kept Account::kept() {
  auto kept = kept_.lock();
  if (!kept) return {};
  return **kept;
}

void Account::set_kept(Kept kept) {
  if (auto held = kept_.lock()) **held = std::move(kept);
}

app::Status Account::keep(const std::function<void(Kept&)>& change) {
  auto kept = kept_.lock();
  if (!kept) return std::unexpected(unavailable());
  change(**kept);
  const auto open = folder();
  if (!open) return {};
  return accounts::write_private(*open / "account.json", json::to_text(**kept));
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

bool Account::signed_in() { return config_ && holds_session(kept()) && folder(); }

bool Account::remote() {
  if (!notebooks_online() || !config_ || !holds_session(kept())) return false;
  const auto open = folder();
  std::error_code ec;
  return open && fs::exists(window::named(*open, "carried.json"), ec);
}

bool Account::carrying_due() {
  if (!notebooks_online() || !config_ || !holds_session(kept())) return false;
  const auto open = folder();
  std::error_code ec;
  return open && !fs::exists(window::named(*open, "carried.json"), ec);
}

}  // namespace lumaro::account
