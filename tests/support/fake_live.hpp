// A fake of the live session listener's WebSocket on 127.0.0.1 (Boost.Beast,
// plain ws), which also answers the ticket request (any plain HTTP request:
// {"ticket": "t 1/x"}). Each connection's target is kept; every binary message is
// answered with the text {"bytes": n}; the text {"type":"done"} with a text
// that is no JSON, a binary message, the text "\"said\"" and {"final": true}
// (the hostile frames among them carry nothing for the page). In `silent`
// mode the fake accepts the connection and then neither reads nor answers
// pings (a peer that stops answering); `close_after` closes from the
// service's side after that many messages.
#pragma once

#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumaro::testing {

class FakeLive {
 public:
  FakeLive() : acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeLive() {
    stopping_.store(true);
    // A blocking accept does not wake when its acceptor closes: one last
    // connection wakes it.
    boost::system::error_code ignored;
    boost::asio::io_context waking;
    boost::asio::ip::tcp::socket knock(waking);
    knock.connect(acceptor_.local_endpoint(), ignored);
    if (thread_.joinable()) thread_.join();
    acceptor_.close(ignored);
    if (thread_.joinable()) thread_.join();
    for (std::thread& t : connections_)
      if (t.joinable()) t.join();
  }
  FakeLive(const FakeLive&) = delete;
  FakeLive& operator=(const FakeLive&) = delete;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }
  void set_silent(bool silent) { silent_.store(silent); }
  void close_after(int messages) { close_after_.store(messages); }

  std::vector<std::string> targets() {
    std::lock_guard hold(mutex_);
    return targets_;
  }
  // What each connection received, "b:<size>" for binary and "t:<text>" for text.
  std::vector<std::string> received() {
    std::lock_guard hold(mutex_);
    return received_;
  }

 private:
  void serve() {
    while (!stopping_.load()) {
      boost::system::error_code ec;
      boost::asio::ip::tcp::socket socket(io_);
      acceptor_.accept(socket, ec);
      if (ec || stopping_.load()) return;
      connections_.emplace_back([this, s = std::move(socket)]() mutable { talk(std::move(s)); });
    }
  }

  void talk(boost::asio::ip::tcp::socket socket) {
    namespace websocket = boost::beast::websocket;
    try {
      websocket::stream<boost::asio::ip::tcp::socket> ws(std::move(socket));
      boost::beast::http::request<boost::beast::http::string_body> request;
      boost::beast::flat_buffer head;
      boost::beast::http::read(ws.next_layer(), head, request);
      {
        std::lock_guard hold(mutex_);
        targets_.emplace_back(request.target());
      }
      if (!websocket::is_upgrade(request)) {
        // The ticket request of the same service.
        namespace http = boost::beast::http;
        http::response<http::string_body> response{http::status::ok, request.version()};
        response.set(http::field::content_type, "application/json");
        response.keep_alive(false);
        response.body() = R"({"ticket":"t 1/x"})";
        response.prepare_payload();
        http::write(ws.next_layer(), response);
        return;
      }
      ws.accept(request);
      if (silent_.load()) {
        while (!stopping_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
      }
      int seen = 0;
      for (;;) {
        boost::beast::flat_buffer buffer;
        ws.read(buffer);
        const std::string data = boost::beast::buffers_to_string(buffer.data());
        const bool text = ws.got_text();
        {
          std::lock_guard hold(mutex_);
          received_.push_back(text ? "t:" + data : "b:" + std::to_string(data.size()));
        }
        ++seen;
        if (close_after_.load() > 0 && seen >= close_after_.load()) {
          ws.close(websocket::close_code::normal);
          return;
        }
        if (!text) {
          ws.text(true);
          ws.write(boost::asio::buffer("{\"bytes\":" + std::to_string(data.size()) + "}"));
          continue;
        }
        ws.text(true);
        ws.write(boost::asio::buffer(std::string("not json {")));
        ws.binary(true);
        ws.write(boost::asio::buffer(std::string("\x01\x02")));
        ws.text(true);
        ws.write(boost::asio::buffer(std::string("\"said\"")));
        ws.write(boost::asio::buffer(std::string("{\"final\":true}")));
      }
    } catch (...) {
    }
  }

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> silent_{false};
  std::atomic<int> close_after_{0};
  std::mutex mutex_;
  std::vector<std::string> targets_;
  std::vector<std::string> received_;
  std::vector<std::thread> connections_;
  std::thread thread_;
};

}  // namespace lumaro::testing
