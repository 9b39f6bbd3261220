// A fake update service on 127.0.0.1 for the self-updater's tests: one
// manifest at the update endpoint of this build's target and arch, and the
// package at /package, served the way a test asks (whole, cut off half-way,
// late, longer than announced, without a length, or refused).
//
//   GET /v1/updates/linux/<arch>   204 until a manifest is set; then 200 and the
//                                  manifest, or the status given to `refuse`
//   GET /package                   the package, as `serve` says
//
// The manifest and the package may be changed while the service runs; every
// download of the package is counted.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "core/json/json.hpp"
#include "tests/support/fake_service.hpp"
#include "tests/support/update_signing.hpp"

namespace lumaro::testing {

// How the package is served.
enum class Serve {
  Whole,      // with its length, at once
  Truncated,  // its length announced, the connection dropped half-way
  Slow,       // with its length, after a pause of 1.5 s
  Longer,     // ten bytes more than the manifest's size (and a length that says so)
  NoLength,   // chunked, without a length
  CutShort,   // chunked, without a length, ending cleanly after half of it
  Refused,    // 503, no package
};

class FakeUpdates {
 public:
  // `arch` is the endpoint's processor name (desktop::updater::arch()).
  explicit FakeUpdates(std::string_view arch) {
    service.server().Get("/v1/updates/linux/" + std::string(arch),
                         [this](const httplib::Request&, httplib::Response& response) {
                           std::lock_guard lock(mutex);
                           if (manifest_status != 200) {
                             response.status = manifest_status;
                             return;
                           }
                           response.set_content(manifest, "application/json");
                         });
    service.server().Get("/package", [this](const httplib::Request&, httplib::Response& response) {
      std::string bytes;
      Serve how;
      {
        // Counted once the package is taken, so that a test that has seen
        // the count may offer another without changing this download.
        std::lock_guard lock(mutex);
        bytes = package;
        how = serve;
        ++downloads;
      }
      serve_package(std::move(bytes), how, response, served);
    });
    service.start();
  }

  // A manifest for `version` whose package is `bytes`, signed by `key`.
  void offer(const SigningKey& key, const std::string& version, const std::string& bytes, Serve how = Serve::Whole,
             const std::string& notes = "  Faster marking.\n\nNew lessons.  ") {
    json::Value body = json::Value::object();
    body["version"] = version;
    body["url"] = service.url("/package");
    body["signature"] = key.signature(bytes, version);
    body["notes"] = notes;
    body["size"] = bytes.size();
    body["pub_date"] = "2026-12-20T10:00:00Z";
    set(json::write(body), bytes, how);
  }
  // A manifest of the test's own text, and its package.
  void set(std::string text, std::string bytes = {}, Serve how = Serve::Whole) {
    std::lock_guard lock(mutex);
    manifest = std::move(text);
    manifest_status = 200;
    package = std::move(bytes);
    serve = how;
  }
  // The endpoint answers `status` from now on.
  void refuse(int status) {
    std::lock_guard lock(mutex);
    manifest_status = status;
  }
  // The package is served another way from now on.
  void serve_as(Serve how) {
    std::lock_guard lock(mutex);
    serve = how;
  }

  FakeService service;
  std::mutex mutex;
  std::string manifest;
  int manifest_status = 204;
  std::string package;
  Serve serve = Serve::Whole;
  std::atomic<int> downloads{0};
  // Packages written out whole by a provider of their length (slow ones
  // included), counted once their last byte is handed to the connection.
  std::shared_ptr<std::atomic<int>> served = std::make_shared<std::atomic<int>>(0);

 private:
  static void serve_package(std::string bytes, Serve how, httplib::Response& response,
                            std::shared_ptr<std::atomic<int>> served) {
    using namespace std::chrono_literals;
    switch (how) {
      case Serve::Whole:
        response.set_content(bytes, "application/octet-stream");
        return;
      case Serve::Refused:
        response.status = 503;
        return;
      case Serve::NoLength:
      case Serve::CutShort:
        if (how == Serve::CutShort) bytes.resize(bytes.size() / 2);
        response.set_chunked_content_provider("application/octet-stream",
                                              [bytes](std::size_t, httplib::DataSink& sink) {
                                                sink.write(bytes.data(), bytes.size());
                                                sink.done();
                                                return true;
                                              });
        return;
      case Serve::Truncated:
      case Serve::Slow:
      case Serve::Longer:
        break;
    }
    if (how == Serve::Longer) bytes += std::string(10, 'x');
    const std::size_t announced = bytes.size();
    response.set_content_provider(
        announced, "application/octet-stream", [bytes, how, served](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (how == Serve::Truncated) {
            sink.write(bytes.data(), bytes.size() / 2);
            return false;  // the connection drops half-way
          }
          if (how == Serve::Slow) std::this_thread::sleep_for(1500ms);
          sink.write(bytes.data() + offset, bytes.size() - offset);
          ++*served;
          return true;
        });
  }
};

}  // namespace lumaro::testing
