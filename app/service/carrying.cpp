// Following the online account: the task that carries this device's store up
// once (asking the learner first when it holds notebooks), the learner's
// answer to that question, and the listener of the online notebook's event
// stream.
//
// The carrying task runs on an outside worker (it waits for the service),
// one at a time under the `carrying` flag. A store whose notebooks cannot be
// counted is never taken for an empty one: the question stays open and
// nothing is carried or set aside.
//
// The listener runs on a thread of its own for as long as the notebooks live
// online; it holds the service only weakly, so that a service that goes ends
// it at its next piece or pause.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <map>
#include <thread>
#include <vector>

#include "app/account/accounts.hpp"
#include "app/base/connection.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "app/window/window.hpp"
#include "core/json/members.hpp"

namespace lumaro::service {
namespace {

namespace fs = std::filesystem;

bool present(const fs::path& path) {
  struct stat entry {};
  return ::lstat(path.c_str(), &entry) == 0;
}

base::Result<std::int64_t> integer_cell(const base::Row& row) { return row.get<std::int64_t>(0); }

// The notebooks of the local store; nothing when it cannot be opened or counted.
std::optional<std::int64_t> count_notebooks(const fs::path& store) {
  base::Result<base::Connection> db = base::Connection::open(store, base::Connection::Access::ReadOnly);
  if (!db || !db->busy_timeout(std::chrono::seconds(5))) return std::nullopt;
  base::Result<std::int64_t> count = db->query_row("SELECT COUNT(*) FROM notebooks", {}, integer_cell);
  if (!count) return std::nullopt;
  return *count;
}

json::Value failed(std::string_view code) {
  return {{"kind", "carry"}, {"stage", "failed"}, {"code", std::string(code)}};
}

}  // namespace

bool AppService::close_store_of(const fs::path& folder) {
  auto opened = opened_.lock();
  if (!opened) return false;
  const std::optional<fs::path>& open = (*opened)->folder;
  if (open && std::equal(open->begin(), open->end(), folder.begin(), folder.end())) {
    (*opened)->store.reset();
    (*opened)->folder.reset();
  }
  return true;
}

void AppService::start_carrying() {
  Carry idle = Carry::Idle;
  if (!carrying_.compare_exchange_strong(idle, Carry::Deciding)) return;
  runtime_->outside([self = shared_from_this()] { self->carry_up(); });
}

void AppService::carry_up() {
  const auto end = [this] { carrying_.store(Carry::Idle); };
  // After a failure the next attempt comes no sooner than a minute later.
  // (A thread of its own, which a service that goes meanwhile does not wait for.)
  const auto pause_then_end = [this] {
    carrying_.store(Carry::Paused);
    std::thread([weak = weak_from_this()] {
      for (int i = 0; i < 600; ++i) {
        if (weak.expired()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      if (const std::shared_ptr<AppService> service = weak.lock()) service->carrying_.store(Carry::Idle);
    }).detach();
  };
  const std::optional<fs::path> folder = account_->folder();
  if (!folder) return end();
  const fs::path store = *folder / "notebooks.sqlite3";
  const auto same = [&](const fs::path& other) { return std::equal(other.begin(), other.end(), folder->begin(), folder->end()); };
  // A carry verified before whose setting aside failed is not sent again.
  std::optional<json::Value> verified;
  if (auto opened = opened_.lock(); opened && (*opened)->verified && same((*opened)->verified->folder))
    verified = (*opened)->verified->mark;
  if (!verified && window::asking(*folder) && present(store)) {
    const std::optional<std::int64_t> count = count_notebooks(store);
    if (!count) {
      // Unreadable for now (busy, damaged): the question stays open and the
      // store stays where it is.
      emit(failed("carry_error"));
      return pause_then_end();
    }
    if (*count >= 1) {
      emit({{"kind", "carry"}, {"stage", "ask"}, {"notebooks", *count}});
      return end();
    }
    (void)::unlink(window::named(*folder, "carry-ask").c_str());
  }
  emit({{"kind", "carry"}, {"stage", "sending"}});
  json::Value mark = {{"at", account::now().value_or(0)}, {"notebooks", 0}, {"photographs", 0}};
  if (verified) {
    mark = std::move(*verified);
  } else if (present(store)) {
    // Notebooks to send (or a store that cannot tell): the upload may take
    // long, and readings answer from the device's notebooks meanwhile.
    if (const std::optional<std::int64_t> count = count_notebooks(store); !count || *count > 0)
      carrying_.store(Carry::Sending);
    app::Result<json::Value> carried = window::carry(store, *folder, *account_);
    if (!carried) {
      std::cerr << "lumaro: the store was not carried up: " << carried.error().code << " ("
                << carried.error().message << ")\n";
      emit(failed(carried.error().code));
      return pause_then_end();
    }
    mark = std::move(*carried);
    verified = mark;
  }
  {
    auto opened = opened_.lock();
    if (!opened) {
      emit(failed("storage_unavailable"));
      return end();
    }
    const std::optional<fs::path>& open = (*opened)->folder;
    if (open && same(*open)) {
      (*opened)->store.reset();
      (*opened)->folder.reset();
    }
    if (app::Status aside = window::set_aside(*folder, mark); !aside) {
      json::Value event = failed(aside.error().code);
      if (verified) {
        // The pages are in the account: what is left is this device's side.
        event["verified"] = true;
        (*opened)->verified = Opened::Verified{*folder, mark, aside.error()};
      }
      emit(event);
      return end();
    }
    (*opened)->verified.reset();
  }
  std::map<std::string, std::vector<std::int64_t>> by_notebook;
  for (const auto& [request, notebook] : accounts::readings_read(*folder)) by_notebook[notebook].push_back(request);
  for (const auto& [notebook, requests] : by_notebook)
    (void)window::forward(*account_, "account_link_readings", {{"notebookId", notebook}, {"requests", requests}},
                          [this](const json::Value& e) { emit(e); }, offline_);
  const json::Value* notebooks = json::member(mark, "notebooks");
  emit({{"kind", "carried"}, {"notebooks", notebooks != nullptr ? *notebooks : json::Value(nullptr)}});
  end();
}

std::optional<model::AppError> AppService::unset_aside(const fs::path& folder) {
  auto opened = opened_.lock();
  if (!opened || !(*opened)->verified) return std::nullopt;
  const fs::path& kept = (*opened)->verified->folder;
  if (!std::equal(kept.begin(), kept.end(), folder.begin(), folder.end())) return std::nullopt;
  return (*opened)->verified->failure;
}

Answer AppService::carry_answer(const json::Value& args) {
  const std::optional<fs::path> folder = account_->folder();
  // Without an online account (no service, nobody signed in) there is no
  // question to answer: the open folder is then this device's own, and its
  // store is never set aside.
  if (!folder || !account_->signed_in())
    return std::unexpected(model::AppError("signed_out", "Enter your account to open your pages."));
  const fs::path asking = window::named(*folder, "carry-ask");
  const bool open_question = present(asking);
  const accounts::Before question = accounts::before_write(asking);
  (void)::unlink(asking.c_str());
  const json::Value* keep = json::member(args, "keep");
  if (keep != nullptr && keep->is_boolean() && keep->get<bool>()) {
    // Pages declined earlier, asked for again: the store they were set aside
    // in is the live one again (its mark stays, naming nothing there), and
    // the carry takes it up as it would a first time.
    if (!open_question && window::declined(*folder)) {
      const window::LeftHere left = window::left_here(*folder);
      const std::optional<json::Value> mark = window::carried_mark(*folder);
      const std::string* kept_as = mark ? json::text_member(*mark, "keptAs") : nullptr;
      if (kept_as != nullptr && left.any() && !present(*folder / "notebooks.sqlite3") &&
          std::find(left.stores.begin(), left.stores.end(), *kept_as) != left.stores.end()) {
        for (const std::string_view suffix : {"-shm", "-wal", ""}) {
          const fs::path from = *folder / (*kept_as + std::string(suffix));
          if (present(from) && ::rename(from.c_str(), (*folder / ("notebooks.sqlite3" + std::string(suffix))).c_str()) != 0)
            return std::unexpected(accounts::file_failure(errno));
        }
      }
    }
    start_carrying();
    return json::Value{{"ok", true}};
  }
  if (auto opened = opened_.lock()) {
    (*opened)->store.reset();
    (*opened)->folder.reset();
  }
  const json::Value declined = {
      {"at", account::now().value_or(0)}, {"declined", true}, {"notebooks", 0}, {"photographs", 0}};
  if (app::Status aside = window::set_aside(*folder, declined); !aside) {
    // Nothing was set aside: the question stays open and the store opens
    // again where it was.
    (void)accounts::put_back(asking, question);
    (void)follow_account();
    return std::unexpected(aside.error());
  }
  emit({{"kind", "carried"}, {"notebooks", 0}});
  return json::Value{{"ok", true}};
}

void AppService::listen_service() {
  if (listening_->exchange(true)) return;
  std::weak_ptr<AppService> weak = weak_from_this();
  std::shared_ptr<std::atomic<bool>> listening = listening_;
  std::thread([weak, listening] {
    const auto pause = [&weak] {
      for (int i = 0; i < 50; ++i) {
        if (weak.expired()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      return true;
    };
    for (;;) {
      std::optional<account::EventsRequest> request;
      {
        const std::shared_ptr<AppService> service = weak.lock();
        if (!service || !service->account().remote()) break;
        request = service->account().events_request();
      }
      if (request) {
        struct Stream : providers::Receiver {
          std::weak_ptr<AppService> service;
          window::EventText text;
          std::string buffer;
          Flow head(const providers::Head& head) override {
            return head.status >= 200 && head.status <= 299 ? Flow::More : Flow::Stop;
          }
          Flow chunk(std::string_view bytes) override {
            text.feed(bytes, buffer);
            const std::vector<json::Value> events = window::events_in(buffer);
            const std::shared_ptr<AppService> held = service.lock();
            if (!held) return Flow::Stop;
            // The service's own events only: nothing it sends passes for
            // this device's network state, carry or requests.
            for (const json::Value& event : events)
              if (window::passes(event)) held->emit(event);
            // No event has ended in a megabyte: the stream is dropped.
            return buffer.size() > window::kEventBufferLimit ? Flow::Stop : Flow::More;
          }
        } stream;
        stream.service = weak;
        (void)request->client->exchange(request->request, stream, {}, std::nullopt);
      }
      if (!pause()) break;
    }
    listening->store(false);
  }).detach();
}

}  // namespace lumaro::service
