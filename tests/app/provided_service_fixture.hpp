// An application service opened over a fresh data folder with the providers a
// test gives it (fakes on 127.0.0.1) and the application's whole command
// table, keeping every event it sends: the base of
// the request and page-extraction tests, which talk to fake outside services.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/base/connection.hpp"
#include "app/marking/commands.hpp"
#include "app/runtime/clock.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/runner.hpp"
#include "app/service/service.hpp"
#include "core/support/clock.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::service::testing_support {

class ProvidedServiceTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (service_) service_->shutdown();
    service_.reset();
    runtime_.reset();
  }

  // Opens the service (again, when a test changes its providers) on its own
  // runtime over the same data folder; without an account client of the
  // test's own, a local one over that folder. The calculations' budgets take
  // their two seconds on `computations`, which stands still unless a test
  // gives another: what these tests check is the answer, which a busy
  // machine must not turn into a time limit.
  void open(providers::Providers providers, std::unique_ptr<account::Account> account = nullptr,
            std::shared_ptr<const Clock> clock = system_clock(),
            const guides::ProfileTable* guide_profiles = nullptr,
            std::shared_ptr<const core::MonotonicClock> computations = std::make_shared<ManualClock>()) {
    if (!account) account = account::Account::with_config(dir_.path() / "data", std::nullopt);
    runtime_ = std::make_unique<Runtime>();
    auto opened = AppService::open_with_account(
        std::move(providers),
        [this](const json::Value& event) {
          std::lock_guard lock(mutex_);
          events_.push_back(event);
          changed_.notify_all();
        },
        std::move(account), AppService::Base{.runtime = runtime_.get(),
                         .clock = std::move(clock),
                         .computation_clock = std::move(computations),
                         .arms = marking::commands(),
                         .guide_profiles = guide_profiles});
    ASSERT_TRUE(opened.has_value());
    service_ = std::move(*opened);
  }

  // The "ok" value of one command sent through the command runner as a line;
  // any other answer fails the test.
  json::Value ok(std::string_view command, json::Value args) {
    const std::optional<std::string> out =
        run_line(*service_, json::write(json::Value{{"command", command}, {"args", std::move(args)}}));
    const json::Value answer = out ? json::Value::parse(*out) : json::Value();
    EXPECT_TRUE(answer.contains("ok")) << command << ": " << answer.dump();
    return answer.value("ok", json::Value());
  }

  // The first column of the row `sql` finds for the id, or "<none>".
  std::string stored(std::string_view sql, const std::string& id) {
    auto guard = service_->store();
    auto found = (*guard)->connection().query_row(sql, id, [](const base::Row& row) { return row.get<std::string>(0); });
    return found ? *found : std::string("<none>");
  }

  lumaro::testing::TempDir dir_;
  std::unique_ptr<Runtime> runtime_;
  std::shared_ptr<AppService> service_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<json::Value> events_;
  int next_ = 0;
};

}  // namespace lumaro::service::testing_support
