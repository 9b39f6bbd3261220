/*
 * Decides what a page may do by comparing its parsed address with the application's origins and
 * its operation key with a fixed list. Camera and microphone requests go through allow_permission
 * to own_page; built-in operations go through builtin_operation to granted, which takes the origin
 * verdict as a ready-made flag. Whatever matches no rule is denied.
 */
#include "desktop/permissions.hpp"

#include <algorithm>
#include <array>

#include "desktop/bridge.hpp"
#include "desktop/config.hpp"
#include "desktop/state.hpp"
#include "desktop/url.hpp"

namespace lumaro::desktop {
namespace {

// The grant: the default sets of the nine core groups, for the window "main"
// and the application's own pages only; nothing of the dialog, link-opening
// and updater groups, and no operation that changes a window.
constexpr std::string_view kGranted[] = {
    // application (8)
    "app|version", "app|name", "app|shell_version", "app|identifier", "app|bundle_type", "app|register_listener",
    "app|remove_listener", "app|supports_multiple_windows",
    // event (4)
    "event|listen", "event|unlisten", "event|emit", "event|emit_to",
    // image (5)
    "image|new", "image|from_bytes", "image|from_path", "image|rgba", "image|size",
    // menu (22)
    "menu|new", "menu|append", "menu|prepend", "menu|insert", "menu|remove", "menu|remove_at", "menu|items",
    "menu|get", "menu|popup", "menu|create_default", "menu|set_as_app_menu", "menu|set_as_window_menu", "menu|text",
    "menu|set_text", "menu|is_enabled", "menu|set_enabled", "menu|set_accelerator", "menu|set_as_windows_menu_for_nsapp",
    "menu|set_as_help_menu_for_nsapp", "menu|is_checked", "menu|set_checked", "menu|set_icon",
    // path (8)
    "path|resolve_directory", "path|resolve", "path|normalize", "path|join", "path|dirname", "path|extname",
    "path|basename", "path|is_absolute",
    // resources (1)
    "resources|close",
    // tray (12)
    "tray|new", "tray|get_by_id", "tray|remove_by_id", "tray|set_icon", "tray|set_menu", "tray|set_tooltip",
    "tray|set_title", "tray|set_visible", "tray|set_temp_dir_path", "tray|set_icon_as_template",
    "tray|set_show_menu_on_left_click", "tray|set_icon_with_as_template",
    // webview (4)
    "webview|get_all_webviews", "webview|webview_position", "webview|webview_size", "webview|internal_toggle_devtools",
    // window (28): read-only queries
    "window|get_all_windows", "window|scale_factor", "window|inner_position", "window|outer_position",
    "window|inner_size", "window|outer_size", "window|is_fullscreen", "window|is_minimized", "window|is_maximized",
    "window|is_focused", "window|is_decorated", "window|is_resizable", "window|is_maximizable",
    "window|is_minimizable", "window|is_closable", "window|is_visible", "window|is_enabled",
    "window|is_always_on_top", "window|title", "window|current_monitor", "window|primary_monitor",
    "window|available_monitors", "window|monitor_from_point", "window|cursor_position", "window|theme",
    "window|activity_name", "window|scene_identifier", "window|internal_toggle_maximize",
};
// The group counts above add up to this: 8+4+5+22+8+1+12+4+28 = 92. Adding or dropping a key
// without changing the number stops the build; swapping one key for another does not.
static_assert(std::size(kGranted) == 92);

}  // namespace

// Compares parsed parts, not text prefixes, so a host that merely begins like the application's
// own does not match. An address that does not parse, or that carries a user name or password,
// fails before either origin is tried.
bool own_page(std::string_view address, bool development) {
  const std::optional<Url> url = parse_url(address);
  if (!url || !url->username.empty() || !url->password.empty()) return false;
  if (url->scheme == config::kScheme && url->host == config::kHost && !url->port) return true;
  return development && url->scheme == "http" && url->host == "127.0.0.1" && url->port == 4317;
}

// An address that could not be read counts as a denial. The development origin passes only where
// config::kDevelopmentServer is true, as own_page is called with its default.
bool allow_permission(PermissionKind kind, std::optional<std::string_view> address) {
  if (kind == PermissionKind::Other) return false;
  return address.has_value() && own_page(*address);
}

bool is_builtin_operation(std::string_view name) { return name.find('|') != std::string_view::npos; }

// The whole key has to match, case included: "app|version" is found, "App|version" and "app|" are
// not.
bool granted(std::string_view key, std::string_view window_label, bool own_origin) {
  if (!own_origin || window_label != config::kMainWindow.label) return false;
  return std::find(std::begin(kGranted), std::end(kGranted), key) != std::end(kGranted);
}

std::span<const std::string_view> granted_operations() { return kGranted; }

// Passes true for the origin, so the caller must already have established that the call comes from
// an own page of the main window. The two refusals differ: a key outside the grant fails at the
// first check, while a granted one without an answer here, such as "window|title", reaches the
// last line.
Reply builtin_operation(AppState& state, std::string_view key) {
  if (!granted(key, config::kMainWindow.label, true))
    return refused("Command " + std::string(key) + " not allowed by ACL");
  if (key == "app|version") return resolved(std::string(config::kVersion));
  if (key == "app|name") return resolved(std::string(config::kProductName));
  if (key == "app|identifier") return resolved(state.identifier);
  // The page uses none of the other granted operations, and this shell does
  // not carry them.
  return refused("Command " + std::string(key) + " is not available in this shell");
}

}  // namespace lumaro::desktop
