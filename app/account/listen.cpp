// The live session listener: one WebSocket connection per listening stream,
// which the page drives by polling three commands (open, send, close).
//
// Each stream has a bounded queue of 64 messages on the way to the service
// (audio pieces and the done marker) and a list of what the service said since
// the page last asked. The connection runs on an I/O loop of its own thread:
// the writer takes the queue's messages one at a time, the reader appends each
// JSON text message to the heard list and, when the service's side ends or
// fails, {"closed": true}.
//
// Nothing here lives for ever: a service that stops answering the client's
// pings is given up (its stream then hears {"closed": true}), a stream the page
// stops polling is closed at the next listening command once its idle time has
// passed, and at most a fixed number of streams are open at once (opening one
// more closes the one the page used least recently).
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "app/account/account.hpp"
#include "app/account/arguments.hpp"
#include "app/digest/digest.hpp"
#include "app/pages/base64.hpp"
#include "core/json/members.hpp"
#include "core/support/result.hpp"

namespace lumaro::account {

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using Steady = std::chrono::steady_clock;

constexpr std::size_t kRoom = 64;
constexpr std::size_t kMostAudio = 65'536;
constexpr std::string_view kDone = R"({"type":"done"})";

// Everything but the unreserved characters percent-encoded: a ticket is the
// service's text and must not change the address it goes in.
std::string escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

struct Address {
  bool tls = false;
  std::string host;
  std::string port;
  std::string target;
};

std::optional<Address> address_of(std::string_view url) {
  Address address;
  if (url.starts_with("wss://")) {
    address.tls = true;
    url.remove_prefix(6);
  } else if (url.starts_with("ws://")) {
    url.remove_prefix(5);
  } else {
    return std::nullopt;
  }
  const std::size_t slash = url.find('/');
  std::string_view authority = url.substr(0, slash);
  address.target = slash == std::string_view::npos ? std::string("/") : std::string(url.substr(slash));
  if (authority.find('@') != std::string_view::npos || authority.empty()) return std::nullopt;
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
    address.host = std::string(authority.substr(0, colon));
    address.port = std::string(authority.substr(colon + 1));
  } else {
    address.host = std::string(authority);
    address.port = address.tls ? "443" : "80";
  }
  if (address.host.empty() || address.port.empty()) return std::nullopt;
  return address;
}

// One message on the way to the service.
struct Message {
  std::string bytes;
  bool done = false;
};

}  // namespace

// One open stream: the queue the writer takes from, the heard list, and the
// connection's own loop.
struct Stream {
  std::mutex queue_mutex;
  std::condition_variable room;
  std::deque<Message> queue;
  bool ending = false;  // the page closed the stream: what is queued still goes
  bool dead = false;    // the writer stopped: later messages are dropped

  std::mutex heard_mutex;
  std::vector<json::Value> heard;

  std::atomic<std::int64_t> used{0};  // when the page last touched it (steady ticks)

  virtual ~Stream() = default;
  // Asks the writer to look at the queue again (from any thread).
  virtual void kick() = 0;

  void touch() { used.store(Steady::now().time_since_epoch().count()); }
  void hear(json::Value value) {
    std::lock_guard hold(heard_mutex);
    heard.push_back(std::move(value));
  }
  json::Value take() {
    std::lock_guard hold(heard_mutex);
    json::Value taken = json::Value::array();
    for (json::Value& value : heard) taken.push_back(std::move(value));
    heard.clear();
    return taken;
  }
  void put(Message message) {
    {
      std::unique_lock hold(queue_mutex);
      room.wait(hold, [&] { return queue.size() < kRoom || dead || ending; });
      if (dead || ending) return;
      queue.push_back(std::move(message));
    }
    kick();
  }
  void end() {
    {
      std::lock_guard hold(queue_mutex);
      ending = true;
    }
    room.notify_all();
    kick();
  }
};

struct Listeners {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Stream>, std::less<>> streams;
  ListenLimits limits;

  // The client goes: so do its streams (each closes once its queue is sent).
  ~Listeners() {
    for (const auto& [id, stream] : streams) stream->end();
  }

  // Closes the streams the page has left idle too long.
  void sweep() {
    std::vector<std::shared_ptr<Stream>> idle;
    {
      std::lock_guard hold(mutex);
      const auto now = Steady::now().time_since_epoch().count();
      const auto page =
          std::chrono::duration_cast<Steady::duration>(std::chrono::milliseconds(limits.page)).count();
      for (auto it = streams.begin(); it != streams.end();)
        if (now - it->second->used.load() > page) {
          idle.push_back(it->second);
          it = streams.erase(it);
        } else {
          ++it;
        }
    }
    for (const auto& stream : idle) stream->end();
  }
};

namespace {

template <class Ws>
struct Live final : Stream, std::enable_shared_from_this<Live<Ws>> {
  net::io_context io;
  std::optional<ssl::context> tls;
  std::optional<Ws> ws;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> held;
  beast::flat_buffer buffer;
  bool writing = false;  // touched on the loop's thread only
  std::string sending;

  void kick() override {
    net::post(io, [self = this->shared_from_this()] { self->pump(); });
  }

  void pump() {
    if (writing || !held) return;
    std::optional<Message> next;
    bool closing = false;
    {
      std::lock_guard hold(queue_mutex);
      if (!queue.empty()) {
        next = std::move(queue.front());
        queue.pop_front();
      } else if (ending || dead) {
        closing = true;
      }
    }
    room.notify_all();
    if (closing) {
      writing = true;
      ws->async_close(websocket::close_code::normal, [self = this->shared_from_this()](beast::error_code) {
        self->held.reset();
      });
      return;
    }
    if (!next) return;
    writing = true;
    sending = std::move(next->bytes);
    ws->binary(!next->done);
    ws->async_write(net::buffer(sending), [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      self->writing = false;
      if (ec) {
        {
          std::lock_guard hold(self->queue_mutex);
          self->dead = true;
          self->queue.clear();
        }
        self->room.notify_all();
        beast::error_code ignored;
        beast::get_lowest_layer(*self->ws).socket().close(ignored);
        self->held.reset();
        return;
      }
      self->pump();
    });
  }

  void read() {
    ws->async_read(buffer, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        self->hear(json::Value{{"closed", true}});
        return;
      }
      if (self->ws->got_text()) {
        const std::string text = beast::buffers_to_string(self->buffer.data());
        if (json::Result<json::Value> value = json::parse(text)) self->hear(std::move(*value));
      }
      self->buffer.consume(self->buffer.size());
      self->read();
    });
  }
};

using Plain = websocket::stream<beast::tcp_stream>;
using Secure = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// Connects within the deadline on the calling thread; then the stream's loop
// goes on on a thread of its own.
template <class Ws>
std::shared_ptr<Stream> connect(const Address& address, std::chrono::milliseconds peer) {
  auto live = std::make_shared<Live<Ws>>();
  if constexpr (std::is_same_v<Ws, Secure>) {
    live->tls.emplace(ssl::context::tls_client);
    live->tls->set_default_verify_paths();
    live->tls->set_verify_mode(ssl::verify_peer);
    live->ws.emplace(live->io, *live->tls);
    if (!SSL_set_tlsext_host_name(live->ws->next_layer().native_handle(), address.host.c_str())) return nullptr;
    live->ws->next_layer().set_verify_callback(ssl::host_name_verification(address.host));
  } else {
    live->ws.emplace(live->io);
  }
  bool ready = false;
  tcp::resolver resolver(live->io);
  beast::get_lowest_layer(*live->ws).expires_after(std::chrono::seconds(5));
  const std::string host = address.host + ":" + address.port;
  resolver.async_resolve(address.host, address.port, [&](beast::error_code ec, tcp::resolver::results_type found) {
    if (ec) return;
    beast::get_lowest_layer(*live->ws).async_connect(found, [&](beast::error_code ec2, const tcp::endpoint&) {
      if (ec2) return;
      const auto handshake = [&] {
        live->ws->async_handshake(host, address.target, [&](beast::error_code ec3) { ready = !ec3; });
      };
      if constexpr (std::is_same_v<Ws, Secure>) {
        live->ws->next_layer().async_handshake(ssl::stream_base::client, [&, handshake](beast::error_code ec4) {
          if (!ec4) handshake();
        });
      } else {
        handshake();
      }
    });
  });
  live->io.run_for(std::chrono::seconds(5));
  if (!ready) return nullptr;
  live->io.restart();
  beast::get_lowest_layer(*live->ws).expires_never();
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = std::chrono::seconds(5);
  timeout.idle_timeout = std::chrono::duration_cast<std::chrono::steady_clock::duration>(peer);
  timeout.keep_alive_pings = true;
  live->ws->set_option(timeout);
  live->ws->read_message_max(1 << 20);
  live->held.emplace(net::make_work_guard(live->io));
  live->touch();
  live->read();
  std::thread([live] {
    try {
      live->io.run();
    } catch (...) {
    }
  }).detach();
  return live;
}

}  // namespace

namespace {

// The client's listening map, made on first use.
Listeners& listeners_of(std::shared_ptr<Listeners>& slot) {
  static std::mutex making;
  std::lock_guard hold(making);
  if (!slot) slot = std::make_shared<Listeners>();
  return *slot;
}

}  // namespace

void Account::set_listen_limits(ListenLimits limits) {
  Listeners& listeners = listeners_of(listening_);
  std::lock_guard hold(listeners.mutex);
  listeners.limits = limits;
}

app::Result<json::Value> Account::listen(std::string_view name, const json::Value& args) {
  Listeners& listeners = listeners_of(listening_);
  listeners.sweep();
  if (name == "account_live_listen_close" || name == "account_live_listen_send") {
    const std::string id = text_or_empty(args, "stream");
    std::shared_ptr<Stream> stream;
    {
      std::lock_guard hold(listeners.mutex);
      const auto it = listeners.streams.find(id);
      if (it != listeners.streams.end()) {
        stream = it->second;
        if (name == "account_live_listen_close") listeners.streams.erase(it);
      }
    }
    if (name == "account_live_listen_close") {
      if (!stream) return json::Value{{"ok", true}, {"heard", json::Value::array()}};
      json::Value heard = stream->take();
      stream->end();
      return json::Value{{"ok", true}, {"heard", std::move(heard)}};
    }
    if (!stream) return refused_with("stream");
    stream->touch();
    if (!flag(args, "take")) {
      if (flag(args, "done")) {
        stream->put(Message{std::string(kDone), true});
      } else {
        const std::string audio = text_or_empty(args, "audio");
        const std::optional<std::vector<std::uint8_t>> bytes = pages::base64_decode(audio);
        if (!bytes || bytes->empty() || bytes->size() > kMostAudio) return refused_with("recording");
        stream->put(Message{std::string(bytes->begin(), bytes->end()), false});
      }
    }
    return json::Value{{"ok", true}, {"heard", stream->take()}};
  }

  const std::optional<std::string> session = live_session(args);
  if (!session) return refused_with("live_session");
  if (!config_) return refused_with("signed_out");
  json::Value ticket_answer = LUMARO_TRY(
      asked("POST", "/v1/live/sessions/" + *session + "/listen", std::chrono::seconds(15), std::nullopt));
  const json::Value* ok = json::member(ticket_answer, "ok");
  const std::string* ticket = json::text_member(ticket_answer, "ticket");
  if (ok == nullptr || !ok->is_boolean() || !ok->get<bool>() || ticket == nullptr) return ticket_answer;
  std::string url = config_->base;
  if (const std::size_t at = url.find("https://"); at != std::string::npos) url.replace(at, 8, "wss://");
  if (const std::size_t at = url.find("http://"); at != std::string::npos) url.replace(at, 7, "ws://");
  while (!url.empty() && url.back() == '/') url.pop_back();
  url += "/v1/live/sessions/" + *session + "/listen?ticket=" + escaped(*ticket);
  const std::optional<Address> address = address_of(url);
  if (!address) return refused_with("offline");
  ListenLimits limits;
  {
    std::lock_guard hold(listeners.mutex);
    limits = listeners.limits;
  }
  std::shared_ptr<Stream> stream;
  try {
    stream = address->tls ? connect<Secure>(*address, limits.peer) : connect<Plain>(*address, limits.peer);
  } catch (...) {
    stream = nullptr;
  }
  if (!stream) return refused_with("offline");
  std::string id = digest::uuid_v4();
  std::erase(id, '-');
  std::shared_ptr<Stream> pushed_out;
  {
    std::lock_guard hold(listeners.mutex);
    if (listeners.streams.size() >= std::max<std::size_t>(limits.streams, 1)) {
      auto least = listeners.streams.begin();
      for (auto it = listeners.streams.begin(); it != listeners.streams.end(); ++it)
        if (it->second->used.load() < least->second->used.load()) least = it;
      pushed_out = least->second;
      listeners.streams.erase(least);
    }
    listeners.streams[id] = stream;
  }
  if (pushed_out) pushed_out->end();
  return json::Value{{"ok", true}, {"stream", id}};
}

}  // namespace lumaro::account
