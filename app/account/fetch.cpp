// Streamed answers of the online service: a GET whose body the caller takes
// piece by piece (a whole-store copy the service makes).
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "app/account/account.hpp"
#include "app/providers/client.hpp"
#include "app/runtime/watch.hpp"

namespace lumaro::account {

std::optional<providers::Ended> Account::fetch(std::string_view path, providers::Receiver& receiver,
                                               const service::WatchReceiver& cancel, std::chrono::seconds timeout) {
  if (!config_ || !client_) return std::nullopt;
  // A copy of the session, taken under the lock; it goes in a header alone and
  // is never logged.
  const Kept held = kept();
  if (!held.session) return std::nullopt;
  providers::Request request;
  request.method = "GET";
  request.url = config_->base + std::string(path);
  request.headers = {"lumaro-version: " + std::string(kServiceVersion), "authorization: Bearer " + *held.session};
  return client_->exchange(request, receiver, cancel, std::chrono::steady_clock::now() + timeout);
}

}  // namespace lumaro::account
