// A fake page-photo service on 127.0.0.1 for the tests that read pages and
// rows of ink: one address of it (pages by default, or the hand-row reader's)
// answers every request with the reply the test sets, after the pause it sets;
// a request sent to any other address fails.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "app/providers/providers.hpp"
#include "tests/support/fake_service.hpp"

namespace lumaro::service::testing_support {

using namespace std::chrono_literals;
using lumaro::testing::FakeService;

constexpr std::string_view kAppId = "mathpix-id-1234";
constexpr std::string_view kAppKey = "mathpix-key-secret-5678";

// What the fake page-photo service answers next.
struct Reply {
  int status = 200;
  std::string body = R"({"text":"x + 1 = 2","line_data":[{"type":"text"}],"confidence":0.8,"request_id":"r1"})";
  std::chrono::milliseconds pause{0};
};

class FakePagePhotos {
 public:
  explicit FakePagePhotos(bool serve = true, const std::string& path = "/v3/text", Reply first = Reply{})
      : reply_(std::move(first)) {
    fake_.server().Post(path, [this](const httplib::Request& request, httplib::Response& response) {
      fake_.keep(request);
      Reply reply;
      {
        std::lock_guard lock(mutex_);
        reply = reply_;
      }
      const auto until = std::chrono::steady_clock::now() + reply.pause;
      while (std::chrono::steady_clock::now() < until && !stopping_.load()) std::this_thread::sleep_for(5ms);
      response.status = reply.status;
      response.set_content(reply.body, "application/json");
    });
    if (serve) fake_.start();
  }
  void start() { fake_.start(); }
  ~FakePagePhotos() { stopping_.store(true); }
  void reply(Reply next) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(next);
  }
  // The page-reading address (the hand-row reader's is made from it).
  std::string url() const { return fake_.url("/v3/text"); }
  std::size_t asked() { return fake_.received().size(); }
  FakeService& fake() { return fake_; }

 private:
  std::mutex mutex_;
  Reply reply_;
  std::atomic<bool> stopping_{false};
  FakeService fake_;  // last: stopped before what its handler reads
};

inline providers::Providers page_readers(const std::string& url, bool keys = true) {
  providers::Providers made;
  made.client = providers::HttpClient::make();
  made.page_endpoint = url;
  if (keys) {
    made.mathpix_app_id = std::string(kAppId);
    made.mathpix_app_key = std::string(kAppKey);
  }
  return made;
}

}  // namespace lumaro::service::testing_support
