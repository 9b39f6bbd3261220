// A fake of the online notebook and live tutoring endpoints on 127.0.0.1,
// shared by the tests of the online notebook window, the carry, the voice
// clips and live tutoring. Only the session "Bearer s1" is let in (else 401
// "session").
//   POST /v1/notebook/<name>            {"ok": true, "value": {"name", "args"}}, or the
//                                       answer `answer(name, ...)` set, or what the
//                                       stand-in given to `serve` answers; "offline"
//                                       mode answers the service's "offline" code
//   GET  /v1/notebook/events            server-sent events: the pieces of `events`, one
//                                       write each, then the stream ends (a drop)
//   POST /v1/notebook/upload/<id>?offset=n   keeps the piece; `refuse_pieces(n, word)`
//                                       refuses the next n pieces with 507 {"error": word}
//   POST /v1/notebook/upload/<id>/end   {"ok": true, "value": {"verified", "notebooks",
//                                       "photographs", "entered", "kept"}}: verified when
//                                       the pieces make the sha256 and size sent
//   POST /v1/live/sessions/<id>/listen  {"ticket": `ticket`}
//   any other /v1/live/... path         {"method", "path", "body"} echoed
//   GET  /media/voice/<clip>            the clip's bytes from `clips`, else 404
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/digest/digest.hpp"
#include "core/json/json.hpp"
#include "tests/support/fake_service.hpp"

namespace lumaro::testing {

class FakeNotebook {
 public:
  struct Sent {
    std::string method;
    std::string path;  // with its query
    httplib::Headers headers;
    std::string body;
    std::string header(const std::string& name) const {
      const auto found = headers.find(name);
      return found == headers.end() ? std::string("<none>") : found->second;
    }
  };

  FakeNotebook() {
    auto& server = fake_.server();
    server.Post(R"(/v1/notebook/upload/([^/]+)/end)", [this](const auto& q, auto& r) {
      if (!keep(q, r)) return;
      std::lock_guard hold(mutex_);
      std::string whole;
      for (const auto& [offset, piece] : pieces_) {
        if (offset != whole.size()) break;
        whole += piece;
      }
      const json::Value body = json::parse(q.body).value_or(json::Value::object());
      const bool verified = body.value("sha256", std::string()) == digest::sha256_hex(whole) &&
                            body.value("size", std::uint64_t{0}) == whole.size();
      if (end_word_) {
        answer(r, 200, {{"ok", false}, {"error", {{"code", *end_word_}}}});
        return;
      }
      answer(r, 200,
             {{"ok", true},
              {"value",
               {{"verified", verified}, {"notebooks", notebooks_}, {"photographs", 3}, {"entered", "e"}, {"kept", "k"}}}});
    });
    server.Post(R"(/v1/notebook/upload/([^/]+))", [this](const auto& q, auto& r) {
      if (!keep(q, r)) return;
      std::lock_guard hold(mutex_);
      if (refusals_ > 0) {
        --refusals_;
        answer(r, 507, word_.empty() ? json::Value::object() : json::Value{{"error", word_}});
        return;
      }
      pieces_[std::stoull(q.get_param_value("offset"))] = q.body;
      r.status = 204;
    });
    server.Get("/v1/notebook/events", [this](const auto& q, auto& r) {
      if (!keep(q, r)) return;
      std::vector<std::string> pieces;
      {
        std::lock_guard hold(mutex_);
        pieces = events_;
        ++event_connections_;
      }
      r.status = 200;
      r.set_chunked_content_provider("text/event-stream", [pieces](std::size_t, httplib::DataSink& sink) {
        for (const std::string& piece : pieces) {
          sink.write(piece.data(), piece.size());
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        sink.done();
        return true;
      });
    });
    server.Post(R"(/v1/notebook/([a-z_0-9]+))", [this](const auto& q, auto& r) {
      if (!keep(q, r)) return;
      std::unique_lock hold(mutex_);
      const std::string name = q.matches[1];
      if (offline_) return answer(r, 200, {{"ok", false}, {"error", {{"code", "offline"}, {"message", "x"}}}});
      if (auto it = answers_.find(name); it != answers_.end()) {
        r.status = it->second.first;
        r.set_content(it->second.second, "application/json");
        return;
      }
      if (served_) {
        // Answered without the lock: a stand-in's command may take a while,
        // and the test reads what was sent meanwhile.
        const Served served = served_;
        const json::Value args = json::parse(q.body).value_or(json::Value(nullptr));
        hold.unlock();
        answer(r, 200, served(name, args));
        return;
      }
      answer(r, 200,
             {{"ok", true},
              {"value", {{"name", name}, {"args", json::parse(q.body).value_or(json::Value(nullptr))}, {"n", ++count_}}}});
    });
    server.Post(R"(/v1/live/sessions/([^/]+)/listen)", [this](const auto& q, auto& r) {
      if (!keep(q, r)) return;
      std::lock_guard hold(mutex_);
      answer(r, 200, ticket_ ? json::Value{{"ticket", *ticket_}} : json::Value{{"other", 1}});
    });
    const auto echo = [this](const httplib::Request& q, httplib::Response& r) {
      if (!keep(q, r)) return;
      std::lock_guard hold(mutex_);
      if (voice_) {
        r.status = 200;
        r.set_content(voice_->first, voice_->second);
        return;
      }
      answer(r, 200, {{"method", q.method}, {"path", q.path}, {"body", q.body}});
    };
    server.Get(R"(/v1/live/.*)", echo);
    server.Post(R"(/v1/live/.*)", echo);
    server.Put(R"(/v1/live/.*)", echo);
    server.Delete(R"(/v1/live/.*)", echo);
    server.Get(R"(/media/voice/(.*))", [this](const auto& q, auto& r) {
      std::lock_guard hold(mutex_);
      sent_.push_back({q.method, q.target, q.headers, q.body});
      const auto it = clips_.find(q.matches[1]);
      if (it == clips_.end()) return answer(r, 404, {{"error", "clip"}});
      r.status = 200;
      r.set_content(it->second, "audio/mpeg");
    });
    fake_.start();
  }

  std::string base() const { return fake_.url(""); }
  void stop() { fake_.stop(); }

  void answer(std::string name, int status, std::string body) {
    std::lock_guard hold(mutex_);
    answers_[std::move(name)] = {status, std::move(body)};
  }
  // The online notebook's commands answered by `served` (the whole body:
  // {"ok": true, "value": ...} or {"ok": false, "error": ...}), a stand-in
  // that keeps notebooks of its own, for every name `answer` did not set.
  using Served = std::function<json::Value(const std::string& name, const json::Value& args)>;
  void serve(Served served) {
    std::lock_guard hold(mutex_);
    served_ = std::move(served);
  }
  void set_offline(bool offline) {
    std::lock_guard hold(mutex_);
    offline_ = offline;
  }
  void set_events(std::vector<std::string> pieces) {
    std::lock_guard hold(mutex_);
    events_ = std::move(pieces);
  }
  int event_connections() {
    std::lock_guard hold(mutex_);
    return event_connections_;
  }
  void refuse_pieces(int times, std::string word) {
    std::lock_guard hold(mutex_);
    refusals_ = times;
    word_ = std::move(word);
  }
  void refuse_end(std::optional<std::string> word) {
    std::lock_guard hold(mutex_);
    end_word_ = std::move(word);
  }
  void set_notebooks(std::int64_t notebooks) {
    std::lock_guard hold(mutex_);
    notebooks_ = notebooks;
  }
  void set_ticket(std::optional<std::string> ticket) {
    std::lock_guard hold(mutex_);
    ticket_ = std::move(ticket);
  }
  void set_voice(std::optional<std::pair<std::string, std::string>> voice) {
    std::lock_guard hold(mutex_);
    voice_ = std::move(voice);
  }
  void add_clip(std::string path, std::string bytes) {
    std::lock_guard hold(mutex_);
    clips_[std::move(path)] = std::move(bytes);
  }
  std::vector<Sent> sent() {
    std::lock_guard hold(mutex_);
    return sent_;
  }
  std::vector<Sent> sent_to(std::string_view prefix) {
    std::vector<Sent> found;
    for (Sent& s : sent())
      if (s.path.starts_with(prefix)) found.push_back(std::move(s));
    return found;
  }

 private:
  static void answer(httplib::Response& response, int status, const json::Value& body) {
    response.status = status;
    response.set_content(json::write(body), "application/json");
  }
  bool keep(const httplib::Request& q, httplib::Response& r) {
    std::lock_guard hold(mutex_);
    sent_.push_back({q.method, q.target, q.headers, q.body});
    if (q.get_header_value("Authorization") != "Bearer s1") {
      answer(r, 401, {{"error", "session"}});
      return false;
    }
    return true;
  }

  std::mutex mutex_;
  std::vector<Sent> sent_;
  std::map<std::string, std::pair<int, std::string>> answers_;
  Served served_;
  bool offline_ = false;
  int count_ = 0;
  std::vector<std::string> events_;
  int event_connections_ = 0;
  std::map<std::uint64_t, std::string> pieces_;
  int refusals_ = 0;
  std::string word_;
  std::optional<std::string> end_word_;
  std::int64_t notebooks_ = 0;
  std::optional<std::string> ticket_ = "t1";
  std::optional<std::pair<std::string, std::string>> voice_;
  std::map<std::string, std::string> clips_;
  FakeService fake_;  // last: stopped before what its handlers read
};

}  // namespace lumaro::testing
