// The one HTTP client of the outside services, and the control every outside
// call runs under.
//
// Every call follows one sequence: cancel check, client check, send, status
// rule, provider request id, bounded answer. `exchange` runs one request on the
// calling thread (an outside worker, never a command thread) and hands the
// answer's head and body chunks to a Receiver as they arrive; it races the
// exchange against the cancel signal and a deadline, polling the cancel signal
// first, then the exchange, then the deadline, so that a cancellation wins over
// a result that arrives at the same moment and a result wins over a deadline
// that passes at the same moment.
//
// The client has a connect time-out of 10 seconds, follows no redirect (a
// redirect answer fails by the status rule) and never retries. Keys travel
// only in request headers: nothing here logs a header, a body or an error
// text of the library, and libcurl's verbose mode is never switched on.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/provider_error.hpp"
#include "app/runtime/watch.hpp"

namespace lumaro::providers {

using Headers = std::vector<std::pair<std::string, std::string>>;  // names in lower case, in arrival order

// The head of an answer: its final status and headers.
struct Head {
  long status = 0;
  Headers headers;

  // The first header of that (lower-case) name.
  std::optional<std::string_view> header(std::string_view name) const;
};

// What a service does with the answer as it arrives. Each step answers
// whether to go on; a receiver that stops keeps its own outcome.
class Receiver {
 public:
  enum class Flow { More, Stop };
  virtual ~Receiver() = default;
  virtual Flow head(const Head& head) = 0;
  virtual Flow chunk(std::string_view bytes) = 0;
  // Called between waits for more of the answer (at least every 20 ms while
  // the exchange runs), so that a receiver can act on time passing even when
  // nothing arrives.
  virtual void idle() {}
};

// How one exchange ended.
struct Ended {
  enum class How {
    Stopped,   // the receiver stopped it (its outcome is the receiver's)
    Finished,  // the body ended
    Failed,    // a transport failure, or cancel / time-out (`error`)
  };
  How how = How::Finished;
  std::optional<ProviderError> error;
};

struct Request {
  std::string url;
  std::vector<std::string> headers;  // "Name: value", sent in this order
  std::string body;
  std::string method = "POST";  // "GET" sends no body; any other method sends `body`
};

class HttpClient {
 public:
  // Nothing when the library cannot start.
  static std::shared_ptr<HttpClient> make();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // One exchange under the cancel signal and a deadline (none: no limit).
  Ended exchange(const Request& request, Receiver& receiver, const service::WatchReceiver& cancel,
                 std::optional<std::chrono::steady_clock::time_point> deadline);

  struct Shared;

 private:
  HttpClient();
  std::unique_ptr<Shared> shared_;
};

// ---- the shared helpers of every call ----

ProviderError provider_error(std::string_view code, std::string_view message);
ProviderError canceled();
// The time-out of `controlled`: the call as a whole took too long.
ProviderError call_timed_out();
ProviderError transport_unavailable();
ProviderError response_limit();
ProviderError invalid_provider_response();

// Nothing for 200 to 299; otherwise the failure of the status rule.
std::optional<ProviderError> status_error(long status);

// A provider request id may be 1 to 128 bytes of ASCII letters, digits, "-",
// "." and "_", and must not contain any of `secrets`.
bool safe_request_id(std::string_view id, const std::vector<std::string_view>& secrets);
// "x-request-id", else "request-id", when visible ASCII (tabs allowed) and safe.
std::optional<std::string> header_request_id(const Head& head, const std::vector<std::string_view>& secrets);

// A media type's part before ";", trimmed; empty when the header is absent or
// holds anything but visible ASCII and tabs.
std::string media_type(const Head& head);

// A body read whole under a byte limit.
class BoundedBody : public Receiver {
 public:
  explicit BoundedBody(std::size_t limit) : limit_(limit) {}
  Flow head(const Head& head) override;
  Flow chunk(std::string_view bytes) override;

  const Head& answer_head() const { return head_; }
  std::string& bytes() { return bytes_; }
  // The status failure or "response_limit" that stopped the reading.
  const std::optional<ProviderError>& failure() const { return failure_; }

 private:
  std::size_t limit_;
  Head head_;
  std::string bytes_;
  std::optional<ProviderError> failure_;
};

// The status once the head is there, and the whole body as it came.
class WholeBody : public Receiver {
 public:
  Flow head(const Head& head) override {
    status_ = head.status;
    return Flow::More;
  }
  Flow chunk(std::string_view bytes) override {
    body_.append(bytes);
    return Flow::More;
  }
  std::optional<long> status() const { return status_; }
  const std::string& body() const { return body_; }

 private:
  std::optional<long> status_;
  std::string body_;
};

// Whole milliseconds since `start`, saturating.
std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start);

}  // namespace lumaro::providers
