/*
 * Runs single HTTP exchanges over libcurl and turns statuses, transport errors, cancellations and
 * time-outs into the failures that callers return. `exchange` drives its own multi handle on the
 * calling thread; inside curl_multi_perform, `on_header` collects the head and `on_body` hands it
 * to the receiver once, before the first chunk. The `Exchange` record carries that progress
 * between the callbacks and the loop, which reads `stopped` to tell a receiver's refusal from a
 * network failure. The share handle made in `HttpClient::make` outlives the calls. The helpers at
 * the end apply the status rule, filter request ids and gather a body under a limit.
 */
#include "app/providers/client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <mutex>

namespace lumaro::providers {

// The connection cache, DNS cache and TLS sessions shared by every exchange,
// so that connections to a service are reused from one call to the next.
struct HttpClient::Shared {
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  // The destructor body runs before `locks` is destroyed, which matters because curl_share_cleanup
  // still calls the lock functions. A null handle means that curl_share_init failed in `make`.
  ~Shared() {
    if (share != nullptr) curl_share_cleanup(share);
  }
};

namespace {

constexpr long kConnectTimeoutMs = 10000;
// Upper bound on one wait in `exchange`. A cancel signal does not wake the poll, so this is also
// about how long a cancellation can go unnoticed while the connection is silent.
constexpr std::chrono::milliseconds kPollStep{20};

void lock_shared(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  static_cast<HttpClient::Shared*>(user)->locks[static_cast<std::size_t>(data)].lock();
}
void unlock_shared(CURL*, curl_lock_data data, void* user) {
  static_cast<HttpClient::Shared*>(user)->locks[static_cast<std::size_t>(data)].unlock();
}

// The static is initialised once even when several threads arrive together, and a failed start is
// remembered, so later calls return false without trying again.
bool library_ready() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

bool visible_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b == '\t' || (b >= 0x20 && b < 0x7F);
  });
}

// The state of one exchange seen from libcurl's callbacks.
struct Exchange {
  Receiver* receiver = nullptr;
  Head head;
  bool head_done = false;
  // The receiver answered Stop. The loop checks this before libcurl's result code, because a
  // callback that returns 0 makes the transfer end with a write error.
  bool stopped = false;
};

// libcurl calls this once per complete header line, and a return value other than the line's
// length aborts the transfer. "X-Request-Id: abc\r\n" is stored as "x-request-id" and "abc"; the
// blank line that ends the head and a line without a colon add nothing.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (exchange->stopped) return 0;
  if (line.starts_with("HTTP/")) {  // a new head: an interim answer came before
    // Without this, headers of a 100 answer would stay in front of those of the final 200, and
    // `Head::header` returns the first match.
    exchange->head.headers.clear();
    return length;
  }
  const std::string_view content = trim(line);
  if (!content.empty()) {
    const auto colon = content.find(':');
    if (colon != std::string_view::npos)
      exchange->head.headers.emplace_back(lower(trim(content.substr(0, colon))), std::string(trim(content.substr(colon + 1))));
    return length;
  }
  return length;
}

// Called by the first body byte, or when the transfer ends without a body.
bool deliver_head(Exchange& exchange, CURL* easy) {
  if (exchange.head_done) return true;
  // The status is read here and not from the status line: by now libcurl reports the code of the
  // last answer received, so an interim one is passed over.
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  exchange.head.status = status;
  exchange.head_done = true;
  if (exchange.receiver->head(exchange.head) == Receiver::Flow::Stop) {
    exchange.stopped = true;
    return false;
  }
  return true;
}

struct WriteContext {
  Exchange* exchange;
  CURL* easy;
};

// Returning 0 for a non-empty chunk is how the receiver's Stop reaches libcurl: it ends the
// transfer instead of reading on. The head goes first, so a status the receiver refuses keeps the
// body from reaching it.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* context = static_cast<WriteContext*>(user);
  Exchange& exchange = *context->exchange;
  const std::size_t length = size * count;
  if (exchange.stopped) return 0;
  if (!deliver_head(exchange, context->easy)) return 0;
  if (exchange.receiver->chunk(std::string_view(data, length)) == Receiver::Flow::Stop) {
    exchange.stopped = true;
    return 0;
  }
  return length;
}

std::optional<model::TransportIoKind> io_kind(long os_errno) {
  using K = model::TransportIoKind;
  switch (os_errno) {
    case 0: return std::nullopt;
    case EACCES:
    case EPERM: return K::PermissionDenied;
    case ECONNREFUSED: return K::ConnectionRefused;
    case ECONNRESET: return K::ConnectionReset;
    case ECONNABORTED: return K::ConnectionAborted;
    case ENOTCONN: return K::NotConnected;
    case ETIMEDOUT: return K::TimedOut;
    case EADDRINUSE: return K::AddressInUse;
    case EADDRNOTAVAIL: return K::AddressNotAvailable;
    case EHOSTUNREACH: return K::HostUnreachable;
    case ENETUNREACH: return K::NetworkUnreachable;
    case EPIPE: return K::BrokenPipe;
    default: return K::Other;
  }
}

// A transport failure of libcurl as the failure of the call.
ProviderError network_error(CURLcode code, CURL* easy, bool head_seen) {
  using P = model::TransportPhase;
  model::TransportDetails details;
  // The phase comes from the code and from how far the exchange got: a time-out before the head
  // counts as Connect, after it as Read; codes not listed here give Send or Read. A refused
  // connection ends as Connect with ConnectionRefused and the system's number in `os_code`.
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_OUT_OF_MEMORY: details.phase = P::Build; break;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_OPERATION_TIMEDOUT: details.phase = head_seen ? P::Read : P::Connect; break;
    default: details.phase = head_seen ? P::Read : P::Send; break;
  }
  long os_errno = 0;
  curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &os_errno);
  details.io_kind = io_kind(os_errno);
  if (details.io_kind) details.os_code = static_cast<std::int32_t>(os_errno);
  // A system error has precedence; these two fallbacks apply only when there was none, so
  // `os_code` stays unset for them.
  if (!details.io_kind && (code == CURLE_PARTIAL_FILE || code == CURLE_GOT_NOTHING))
    details.io_kind = model::TransportIoKind::UnexpectedEof;
  if (!details.io_kind && code == CURLE_OPERATION_TIMEDOUT) details.io_kind = model::TransportIoKind::TimedOut;
  ProviderError error =
      code == CURLE_OPERATION_TIMEDOUT
          ? provider_error("timeout", "The provider request timed out. You can request another attempt explicitly.")
          : provider_error("network_error",
                           "The provider connection failed. Your writing and received text stay saved; you can "
                           "request another attempt explicitly.");
  error.transport = details;
  return error;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

std::optional<std::string_view> Head::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return std::string_view(value);
  return std::nullopt;
}

// Defined here and not in the header because `Shared` is complete only in this file, and
// unique_ptr needs the complete type to destroy it.
HttpClient::HttpClient() : shared_(std::make_unique<Shared>()) {}
HttpClient::~HttpClient() = default;

std::shared_ptr<HttpClient> HttpClient::make() {
  if (!library_ready()) return nullptr;
  std::shared_ptr<HttpClient> client(new HttpClient());
  Shared& shared = *client->shared_;
  shared.share = curl_share_init();
  if (shared.share == nullptr) return nullptr;
  curl_share_setopt(shared.share, CURLSHOPT_LOCKFUNC, lock_shared);
  curl_share_setopt(shared.share, CURLSHOPT_UNLOCKFUNC, unlock_shared);
  curl_share_setopt(shared.share, CURLSHOPT_USERDATA, &shared);
  curl_share_setopt(shared.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(shared.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  curl_share_setopt(shared.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  return client;
}

// Blocks until the exchange ends. The receiver's `head`, `chunk` and `idle` run on this thread,
// the first two from inside curl_multi_perform. Each `Failed` result must carry an error, because
// callers dereference it unchecked; `Stopped` comes without one.
Ended HttpClient::exchange(const Request& request, Receiver& receiver, const service::WatchReceiver& cancel,
                           std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (cancel.get()) return {Ended::How::Failed, canceled()};
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) return {Ended::How::Failed, transport_unavailable()};

  curl_slist* raw_list = nullptr;
  for (const std::string& header : request.headers) raw_list = curl_slist_append(raw_list, header.c_str());
  // No "Expect: 100-continue" round trip before a large body.
  raw_list = curl_slist_append(raw_list, "Expect:");
  // libcurl does not copy the list, so it must live until the handle is detached; `detach` is
  // declared later and therefore destroyed first.
  std::unique_ptr<curl_slist, ListDeleter> list(raw_list);

  Exchange state{.receiver = &receiver};
  WriteContext write{&state, easy.get()};
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for time-outs, which would be unsafe in a process with
  // several threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  if (request.method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // The body is not copied either: `request` has to stay unchanged until the call returns. The
    // explicit size lets it contain zero bytes.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    if (request.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &write);
  curl_easy_setopt(e, CURLOPT_SHARE, shared_->share);
  if (curl_multi_add_handle(multi.get(), e) != CURLM_OK) return {Ended::How::Failed, transport_unavailable()};

  // Removing the handle on every way out abandons the exchange in progress.
  struct Detach {
    CURLM* multi;
    CURL* easy;
    ~Detach() { curl_multi_remove_handle(multi, easy); }
  } detach{multi.get(), e};

  for (;;) {
    int running = 0;
    curl_multi_perform(multi.get(), &running);
    if (cancel.get()) return {Ended::How::Failed, canceled()};
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      const CURLcode code = message->data.result;
      if (state.stopped) return {Ended::How::Stopped, std::nullopt};
      if (code != CURLE_OK) return {Ended::How::Failed, network_error(code, e, state.head_done)};
      // An answer without a body, such as a 204, has not reached `on_body`, so the receiver gets
      // its head here and can still refuse it.
      if (!deliver_head(state, e)) return {Ended::How::Stopped, std::nullopt};
      return {Ended::How::Finished, std::nullopt};
    }
    if (state.stopped) return {Ended::How::Stopped, std::nullopt};
    receiver.idle();
    auto wait = kPollStep;
    if (deadline) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= *deadline) return {Ended::How::Failed, call_timed_out()};
      // Rounding up matters: with 0.4 ms left, a cut to 0 would make the poll return at once and
      // the loop spin until the deadline; 1 ms lets it sleep. With 500 ms left the wait stays at
      // 20.
      wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(*deadline - now));
    }
    curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(wait.count()), nullptr);
  }
}

// ---- helpers ------------------------------------------------------------------

ProviderError provider_error(std::string_view code, std::string_view message) {
  return ProviderError{std::string(code), std::string(message), std::nullopt};
}

ProviderError canceled() { return provider_error("canceled", "The request was interrupted."); }

ProviderError call_timed_out() {
  return provider_error("timeout",
                        "The provider request timed out. The received text has been kept; you can request another "
                        "attempt explicitly.");
}

ProviderError transport_unavailable() {
  return provider_error("transport_unavailable",
                        "The provider transport could not start. Local editing and saving remain available.");
}

ProviderError response_limit() {
  return provider_error("response_limit", "The provider response exceeded the supported size.");
}

ProviderError invalid_provider_response() {
  return provider_error("invalid_provider_response",
                        "The provider returned an unreadable response. You can request another response explicitly.");
}

// The order matters, since the particular codes lie inside the 400 to 499 range tested after them:
// 429 gives provider_access, 404 provider_request. Whatever remains becomes provider_error, a 503
// as well as a 302.
std::optional<ProviderError> status_error(long status) {
  if (status >= 200 && status <= 299) return std::nullopt;
  if (status == 401)
    return provider_error("provider_authentication",
                          "The provider rejected its credentials. Check the local provider settings.");
  if (status == 402 || status == 403 || status == 429)
    return provider_error("provider_access",
                          "The provider could not accept this request because of account access, quota or rate "
                          "limits. Check the account before requesting another attempt.");
  if (status == 413)
    return provider_error("provider_limit",
                          "The provider rejected the size of this request. Use a smaller expression or question.");
  if (status >= 400 && status <= 499)
    return provider_error("provider_request",
                          "The provider could not accept this request. Your local work stays saved.");
  return provider_error("provider_error",
                        "The provider is temporarily unavailable. You can request another attempt explicitly.");
}

bool safe_request_id(std::string_view id, const std::vector<std::string_view>& secrets) {
  if (id.empty() || id.size() > 128) return false;
  for (const char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_';
    if (!ok) return false;
  }
  // A secret is looked for anywhere in the id. An empty one is skipped because it would be found
  // in every id and refuse them all.
  return std::none_of(secrets.begin(), secrets.end(),
                      [&](std::string_view secret) { return !secret.empty() && id.find(secret) != std::string_view::npos; });
}

std::optional<std::string> header_request_id(const Head& head, const std::vector<std::string_view>& secrets) {
  for (const std::string_view name : {std::string_view("x-request-id"), std::string_view("request-id")}) {
    const std::optional<std::string_view> value = head.header(name);
    if (value && visible_ascii(*value) && safe_request_id(*value, secrets)) return std::string(*value);
  }
  return std::nullopt;
}

std::string media_type(const Head& head) {
  const std::optional<std::string_view> value = head.header("content-type");
  if (!value || !visible_ascii(*value)) return {};
  std::string_view type = *value;
  // find gives npos when there is no ";", and substr then keeps the whole value. "text/html;
  // charset=utf-8" becomes "text/html"; letter case stays as sent.
  type = type.substr(0, type.find(';'));
  return std::string(trim(type));
}

Receiver::Flow BoundedBody::head(const Head& head) {
  head_ = head;
  if (auto failure = status_error(head.status)) {
    failure_ = std::move(failure);
    return Flow::Stop;
  }
  return Flow::More;
}

// The sum saturates instead of wrapping round, so a huge chunk cannot slip under the limit. A body
// of exactly `limit_` bytes passes; with a limit of 10 and 8 bytes held, a chunk of 3 gives 11 and
// is dropped whole, leaving the 8.
Receiver::Flow BoundedBody::chunk(std::string_view bytes) {
  const std::size_t would = bytes.size() > std::numeric_limits<std::size_t>::max() - bytes_.size()
                                ? std::numeric_limits<std::size_t>::max()
                                : bytes_.size() + bytes.size();
  if (would > limit_) {
    failure_ = response_limit();
    return Flow::Stop;
  }
  bytes_.append(bytes);
  return Flow::More;
}

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // A start in the future gives 0; cast to unsigned, a negative span would become an enormous
  // number.
  if (elapsed.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace lumaro::providers
