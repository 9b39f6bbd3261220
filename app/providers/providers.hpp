// Providers: the settings of the outside recognition and tutor services, as the
// application service holds them.
//
// Built once when the service opens and only read afterwards. The keys are
// secrets of the user: nothing here writes them anywhere, and nothing should.
// The HTTP client and the service addresses join this value with the
// outside-service requests.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/providers/settings.hpp"

namespace lumaro::providers {

inline constexpr std::string_view kDefaultTutorModel = "deepseek-flash";

struct Providers {
  std::optional<std::string> myscript_api_key;
  std::optional<std::string> myscript_hmac_key;
  std::optional<std::string> deepseek_api_key;
  std::optional<std::string> mathpix_app_id;
  std::optional<std::string> mathpix_app_key;
  std::string tutor_model = std::string(kDefaultTutorModel);
  ConfigurationStatus configuration;

  // Loads the settings (environment, then the first file, then the second) and
  // takes the tutor model when it is a usable name, else the default.
  static Providers from_configuration(const std::optional<std::filesystem::path>& settings_file,
                                      const std::optional<std::filesystem::path>& second_settings_file,
                                      const Environment& environment = process_environment());

  // Handwriting recognition has both of its keys.
  bool recognition_available() const { return myscript_api_key && myscript_hmac_key; }
  // The tutor service has its key.
  bool tutor_available() const { return deepseek_api_key.has_value(); }
  // The page-photo service has its application id and key.
  bool page_photos_available() const { return mathpix_app_id && mathpix_app_key; }
};

// At most 80 characters, each an ASCII letter or digit, "-", "." or "_".
bool usable_model_name(std::string_view name);

}  // namespace lumaro::providers
