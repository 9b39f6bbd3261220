// A fake outside service on 127.0.0.1 for the tests of the outside-service
// clients: a cpp-httplib server on a free port, running on its own thread
// from construction to destruction. Tests add handlers before `start`, and
// the handlers may misbehave on purpose (slow starts, streams that stop
// mid-way, wrong statuses and media types).
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumaro::testing {

class FakeService {
 public:
  // Each answer closes its connection: stop() then ends at once, where a
  // connection kept alive for the client's next request would hold it for
  // the server's keep-alive time (5 s).
  FakeService() {
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
  }
  ~FakeService() { stop(); }
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  httplib::Server& server() { return server_; }
  void start() {
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // The socket listens from the constructor on, so connections wait in its
    // queue until the loop runs; this only keeps stop() from racing the start.
    for (int i = 0; i < 1000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void stop() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int port() const { return port_; }

  // Everything the fake received: each request's headers and body, in order.
  struct Received {
    httplib::Headers headers;
    std::string body;
  };
  void keep(const httplib::Request& request) {
    std::lock_guard lock(mutex_);
    received_.push_back({request.headers, request.body});
  }
  std::vector<Received> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Received> received_;
};

// A server-sent event carrying `data`.
inline std::string sse(const std::string& data) { return "data: " + data + "\n\n"; }

// A chat-completion event with one piece of text (and a finish reason).
inline std::string delta(const std::string& text, const std::string& finish = "") {
  std::string escaped;
  for (const char c : text) {
    if (c == '"' || c == '\\') escaped.push_back('\\');
    escaped.push_back(c);
  }
  std::string data = R"({"id":"chat-1","choices":[{"index":0,"delta":{"content":")" + escaped + "\"}";
  if (!finish.empty()) data += R"(,"finish_reason":")" + finish + "\"";
  data += "}]}";
  return sse(data);
}

}  // namespace lumaro::testing
