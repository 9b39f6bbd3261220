// Provider settings: the keys of the outside services and the tutor model.
//
// They are the user's, never the program's: each comes from the process
// environment or from the private file "providers.env" of the data folder, read
// once when the application service opens. The file must be a regular file of
// the user with owner-only access and at most 16 KiB; a file that fails any
// check contributes nothing and leaves a diagnostic for the "provider_status"
// command, while the environment still applies. Loading never fails.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/error.hpp"

namespace lumaro::json {
struct Record;
}

namespace lumaro::providers {

inline constexpr std::string_view kMyscriptApiKey = "MYSCRIPT_API_KEY_LUMARO";
inline constexpr std::string_view kMyscriptHmacKey = "MYSCRIPT_HMAC_KEY_LUMARO";
inline constexpr std::string_view kDeepseekApiKey = "DEEPSEEK_API_KEY_LUMARO";
inline constexpr std::string_view kMathpixAppId = "MATHPIX_APP_ID_LUMARO";
inline constexpr std::string_view kMathpixAppKey = "MATHPIX_APP_KEY_LUMARO";
inline constexpr std::string_view kTutorModel = "LUMARO_TUTOR_MODEL";

// The six settings, in the order they are resolved.
inline constexpr std::string_view kSettingNames[] = {kMyscriptApiKey, kMyscriptHmacKey, kDeepseekApiKey,
                                                     kMathpixAppId,   kMathpixAppKey,   kTutorModel};

// The largest settings file read, in bytes.
inline constexpr std::size_t kMaxSettingsBytes = 16384;

struct ConfigurationDiagnostic {
  std::string code;
  std::string message;

  bool operator==(const ConfigurationDiagnostic&) const = default;
  static const json::Record& json_record();
};

struct ConfigurationStatus {
  std::optional<std::string> path;
  std::optional<ConfigurationDiagnostic> diagnostic;

  bool operator==(const ConfigurationStatus&) const = default;
  static const json::Record& json_record();
  json::Value json_value() const;
};

// Looks a variable up in the environment: its value when it is set and valid
// UTF-8, else nothing.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;
Environment process_environment();

class Settings {
 public:
  // Reads the first file with every check and the second without a diagnostic,
  // then resolves each setting: environment, first file, second file.
  static Settings load(const std::optional<std::filesystem::path>& first,
                       const std::optional<std::filesystem::path>& second,
                       const Environment& environment = process_environment());

  std::optional<std::string> get(std::string_view name) const;
  const ConfigurationStatus& status() const { return status_; }

 private:
  std::map<std::string, std::string, std::less<>> values_;
  ConfigurationStatus status_;
};

namespace config {

using Values = std::map<std::string, std::string, std::less<>>;

// The six settings found in the bytes of a settings file, or the diagnostic
// "configuration_invalid" for a file that breaks any rule. `environment` serves
// the "$NAME" and "${NAME}" substitutions.
std::expected<Values, ConfigurationDiagnostic> parse(std::string_view bytes, const Environment& environment);

// The text without leading and trailing Unicode white space, or nothing when
// that leaves it empty.
std::optional<std::string> nonempty(std::string_view text);

}  // namespace config

}  // namespace lumaro::providers
