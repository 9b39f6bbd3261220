/*
 * Opens a link from the page in the desktop's default handler once the checks for its scheme pass.
 * The checks read the parsed Url, and the shell is given that same Url serialized, not the page's
 * own text. Failures come back as rejected replies: invalid_url before the shell is asked,
 * open_failed when it returns false.
 */
#include "desktop/links.hpp"

#include <algorithm>

#include "desktop/bridge.hpp"
#include "desktop/shell.hpp"
#include "desktop/state.hpp"
#include "desktop/url.hpp"

namespace lumaro::desktop {
namespace {

model::AppError invalid(std::string message) { return model::AppError("invalid_url", std::move(message)); }

// Comma, space and percent sign are outside this set, so a path that contains one is refused.
bool mail_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("@.-_+").find(c) != std::string_view::npos;
}

}  // namespace

Reply open_external_link(AppState& state, const json::Value& args) {
  const json::Value* url_value = nullptr;
  if (args.is_object()) {
    const auto found = args.find("url");
    if (found != args.end()) url_value = &*found;
  }
  if (url_value == nullptr || !url_value->is_string()) return rejected(invalid("Choose an HTTP or HTTPS link."));
  const std::optional<Url> url = parse_url(url_value->get_ref<const std::string&>());
  if (!url) return rejected(invalid("This link is not a valid URL."));

  if (url->scheme == "mailto") {
    const std::string path = url->path_text();
    const bool plain = !url->query && !url->fragment && !url->host &&
                       std::count(path.begin(), path.end(), '@') == 1 &&
                       std::all_of(path.begin(), path.end(), mail_character);
    if (!plain) return rejected(invalid("Only a mail to one plain address can open here."));
    if (!state.shell.open_link(url->serialize()))
      return rejected(model::AppError("open_failed", "The mail application could not open."));
    return resolved(nullptr);
  }
  if (url->scheme == "http" || url->scheme == "https") {
    if (!url->username.empty() || !url->password.empty() || !url->host || url->host->empty())
      return rejected(invalid("Only ordinary HTTP and HTTPS links can open here."));
    if (!state.shell.open_link(url->serialize()))
      return rejected(model::AppError("open_failed", "The browser could not open this link."));
    return resolved(nullptr);
  }
  return rejected(invalid("Only ordinary HTTP and HTTPS links can open here."));
}

}  // namespace lumaro::desktop
