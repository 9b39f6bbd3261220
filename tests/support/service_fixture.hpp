// Builds an AppService over a fresh data folder with an environment of the
// test's choosing (never the process's) and the application's arms, or arms
// the test stands in, and runs tasks on its runtime.
#pragma once

#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "app/account/account.hpp"
#include "app/marking/commands.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/arms.hpp"
#include "app/service/service.hpp"
#include "core/json/json.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::testing {

// The value of a command's answer; a refusal throws, with its code and message.
inline json::Value ok(service::Answer answer) {
  if (!answer) throw std::runtime_error("command failed: " + answer.error().code + " " + answer.error().message);
  return std::move(*answer);
}

class ServiceFixture {
 public:
  explicit ServiceFixture(std::map<std::string, std::string> environment = {},
                          std::shared_ptr<service::ManualClock> clock = std::make_shared<service::ManualClock>())
      : environment_(std::move(environment)), clock_(std::move(clock)) {}

  ~ServiceFixture() {
    service_.reset();
    runtime_.reset();
  }

  // Runs `name` (an exact command name) by `arm` in every service built after
  // this (a stand-in for an arm whose subsystem is not in the test).
  void stand_in(std::string_view name, service::arms::Async arm) {
    arms_ = std::make_shared<const service::arms::Table>(arms_->with(name, {.async = arm}));
  }

  // Opens every service built after this over the data folder `data`, making
  // and receiving copies in `copies_place` (the process's own copies place,
  // copy::folder, when none is given), instead of the fixture's own folders.
  void folders(std::filesystem::path data, std::optional<std::filesystem::path> copies_place) {
    data_ = std::move(data);
    copies_place_ = std::move(copies_place);
  }

  // Opens every service built after this with these outside-service
  // settings (fakes on 127.0.0.1) instead of those of the environment.
  void provide(providers::Providers providers) { providers_ = std::move(providers); }

  // The service (built on first use); the test fails when it cannot be built.
  service::AppService& service() {
    if (!service_) {
      auto opened = open();
      if (!opened) throw std::runtime_error("the service did not open: " + opened.error().code);
      service_ = std::move(*opened);
    }
    return *service_;
  }

  app::Result<std::shared_ptr<service::AppService>> open() {
    auto env = environment_;
    auto sink = [this](const json::Value& event) {
      std::lock_guard lock(events_mutex_);
      events_.push_back(event);
    };
    service::AppService::Base base{.runtime = runtime_.get(),
                                   .clock = clock_,
                                   .computation_clock = clock_,
                                   .environment = [env](std::string_view name) -> std::optional<std::string> {
                                     const auto it = env.find(std::string(name));
                                     if (it == env.end()) return std::nullopt;
                                     return it->second;
                                   },
                                   .arms = arms_,
                                   .copies_place = copies_place_};
    if (providers_)
      return service::AppService::open_with_account(*providers_, sink,
                                                    account::Account::with_config(data_, std::nullopt),
                                                    std::move(base));
    return service::AppService::open_with_provider_file(data_, std::nullopt, sink, std::move(base));
  }

  service::Answer run(const std::string& name, json::Value args) { return service().run(name, std::move(args)); }

  // Ends the service as a finished runner does; the next use opens a new one
  // over the same data folder.
  void restart() { service_.reset(); }

  // Runs a task on a command thread and waits for its value.
  template <class T>
  T await(service::Task<T> task) {
    auto done = std::make_shared<std::promise<T>>();
    auto ready = done->get_future();
    auto pending = std::make_shared<std::optional<service::Task<T>>>(std::move(task));
    runtime_->post([done, pending]() mutable {
      service::start<T>(std::move(**pending), [done](T value) { done->set_value(std::move(value)); });
    });
    return ready.get();
  }

  service::Runtime& runtime() { return *runtime_; }
  service::ManualClock& clock() { return *clock_; }
  const TempDir& dir() const { return dir_; }
  const std::filesystem::path& data() const { return data_; }
  std::vector<json::Value> events() {
    std::lock_guard lock(events_mutex_);
    return events_;
  }

 private:
  TempDir dir_;
  std::filesystem::path data_ = dir_.path() / "data";
  std::optional<std::filesystem::path> copies_place_ = dir_.path() / "copies";
  std::map<std::string, std::string> environment_;
  std::shared_ptr<service::ManualClock> clock_;
  std::shared_ptr<const service::arms::Table> arms_ = service::marking::commands();
  std::optional<providers::Providers> providers_;
  std::unique_ptr<service::Runtime> runtime_ = std::make_unique<service::Runtime>();
  std::shared_ptr<service::AppService> service_;
  std::mutex events_mutex_;
  std::vector<json::Value> events_;
};

}  // namespace lumaro::testing
