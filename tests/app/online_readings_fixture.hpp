// The online service's page and row readers, faked on 127.0.0.1, and an account client
// signed in to it: a register naming the account as current and an
// account.json holding its session, as a sign-in leaves them.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/account/account.hpp"
#include "tests/support/fake_service.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::testing {

inline constexpr std::string_view kSessionToken = "session-token-7f3a";
inline constexpr std::string_view kAccountId = "learner-1";

// What the fake page reader answers next.
struct ServiceReply {
  int status = 200;
  std::string body =
      R"({"request":12,"text":"y = 3","lines":[{"n":1}],"confidence":0.9,"providerRequestId":"svc-1","durationMs":40})";
  std::chrono::milliseconds pause{0};
};

class FakeReadings {
 public:
  FakeReadings() {
    fake_.server().Post("/v1/readings/row", [this](const httplib::Request& request, httplib::Response& response) {
      fake_.keep(request);
      std::string body;
      {
        std::lock_guard lock(mutex_);
        body = row_;
      }
      response.set_content(body, "application/json");
    });
    fake_.server().Post("/v1/readings/page", [this](const httplib::Request& request, httplib::Response& response) {
      fake_.keep(request);
      ServiceReply reply;
      {
        std::lock_guard lock(mutex_);
        reply = reply_;
      }
      const auto until = std::chrono::steady_clock::now() + reply.pause;
      while (std::chrono::steady_clock::now() < until && !stopping_.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      response.status = reply.status;
      response.set_content(reply.body, "application/json");
    });
    fake_.start();
  }
  ~FakeReadings() { stopping_.store(true); }
  void reply(ServiceReply next) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(next);
  }
  // What the fake row reader answers next (with status 200).
  void row_reply(std::string body) {
    std::lock_guard lock(mutex_);
    row_ = std::move(body);
  }
  // The service's base address: the paths follow it directly.
  std::string base() const { return fake_.url(""); }
  FakeService& fake() { return fake_; }
  void wait_received(std::size_t count) {
    for (int i = 0; i < 1000 && fake_.received().size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

 private:
  std::mutex mutex_;
  ServiceReply reply_;
  std::string row_ = R"({"latex":"x^{2}"})";
  std::atomic<bool> stopping_{false};
  FakeService fake_;  // last: stopped before what its handler reads
};

// The account folder of the signed-in learner under `data`.
inline std::filesystem::path account_folder(const std::filesystem::path& data) {
  return data / "accounts" / std::string(kAccountId);
}

inline std::unique_ptr<account::Account> signed_in_account(const std::filesystem::path& data, const std::string& base) {
  write_text(data / "accounts" / "known.json",
             R"({"current":"learner-1","accounts":[{"id":"learner-1","shown":"a•••@escola.pt","digest":"","pages":null,"used":0}]})");
  write_text(account_folder(data) / "account.json",
             R"({"session":")" + std::string(kSessionToken) + R"(","contact":"ana@escola.pt","locale":"pt-BR"})");
  return account::Account::with_config(data, account::Config{base});
}

}  // namespace lumaro::testing
