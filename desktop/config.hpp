// The application's compiled-in configuration: identity, the one window, the
// page's security policy and the names under which the shell serves the
// embedded front end. Fixed at build time; nothing here changes while the
// program runs.
#pragma once

#include <string_view>

namespace lumaro::desktop::config {

inline constexpr std::string_view kProductName = "Lumaro";
inline constexpr std::string_view kExecutableName = "lumaro";
inline constexpr std::string_view kPackageName = "lumaro-desktop";
inline constexpr std::string_view kVersion = "0.1.7";

// The production bundle is the build whose identifier is this one; it shows
// the corrector and closes its window without the close protocol. Other builds
// (the default) carry their own identifier, which also names their data and
// cache folders.
inline constexpr std::string_view kProductionIdentifier = "org.lumaro.app";
// This build's identifier (-DLUMARO_IDENTIFIER=..., "org.lumaro.dev" unless
// configured otherwise), defined in identifier.cpp, the one source compiled
// with it.
extern const std::string_view kIdentifier;

// Same length, same bytes.
constexpr bool production_bundle(std::string_view identifier = kIdentifier) {
  return identifier == kProductionIdentifier;
}

// The application's own pages: the embedded front end is served under this
// scheme and host, so the page's origin is "lumaro://app".
inline constexpr std::string_view kScheme = "lumaro";
inline constexpr std::string_view kHost = "app";
inline constexpr std::string_view kOrigin = "lumaro://app";
inline constexpr std::string_view kStartPage = "lumaro://app/index.html";

inline constexpr std::string_view kProductionPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
    "img-src 'self' data: blob:; connect-src 'self' ipc: http://ipc.localhost; media-src 'self' blob:";
inline constexpr std::string_view kDevelopmentPolicy =
    "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; "
    "font-src 'self' data:; img-src 'self' data: blob:; connect-src 'self' ipc: http://ipc.localhost "
    "http://127.0.0.1:4317 ws://127.0.0.1:4317; media-src 'self' blob:";
inline constexpr std::string_view kDevelopmentAddress = "http://127.0.0.1:4317/";

// A development build (LUMARO_DEVELOPMENT_SERVER) loads the page from the
// front end's development server, which serves it under the development
// policy; every other build loads the embedded files.
#ifndef LUMARO_DEVELOPMENT_SERVER
#define LUMARO_DEVELOPMENT_SERVER 0
#endif
inline constexpr bool kDevelopmentServer = LUMARO_DEVELOPMENT_SERVER != 0;
inline constexpr std::string_view kDevelopmentOrigin = "http://127.0.0.1:4317";

// The first page of the window "main" and the origin of the application's pages.
constexpr std::string_view start_page(bool development = kDevelopmentServer) {
  return development ? kDevelopmentAddress : kStartPage;
}
constexpr std::string_view page_origin(bool development = kDevelopmentServer) {
  return development ? kDevelopmentOrigin : kOrigin;
}

// The window "main".
struct WindowSettings {
  std::string_view label = "main";
  std::string_view title = "Lumaro";
  int width = 1280;
  int height = 832;
  int min_width = 420;
  int min_height = 640;
};
inline constexpr WindowSettings kMainWindow{};

}  // namespace lumaro::desktop::config
