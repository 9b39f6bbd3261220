/*
 * Builds the Providers object that the outside calls run from: from_configuration loads the
 * settings once, copies out the keys and takes the tutor model only when usable_model_name accepts
 * it, while secrets lists the keys for checks on request ids.
 */
#include "app/providers/providers.hpp"

namespace lumaro::providers {

bool usable_model_name(std::string_view name) {
  if (name.empty() || name.size() > 80) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Unset keys are skipped. The views point into this object's own strings, so they hold only while
// it lives and its keys stay unchanged.
std::vector<std::string_view> Providers::secrets() const {
  std::vector<std::string_view> out;
  for (const auto* key : {&myscript_api_key, &myscript_hmac_key, &deepseek_api_key, &mathpix_app_id, &mathpix_app_key})
    if (*key) out.emplace_back(**key);
  return out;
}

Providers Providers::from_configuration(const std::optional<std::filesystem::path>& settings_file,
                                        const std::optional<std::filesystem::path>& second_settings_file,
                                        const Environment& environment) {
  const Settings settings = Settings::load(settings_file, second_settings_file, environment);
  Providers made;
  // A refused name leaves the default tutor model in place.
  if (auto model = settings.get(kTutorModel); model && usable_model_name(*model)) made.tutor_model = std::move(*model);
  made.myscript_api_key = settings.get(kMyscriptApiKey);
  made.myscript_hmac_key = settings.get(kMyscriptHmacKey);
  made.deepseek_api_key = settings.get(kDeepseekApiKey);
  made.mathpix_app_id = settings.get(kMathpixAppId);
  made.mathpix_app_key = settings.get(kMathpixAppKey);
  made.configuration = settings.status();
  made.client = HttpClient::make();
  return made;
}

}  // namespace lumaro::providers
