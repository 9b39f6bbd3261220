// The account arms: the account client answers the command on an outside
// worker (its requests may wait a minute and a half for the online service),
// and the open store then follows the account's folder (or, when it cannot be
// opened then, the next command that uses the store opens it). Deleting the account
// also forgets its folder on this device; forgetting another account removes
// that account's folder.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/runtime/task.hpp"
#include "app/service/arms.hpp"
#include "app/service/service.hpp"
#include "core/json/members.hpp"

namespace lumaro::service::arms {

namespace {

model::AppError unfinished() { return model::AppError("internal_error", "The notebook command could not finish."); }

// Runs `work` with the account client on an outside worker.
Task<Answer> with_account(AppService& service, std::move_only_function<Answer(account::Account&)> work) {
  auto answer = std::make_shared<std::optional<Answer>>();
  account::Account& account = service.account();
  Offload waiting(
      service.runtime(), [answer, &account, work = std::move(work)]() mutable { answer->emplace(work(account)); }, true);
  const bool completed = co_await waiting;
  co_return completed && *answer ? std::move(**answer) : Answer(std::unexpected(unfinished()));
}

bool confirmed(const json::Value& args) {
  const json::Value* confirm = json::member(args, "confirm");
  return confirm != nullptr && confirm->is_boolean() && confirm->get<bool>();
}

}  // namespace

Task<Answer> generic_account(AppService& service, std::string name, json::Value args) {
  Task<Answer> run = with_account(service, [name = std::move(name), args = std::move(args)](account::Account& account) {
    return account.command(name, args);
  });
  Answer told = co_await run;
  // The account's answer stands, since what it did is on the disk (a sign-in
  // answered with a failure after it was written would come back signed in
  // at the next start). A store that cannot follow the account now is
  // answered by the next command that uses it, which opens it again.
  (void)service.follow_account();
  co_return told;
}

Task<Answer> account_delete(AppService& service, std::string name, json::Value args) {
  const bool confirm = confirmed(args);
  std::string deleted;
  Task<Answer> run = with_account(
      service, [&deleted, name = std::move(name), args = std::move(args)](account::Account& account) -> Answer {
        const json::Value status = account.status();
        if (const std::string* noted = json::text_member(status, "account")) deleted = *noted;
        return account.command(name, args);
      });
  Answer told = co_await run;
  if (!told) co_return told;
  const json::Value* ok = json::member(*told, "ok");
  if (ok == nullptr || !ok->is_boolean() || !ok->get<bool>() || deleted.empty()) co_return told;
  // The session is gone and with it the open folder: the deleted account's
  // store closes, and what is left of its folder on this device goes too
  // (kept when its pages were never carried up and the learner did not
  // confirm losing them).
  (void)service.follow_account();
  Task<Answer> forget = with_account(service, [deleted, confirm](account::Account& account) {
    return account.forget_folder(deleted, confirm);
  });
  (void)co_await forget;
  co_return told;
}

Task<Answer> account_forget(AppService& service, std::string, json::Value args) {
  if (app::Status followed = service.follow_account(); !followed) co_return std::unexpected(std::move(followed.error()));
  const std::string* named = json::text_member(args, "id");
  const std::string id = named != nullptr ? *named : std::string();
  Task<Answer> run = with_account(service, [id, confirm = confirmed(args)](account::Account& account) {
    return account.forget_folder(id, confirm);
  });
  Answer told = co_await run;
  co_return told;
}

Answer account_carry_answer(AppService& service, std::string_view, json::Value& args) {
  return service.carry_answer(args);
}

Task<Answer> voice_clip(AppService& service, std::string, json::Value args) {
  const std::string* file = json::text_member(args, "file");
  const std::string* hash = json::text_member(args, "hash");
  Task<Answer> run = with_account(
      service, [file = file != nullptr ? *file : std::string(),
                hash = hash != nullptr ? std::optional<std::string>(*hash) : std::nullopt](account::Account& account) {
        return account.voice_clip(file, hash);
      });
  Answer told = co_await run;
  co_return told;
}

}  // namespace lumaro::service::arms
