// The generic account arm: the account client answers the command on an
// outside worker (its requests may wait a minute and a half for the online
// service), and the open store then follows the account's folder.
#include <memory>
#include <optional>

#include "app/runtime/task.hpp"
#include "app/service/arms.hpp"
#include "app/service/service.hpp"

namespace lumaro::service::arms {

Task<Answer> generic_account(AppService& service, std::string name, json::Value args) {
  auto answer = std::make_shared<std::optional<Answer>>();
  account::Account& account = service.account();
  Offload waiting(
      service.runtime(),
      [answer, &account, name = std::move(name), args = std::move(args)] { answer->emplace(account.command(name, args)); },
      true);
  const bool completed = co_await waiting;
  Answer told = completed && *answer ? std::move(**answer) : Answer(std::unexpected(model::AppError(
                                                                   "internal_error", "The notebook command could not finish.")));
  if (app::Status followed = service.follow_account(); !followed) co_return std::unexpected(std::move(followed.error()));
  co_return told;
}

}  // namespace lumaro::service::arms
