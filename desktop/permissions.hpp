// What the page may do besides the application's commands.
//
// Microphone and camera: granted to the application's own pages only, that is
// to the origin under which the shell serves the embedded front end (its
// scheme, its host and no port); every other page, and every other kind of
// permission, is denied.
//
// The shell's built-in operations ("group|operation"): the page may call the
// read-only set granted to the window "main" and nothing else; any other call
// fails with "Command <key> not allowed by ACL". The application's own commands
// carry no group and fall outside this check.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "desktop/config.hpp"

namespace lumaro::desktop {

struct AppState;
struct Reply;

// Whether `address` is one of the application's own pages: the embedded front
// end's origin, or in a development build the development server's origin
// (exactly "http://127.0.0.1:4317"; any other host, scheme or port is not).
bool own_page(std::string_view address, bool development = config::kDevelopmentServer);

enum class PermissionKind { Microphone, Camera, MicrophoneAndCamera, Other };
// `address` is the asking web view's current address, or none when it cannot
// be read.
bool allow_permission(PermissionKind kind, std::optional<std::string_view> address);

bool is_builtin_operation(std::string_view name);
// Whether the grant lets `key` ("group|operation") run for the window
// `window_label` on a page of the application's own origin.
bool granted(std::string_view key, std::string_view window_label, bool own_origin);
// The granted operation keys.
std::span<const std::string_view> granted_operations();

// A built-in operation called by the page of the window "main".
Reply builtin_operation(AppState& state, std::string_view key);

}  // namespace lumaro::desktop
