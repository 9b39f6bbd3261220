// Providers: the settings of the outside recognition and tutor services, the
// one HTTP client and the calls to those services, as the application service
// holds them.
//
// Built once when the service opens and only read afterwards. The keys are
// secrets of the user: nothing here writes them anywhere, and nothing should;
// they leave the process only in the request headers (and, for handwriting
// recognition, as the key of the body's signature). The service addresses are
// the program's own, not settings; tests build a Providers with the addresses
// of their loopback fakes.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/notebook.hpp"
#include "app/providers/chat.hpp"
#include "app/providers/client.hpp"
#include "app/providers/pages.hpp"
#include "app/providers/settings.hpp"

namespace lumaro::providers {

inline constexpr std::string_view kDefaultTutorModel = "deepseek-flash";

// The production addresses of the three services.
inline constexpr std::string_view kPageEndpoint = "https://api.mathpix.com/v3/text";
inline constexpr std::string_view kInkEndpoint = "https://cloud.myscript.com/api/v4.0/iink/batch";
inline constexpr std::string_view kChatEndpoint = "https://api.deepseek.com/chat/completions";

struct RecognitionResult {
  std::string latex;
  std::optional<std::string> provider_request_id;
  std::uint64_t duration_ms = 0;
};

struct Providers {
  // The one client of every call; none when the library could not start.
  std::shared_ptr<HttpClient> client;
  std::optional<std::string> myscript_api_key;
  std::optional<std::string> myscript_hmac_key;
  std::optional<std::string> deepseek_api_key;
  std::optional<std::string> mathpix_app_id;
  std::optional<std::string> mathpix_app_key;
  std::string page_endpoint = std::string(kPageEndpoint);
  std::string tutor_model = std::string(kDefaultTutorModel);
  std::string ink_endpoint = std::string(kInkEndpoint);
  std::string chat_endpoint = std::string(kChatEndpoint);
  ConfigurationStatus configuration;
  std::chrono::milliseconds recognition_timeout{15000};
  std::chrono::milliseconds tutor_timeout{60000};
  std::chrono::milliseconds page_timeout{45000};
  std::chrono::milliseconds row_timeout{20000};
  // The guide instruction for a guide's profile (an object with "id" and
  // "version"); set by the guide framework, none for a profile it lacks.
  std::function<std::optional<std::string>(const json::Value& profile)> guide_prompt;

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

  // The configured keys and ids, which no provider request id may contain.
  std::vector<std::string_view> secrets() const;

  // Streams a tutor answer (see chat.hpp). Runs on the calling thread, which
  // must be an outside worker; `sink` gets each new piece of answer text, and
  // `idle` (when given) is called on that thread while the answer is awaited,
  // at least every 20 ms.
  ChatOutcome chat_mode(const json::Value& context, const std::vector<ChatTurn>& turns, std::string_view question,
                        const service::WatchReceiver& cancel, const std::function<void(std::string_view)>& sink,
                        ChatMode mode, const std::function<void()>& idle = {}) const;
  ChatOutcome chat(const json::Value& context, const std::vector<ChatTurn>& turns, std::string_view question,
                   const service::WatchReceiver& cancel, const std::function<void(std::string_view)>& sink,
                   const std::function<void()>& idle = {}) const {
    return chat_mode(context, turns, question, cancel, sink, ChatMode::Tutor, idle);
  }

  // Recognises the strokes as LaTeX (see recognition.hpp). Runs on the
  // calling thread, which must be an outside worker.
  std::expected<RecognitionResult, ProviderError> recognize(const std::vector<model::Stroke>& strokes,
                                                            const service::WatchReceiver& cancel) const;

  // Reads a page photograph, the JPEG preview at its quarter turns (see
  // pages.hpp); over 1,400,000 bytes nothing is sent. Runs on the calling
  // thread, which must be an outside worker.
  std::expected<pages::PageRecognition, ProviderError> recognize_page(const std::vector<std::uint8_t>& jpeg,
                                                                      const service::WatchReceiver& cancel) const;
  // Reads one handwritten row from its strokes, on the calling thread.
  std::expected<pages::HandRecognition, ProviderError> recognize_strokes(const std::vector<pages::HandStroke>& strokes,
                                                                         const service::WatchReceiver& cancel) const;
};

// At most 80 characters, each an ASCII letter or digit, "-", "." or "_".
bool usable_model_name(std::string_view name);

}  // namespace lumaro::providers
