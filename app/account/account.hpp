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
#include <optional>
#include <string>
#include <string_view>

#include "app/model/error.hpp"
#include "app/providers/settings.hpp"
#include "app/service/guarded.hpp"

namespace lumaro::json {
struct Record;
}

namespace lumaro::account {

// The service address used when "LUMARO_SERVICE_URL" is unset. Empty in this
// build: no online service unless the environment names one.
std::string_view default_service_address();

struct Config {
  std::string base;  // no white space at either end, no trailing "/", never empty

  // "LUMARO_SERVICE_URL" (or the build's default), trimmed and without trailing
  // "/"; nothing when that leaves it empty. An address the session could leak
  // over (anything but https, or plain http to this machine) gives nothing too.
  static std::optional<Config> from_environment(const providers::Environment& environment = providers::process_environment());
};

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
  // folder (in memory only while none is open).
  app::Status keep(const std::function<void(Kept&)>& change);
  // Takes the "locale" text of a service answer; failures are dropped.
  void keep_locale(const json::Value& answer);

  std::optional<std::filesystem::path> folder();
  void set_folder(std::optional<std::filesystem::path> folder);

  // The open account's id: the open folder's name when it lies in "accounts".
  std::optional<std::string> current();
  // Commands go to the online notebook: the switch is on, an address is set, a
  // session is kept, a folder is open and it holds "carried.json".
  bool remote();
  // The same, but the store has not been carried up yet.
  bool carrying_due();
  // Signed in to the online service: an address is set, a session is kept and
  // a folder is open.
  bool signed_in();

  bool notebooks_online() const { return notebooks_online_.load(); }
  // Written once, by the service's construction from the settings file.
  void set_notebooks_online(bool on) { notebooks_online_.store(on); }

 private:
  Account(std::filesystem::path data_folder, std::optional<Config> config)
      : config_(std::move(config)), data_folder_(std::move(data_folder)) {}

  std::optional<Config> config_;
  std::filesystem::path data_folder_;
  Guarded<std::optional<std::filesystem::path>> folder_;
  Guarded<Kept> kept_;
  std::atomic<bool> notebooks_online_{false};
};

}  // namespace lumaro::account
