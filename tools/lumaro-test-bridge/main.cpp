// lumaro-test-bridge: the real application service behind a loopback HTTP
// server, for driving the built page from an ordinary browser in tests.
//
//   lumaro-test-bridge --data DIR --page DIR [--port N] [--languages en-US,pt-BR]
//                      [--interface notebook|corrector] [--page-reader URL] [--tutor URL]
//                      [--update-key KEY] [--update-program FILE]
//                      [--notebooks online|here]
//
// It builds the service over the data folder DIR as the command runner does,
// serves the built page of DIR from http://127.0.0.1:PORT/ (its index.html
// carries a marker that makes the page's command client talk to this server
// instead of the desktop shell) and answers, on the same origin:
//
//   POST /__lumaro/invoke   {"command": NAME, "payload": {"args": {...}}}
//                           -> {"ok": true, "value": ANSWER} or
//                              {"ok": false, "value": APPERROR}
//   GET  /__lumaro/events?after=N
//                           -> {"next": M, "events": [{"event": NAME, "payload": P}, ...]}
//                              waiting up to 10 s for an event numbered N or later
//   GET  /__lumaro/events?now  -> {"next": M, "events": []} at once
//   POST /__lumaro/invoke   {"command": "_open", "payload": {"args": {"path": P,
//                           "flushFails": "ENOSPC"|"EDQUOT"|"EIO"?, "later": true?}}}
//                           -> the file P opened with the application, as
//                              from the file manager (--interface corrector),
//                              its received copy's flush failing so if asked;
//                              with "later", by a later start of the
//                              application, handed to the running window
//   POST /__lumaro/close-request
//                           -> raises "lumaro-close-requested" as the window's
//                              close button does
//
// The shell's own start-up commands are answered here ("startup_status" and
// "retry_open_store" report an open store and the interface asked for, the
// notebook interface unless --interface names the corrector, and whether the
// store is read only for want of room, which "retry_open_store" first has
// write again as the window does; "finish_close"
// records the close); a name the window's command table does not hold is
// refused with the window's own text, as the window refuses it; every other
// name goes to the service unchanged, so a command the service does not serve
// answers its "unknown_command". Provider keys come from the environment and
// DIR's providers.env as in the application; --page-reader sends page
// photographs (and hand rows) to a reader on 127.0.0.1 instead of the real
// service, so that a test can stand its own fake reader in; --tutor sends the
// tutor's chats (and so the guides' plans) to a chat service on 127.0.0.1 the
// same way.
//
// With --interface corrector the bridge is the production bundle for the four
// update commands, which run through the shell's own update state and
// self-updater: the update service is LUMARO_UPDATE_URL (on 127.0.0.1 only),
// packages are verified against --update-key (the Base64 of a minisign
// public-key file the test made), and "update_apply" puts the package in
// place of --update-program (default DIR/lumaro-program) and, where the
// application would execute it, writes "restarting FILE" on standard output
// and ends. Without an update address "update_check" answers null.
//
// The calculations' two seconds of work are taken on a clock that runs
// LUMARO_TIME_SCALE times slower than the engine's when that factor (the one
// the browser tests scale their limits by) is above 1: a calculation slowed
// by the sanitizers on a loaded machine then still answers instead of
// reaching its time limit, which the page would show.
//
// The first line on standard output is "listening URL"; the program ends when
// its standard input closes.
//
// Only 127.0.0.1 is bound, and the command endpoints answer only requests
// whose Host is this server's own address and whose body is JSON, so another
// page in the same browser cannot reach the service through it.
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "app/account/account.hpp"
#include "app/base/folders.hpp"
#include "app/marking/commands.hpp"
#include "app/model/error.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/runner.hpp"
#include "app/service/service.hpp"
#include "core/support/clock.hpp"
#include "desktop/bridge.hpp"
#include "desktop/copies.hpp"
#include "desktop/hand_off.hpp"
#include "desktop/shell.hpp"
#include "desktop/state.hpp"
#include "desktop/updater.hpp"
#include "desktop/updates.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using namespace lumaro;

int usage() {
  std::fputs("usage: lumaro-test-bridge --data DIR --page DIR [--port N] [--languages TAG,TAG] "
      "[--interface notebook|corrector] [--page-reader http://127.0.0.1:PORT/PATH] [--tutor http://127.0.0.1:PORT/PATH] "
      "[--update-key KEY] "
      "[--update-program FILE] [--notebooks online|here]\n", stderr);
  return 2;
}

long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The events raised so far, numbered from 0, with a wait for new ones.
class EventLog {
 public:
  void add(std::string name, json::Value payload) {
    {
      std::lock_guard lock(mutex_);
      json::Value entry = json::Value::object();
      entry["event"] = std::move(name);
      entry["payload"] = std::move(payload);
      events_.push_back(std::move(entry));
    }
    changed_.notify_all();
  }

  json::Value after(std::size_t first, bool wait) {
    std::unique_lock lock(mutex_);
    if (wait) changed_.wait_for(lock, std::chrono::seconds(10), [&] { return events_.size() > first; });
    first = std::min(first, events_.size());
    json::Value answer = json::Value::object();
    json::Value list = json::Value::array();
    for (std::size_t i = first; i < events_.size(); ++i) list.push_back(events_[i]);
    answer["next"] = events_.size();
    answer["events"] = std::move(list);
    return answer;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<json::Value> events_;
};

// The shell's side the update commands need: events go to the bridge's log.
class BridgeShell final : public desktop::Shell {
 public:
  explicit BridgeShell(EventLog& events) : events_(events) {}
  bool emit(std::string_view event, const json::Value& payload) override {
    events_.add(std::string(event), payload);
    return true;
  }
  void ask_to_close(std::move_only_function<void(bool)> answered) override { answered(false); }
  void request_exit(int) override {}
  bool open_link(const std::string&) override { return false; }

 private:
  EventLog& events_;
};

struct Bridge {
  std::shared_ptr<service::AppService> app;
  // The shell's state for the update commands (the corrector only).
  std::unique_ptr<BridgeShell> shell;
  std::unique_ptr<desktop::AppState> shell_state;
  fs::path data;
  fs::path page;
  std::vector<std::string> languages;
  long long started_at_ms = 0;
  std::string host;  // "127.0.0.1:PORT"
  std::string interface = "notebook";
  EventLog events;
};

json::Value status(const Bridge& bridge) {
  json::Value answer = json::Value::object();
  answer["status"] = "ready";
  answer["error"] = nullptr;
  answer["storePath"] = (bridge.data / "notebooks.sqlite3").string();
  answer["platform"] = "linux";
  answer["interface"] = bridge.interface;
  answer["debug"] = false;
  answer["startedAtMs"] = bridge.started_at_ms;
  answer["languages"] = bridge.languages;
  answer["noRoom"] = bridge.app->wants_room();
  return answer;
}

json::Value reply(bool ok, json::Value value) {
  json::Value answer = json::Value::object();
  answer["ok"] = ok;
  answer["value"] = std::move(value);
  return answer;
}

// "_open" {path, flushFails?}: the file at `path` opened with the
// application, as the window's set-up hands on a copy named on its command
// line; with "flushFails" ("ENOSPC", "EDQUOT" or "EIO") the disk refuses the
// flush of the copy as it is received, as a full disk (or a spent quota, or a
// failing disk) does. With "later" true the file is opened by a later start
// of the application while the window runs: handed to the window as that
// start hands it, and taken as the window takes it. Answers "opened" (or
// "refused" when the hand-off was not taken); the page hears of it by the
// event.
json::Value open_copy(desktop::AppState& state, const json::Value& args) {
  const std::string path = args.is_object() && args.contains("path") && args["path"].is_string()
                               ? args["path"].get<std::string>()
                               : std::string();
  const std::string fails = args.is_object() && args.contains("flushFails") && args["flushFails"].is_string()
                                ? args["flushFails"].get<std::string>()
                                : std::string();
  const int error = fails == "ENOSPC" ? ENOSPC : fails == "EDQUOT" ? EDQUOT : fails == "EIO" ? EIO : 0;
  const base::FileSyncWatch earlier = base::watch_file_syncs([error](const fs::path& file) -> std::error_code {
    if (error != 0 && file.filename().string().starts_with("lumaro-copia-recebida-"))
      return {error, std::generic_category()};
    return {};
  });
  const bool later = args.is_object() && args.contains("later") && args["later"] == true;
  bool taken = true;
  if (later) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) taken = false;
    else {
      std::future<bool> sent = std::async(std::launch::async, [&pair, &path] {
        // Heard as soon as read, here: the limit is a busy machine's.
        const bool handed = desktop::send_hand_off(pair[1], {desktop::handed_copies({"lumaro", path}), ""},
                                                   std::chrono::minutes(2)) == desktop::Sent::Taken;
        ::close(pair[1]);
        return handed;
      });
      (void)desktop::take_hand_off(state, pair[0]);
      taken = sent.get();
    }
  } else {
    for (const std::string& location : desktop::opened_copy_locations({"lumaro", path}))
      desktop::copy_opened_by_system(state, location);
  }
  base::watch_file_syncs(earlier);
  return taken ? "opened" : "refused";
}

json::Value invoke(Bridge& bridge, const std::string& body) {
  auto parsed = json::parse(body);
  if (!parsed || !parsed->is_object() || !parsed->contains("command") || !(*parsed)["command"].is_string())
    return reply(false, "A call names its command and carries one payload object.");
  const std::string name = (*parsed)["command"].get<std::string>();
  json::Value args = json::Value::object();
  if (const auto payload = parsed->find("payload"); payload != parsed->end() && payload->is_object()) {
    if (const auto found = payload->find("args"); found != payload->end() && !found->is_null()) args = *found;
  }
  if (name == "_open" && bridge.shell_state) return reply(true, open_copy(*bridge.shell_state, args));
  if (!desktop::command_kind(name)) return reply(false, desktop::unknown_command(name).value);
  if (name == "startup_status") return reply(true, status(bridge));
  if (name == "retry_open_store") {
    // A store open for reading only, the disk having had no room, tries to
    // write again, as the window has it try.
    if (bridge.app->wants_room()) (void)bridge.app->write_again();
    return reply(true, status(bridge));
  }
  if (name == "finish_close") return reply(true, nullptr);
  if (bridge.shell_state &&
      ((bridge.shell_state->production && name.starts_with("update_")) || name == "copy_opened")) {
    std::promise<desktop::Reply> answered;
    auto future = answered.get_future();
    desktop::handle_command(*bridge.shell_state, name, (*parsed).value("payload", json::Value::object()),
                            [&answered](desktop::Reply reply) mutable { answered.set_value(std::move(reply)); });
    desktop::Reply answer = future.get();
    return reply(answer.ok, std::move(answer.value));
  }
  std::promise<service::Answer> promise;
  auto future = promise.get_future();
  bridge.app->start(name, std::move(args),
                    [&promise](service::Answer answer) mutable { promise.set_value(std::move(answer)); });
  service::Answer answer = future.get();
  if (answer) return reply(true, std::move(*answer));
  return reply(false, model::rejection(answer.error()));
}

std::string_view content_type(const fs::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js" || ext == ".mjs") return "text/javascript";
  if (ext == ".css") return "text/css";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".json") return "application/json";
  if (ext == ".woff2") return "font/woff2";
  if (ext == ".woff") return "font/woff";
  if (ext == ".ttf") return "font/ttf";
  if (ext == ".png") return "image/png";
  return "application/octet-stream";
}

// The page file for a request path, or none for a path that leaves the page
// folder or names nothing there.
std::optional<fs::path> page_file(const Bridge& bridge, std::string_view target) {
  std::string_view path = target.substr(0, target.find_first_of("?#"));
  if (path.empty() || path.front() != '/') return std::nullopt;
  if (path == "/") path = "/index.html";
  fs::path relative;
  std::size_t start = 1;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part == ".." || part.find('\\') != std::string_view::npos || part.find('%') != std::string_view::npos)
      return std::nullopt;
    if (!part.empty() && part != ".") relative /= std::string(part);
    start = end + 1;
  }
  const fs::path file = bridge.page / relative;
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  return file;
}

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// Beast's texts are its own string views.
template <class View>
std::string text(View view) {
  return std::string(view.data(), view.size());
}

Response respond(const Request& request, http::status code, std::string_view type, std::string body) {
  Response response(code, request.version());
  response.set(http::field::content_type, std::string(type));
  response.set(http::field::cache_control, "no-store");
  response.keep_alive(request.keep_alive());
  response.body() = std::move(body);
  response.prepare_payload();
  return response;
}

Response handle(Bridge& bridge, const Request& request) {
  const std::string target = text(request.target());
  if (target.starts_with("/__lumaro/")) {
    if (text(request[http::field::host]) != bridge.host)
      return respond(request, http::status::forbidden, "text/plain", "forbidden");
    if (request.method() == http::verb::get && target.starts_with("/__lumaro/events")) {
      std::size_t after = 0;
      if (const auto at = target.find("after="); at != std::string::npos)
        after = static_cast<std::size_t>(std::strtoull(target.c_str() + at + 6, nullptr, 10));
      const bool wait = target.find("now") == std::string::npos;
      return respond(request, http::status::ok, "application/json", json::write(bridge.events.after(after, wait)));
    }
    if (request.method() != http::verb::post ||
        !text(request[http::field::content_type]).starts_with("application/json"))
      return respond(request, http::status::bad_request, "text/plain", "bad request");
    if (target == "/__lumaro/invoke")
      return respond(request, http::status::ok, "application/json", json::write(invoke(bridge, request.body())));
    if (target == "/__lumaro/close-request") {
      bridge.events.add("lumaro-close-requested", nullptr);
      return respond(request, http::status::ok, "application/json", "null");
    }
    return respond(request, http::status::not_found, "text/plain", "not found");
  }
  if (request.method() != http::verb::get) return respond(request, http::status::bad_request, "text/plain", "");
  const auto file = page_file(bridge, target);
  if (!file) return respond(request, http::status::not_found, "text/plain", "not found");
  std::string body = read_all(*file);
  if (file->filename() == "index.html") {
    // The marker that points the page's command client at this server.
    if (const auto head = body.find("<head>"); head != std::string::npos)
      body.insert(head + 6, "\n    <meta name=\"lumaro-loopback\" content=\"/__lumaro/\" />");
  }
  return respond(request, http::status::ok, content_type(*file), std::move(body));
}

void serve(Bridge& bridge, tcp::socket socket) {
  beast::error_code error;
  // An answer leaves at once: with Nagle's algorithm a response written in
  // two parts waits for the page's delayed acknowledgement of the first
  // (tens of milliseconds on every command), which no page in the window
  // pays.
  socket.set_option(tcp::no_delay(true), error);
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    http::read(socket, buffer, parser, error);
    if (error) break;
    const Request& request = parser.get();
    Response response = handle(bridge, request);
    http::write(socket, response, error);
    if (error || !response.keep_alive()) break;
  }
  socket.shutdown(tcp::socket::shutdown_send, error);
}

// The engine's clock slowed `factor` times from the moment it is made.
class SlowedClock final : public core::MonotonicClock {
 public:
  SlowedClock(std::shared_ptr<const core::MonotonicClock> inner, double factor)
      : inner_(std::move(inner)), factor_(factor), start_(inner_->monotonic()) {}

  Monotonic monotonic() const override {
    const std::chrono::duration<double, Monotonic::period> elapsed = inner_->monotonic() - start_;
    return start_ + std::chrono::duration_cast<Monotonic::duration>(elapsed / factor_);
  }

 private:
  std::shared_ptr<const core::MonotonicClock> inner_;
  double factor_;
  Monotonic start_;
};

// The clock of the calculations' budgets: the engine's, slowed by
// LUMARO_TIME_SCALE when that is a number above 1.
std::shared_ptr<const core::MonotonicClock> computation_clock() {
  const char* given = std::getenv("LUMARO_TIME_SCALE");
  const double factor = given ? std::strtod(given, nullptr) : 1.0;
  if (!std::isfinite(factor) || factor <= 1.0) return core::coarse_clock();
  return std::make_shared<const SlowedClock>(core::coarse_clock(), factor);
}

// The service as the application builds it, with the page reader at
// `reader` and the tutor's chat service at `tutor` when they are given. Only
// loopback addresses are taken: the bridge is for tests, which never reach a
// real outside service.
app::Result<std::shared_ptr<service::AppService>> open_service(Bridge& bridge, service::Runtime& runtime,
                                                              const std::optional<std::string>& reader,
                                                              const std::optional<std::string>& tutor) {
  service::EventSink sink = [&bridge](const json::Value& event) { bridge.events.add("lumaro-progress", event); };
  service::AppService::Base base{.runtime = &runtime, .arms = service::marking::commands()};
  base.computation_clock = computation_clock();
  if (!reader && !tutor)
    return service::AppService::open_with_provider_file(bridge.data, std::nullopt, std::move(sink), std::move(base));
  providers::Providers providers =
      providers::Providers::from_configuration(bridge.data / "providers.env", std::nullopt, base.environment);
  if (reader) providers.page_endpoint = *reader;
  if (tutor) providers.chat_endpoint = *tutor;
  std::optional<account::Config> config = account::Config::from_environment(base.environment);
  const bool online = config.has_value();
  std::unique_ptr<account::Account> account = account::Account::with_config(bridge.data, std::move(config));
  account->set_notebooks_online(online);
  return service::AppService::open_with_account(std::move(providers), std::move(sink), std::move(account),
                                                std::move(base));
}

}  // namespace

int main(int argc, char** argv) {
  Bridge bridge;
  unsigned short port = 0;
  std::string languages = "en-US";
  std::optional<std::string> reader;
  std::optional<std::string> tutor;
  std::string update_key;
  fs::path update_program;
  // "here" keeps a signed-in account's notebooks on this device (no carry up,
  // no forwarding), as the tests of the account's own screens want.
  bool notebooks_here = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return usage();
    if (arg == "--data")
      bridge.data = base::resolved(argv[++i]);
    else if (arg == "--page")
      bridge.page = argv[++i];
    else if (arg == "--port")
      port = static_cast<unsigned short>(std::atoi(argv[++i]));
    else if (arg == "--languages")
      languages = argv[++i];
    else if (arg == "--page-reader") {
      reader = argv[++i];
      if (!reader->starts_with("http://127.0.0.1:")) return usage();
    } else if (arg == "--tutor") {
      tutor = argv[++i];
      if (!tutor->starts_with("http://127.0.0.1:")) return usage();
    } else if (arg == "--interface") {
      bridge.interface = argv[++i];
      if (bridge.interface != "notebook" && bridge.interface != "corrector") return usage();
    } else if (arg == "--update-key") {
      update_key = argv[++i];
    } else if (arg == "--update-program") {
      update_program = argv[++i];
    } else if (arg == "--notebooks") {
      const std::string_view where = argv[++i];
      if (where != "online" && where != "here") return usage();
      notebooks_here = where == "here";
    }
    else
      return usage();
  }
  if (bridge.data.empty() || bridge.page.empty()) return usage();
  std::stringstream list(languages);
  for (std::string tag; std::getline(list, tag, ',');)
    if (!tag.empty()) bridge.languages.push_back(tag);
  bridge.started_at_ms = now_ms();

  service::Runtime runtime;
  auto opened = open_service(bridge, runtime, reader, tutor);
  if (!opened) {
    std::cerr << service::answer_line(std::unexpected(opened.error())) << '\n';
    return 1;
  }
  bridge.app = std::move(*opened);
  if (notebooks_here) bridge.app->account().set_notebooks_online(false);
  // The window's own state, for what the shell answers itself (copies opened
  // with the application in both interfaces; updates in the corrector).
  bridge.shell = std::make_unique<BridgeShell>(bridge.events);
  bridge.shell_state = std::make_unique<desktop::AppState>(*bridge.shell, runtime);
  bridge.shell_state->production = bridge.interface == "corrector";
  if (bridge.interface == "corrector") {
    desktop::AppState& state = *bridge.shell_state;
    const std::optional<std::string> address = desktop::updater::update_address();
    if (address && address->starts_with("http://127.0.0.1:") && !update_key.empty()) {
      if (update_program.empty()) update_program = bridge.data / "lumaro-program";
      state.updater = desktop::updater::Updater::make(desktop::updater::Settings{
          .address = *address,
          .public_key = update_key,
          .installed = std::string(desktop::config::kVersion),
          .program = update_program,
          .arguments = {update_program.string()},
          .launch = [](const desktop::updater::Settings& settings) -> std::string {
            std::cout << "restarting " << settings.program.string() << std::endl;
            std::_Exit(0);
          }});
    }
  }

  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  const unsigned short bound = acceptor.local_endpoint().port();
  bridge.host = "127.0.0.1:" + std::to_string(bound);
  std::cout << "listening http://" << bridge.host << "/" << std::endl;

  std::thread accepting([&] {
    for (;;) {
      beast::error_code error;
      tcp::socket socket(io);
      acceptor.accept(socket, error);
      if (error) return;
      std::thread([&bridge, socket = std::move(socket)]() mutable { serve(bridge, std::move(socket)); }).detach();
    }
  });
  accepting.detach();

  // Ends with its standard input: whoever started it closes the pipe.
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  bridge.app->shutdown();
  std::fflush(stdout);
  // Connection threads may still wait on the event log or a command; the
  // store's transactions are already durable, so the process ends here.
  std::_Exit(0);
}
