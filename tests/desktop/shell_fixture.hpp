// A shell without a window: a fake window layer that records what the logic
// asks of it, the shared state over a real service runtime, and a way to call
// commands as the page does and wait for their answers.
#pragma once

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/service/service.hpp"
#include "desktop/bridge.hpp"
#include "desktop/shell.hpp"
#include "desktop/state.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro::desktop::testing {

class FakeShell final : public Shell {
 public:
  bool emit(std::string_view event, const json::Value& payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(event), payload);
    return true;
  }
  void ask_to_close(std::move_only_function<void(bool heard)> answered) override {
    emit("lumaro-close-requested", nullptr);
    answered(listening_);
  }
  void request_exit(int status) override {
    std::lock_guard lock(mutex_);
    exits_.push_back(status);
  }
  bool open_link(const std::string& url) override {
    std::lock_guard lock(mutex_);
    links_.push_back(url);
    return opener_works_;
  }

  std::optional<std::string> choose_export_place(const std::string& name, const SaveWords& words) override {
    std::lock_guard lock(mutex_);
    proposed_.push_back(name);
    dialog_words_.push_back(words);
    return export_place_;
  }

  std::vector<std::pair<std::string, json::Value>> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<int> exits() {
    std::lock_guard lock(mutex_);
    return exits_;
  }
  std::vector<std::string> links() {
    std::lock_guard lock(mutex_);
    return links_;
  }
  void set_opener_works(bool works) { opener_works_ = works; }
  // What the export's save dialog answers (none: closed without a choice).
  void set_export_place(std::optional<std::string> place) { export_place_ = std::move(place); }
  // The names the save dialog was opened with.
  std::vector<std::string> proposed() {
    std::lock_guard lock(mutex_);
    return proposed_;
  }
  // The words the save dialog was opened with.
  std::vector<SaveWords> dialog_words() {
    std::lock_guard lock(mutex_);
    return dialog_words_;
  }
  // Whether the page listens for "lumaro-close-requested".
  void set_listening(bool listening) { listening_ = listening; }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, json::Value>> events_;
  std::vector<int> exits_;
  std::vector<std::string> links_;
  std::vector<std::string> proposed_;
  std::vector<SaveWords> dialog_words_;
  std::optional<std::string> export_place_;
  bool opener_works_ = true;
  bool listening_ = true;
};

class ShellFixture {
 public:
  ShellFixture() : ShellFixture(std::make_unique<lumaro::testing::ServiceFixture>()) {}
  // With these outside-service settings (fakes on 127.0.0.1).
  explicit ShellFixture(std::map<std::string, std::string> environment)
      : ShellFixture(std::make_unique<lumaro::testing::ServiceFixture>(std::move(environment))) {}
  explicit ShellFixture(std::unique_ptr<lumaro::testing::ServiceFixture> owned)
      : services_(std::move(owned)), services(*services_), state(shell, services.runtime()) {
    state.started_at_ms = 1'700'000'000'123ull;
    state.environment = [](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "LANG") return "pt_PT.UTF-8";
      return std::nullopt;
    };
  }
  ~ShellFixture() {
    // As at quit: the store is released, then the runtime ends (running the
    // tasks still queued, which use the state and its store runtime) before
    // the state does.
    release_store(state);
    services_.reset();
  }

  // Registers the runtime as the set-up hook does, after its first opening.
  void register_runtime(OpenOutcome outcome, std::optional<std::filesystem::path> folder = std::nullopt) {
    Runtime runtime(folder ? folder : std::optional(services.data()), "notebook");
    runtime.finish_open(std::move(outcome));
    state.runtime = std::make_unique<Guarded<Runtime>>(std::move(runtime));
  }
  void register_ready() { register_runtime(services.open()); }

  // Calls a command as the page does; waits for its one answer.
  Reply call(std::string_view name, json::Value payload = json::Value::object()) {
    auto promise = std::make_shared<std::promise<Reply>>();
    auto answer = promise->get_future();
    handle_command(state, name, std::move(payload), [promise](Reply reply) { promise->set_value(std::move(reply)); });
    if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
      throw std::runtime_error("no answer to " + std::string(name));
    return answer.get();
  }

  std::shared_ptr<service::AppService> service() {
    auto held = state.runtime->lock();
    return *(*held)->service();
  }

  FakeShell shell;

 private:
  std::unique_ptr<lumaro::testing::ServiceFixture> services_;

 public:
  lumaro::testing::ServiceFixture& services;
  AppState state;
};

inline json::Value args(json::Value inner) {
  json::Value payload = json::Value::object();
  payload["args"] = std::move(inner);
  return payload;
}

}  // namespace lumaro::desktop::testing
