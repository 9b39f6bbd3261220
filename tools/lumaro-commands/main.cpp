// lumaro-commands: drives the application service from JSON lines, without a
// window.
//
//   lumaro-commands --data DIR < commands.jsonl
//
// Builds the service over the data folder DIR as the desktop application does
// (provider settings from the environment and DIR/providers.env, the online
// service from LUMARO_SERVICE_URL), runs each input line's command to
// completion in order and writes one answer line for each, with event lines as
// events happen. At the end of the input it shuts the service down and exits 0.
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>

#include "app/marking/commands.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/runner.hpp"

namespace {

// Reads one line of the input without its line feed, keeping at most one
// byte more than a command may hold: the rest of a longer line is skipped
// unread, and the runner refuses the line by its length. False at the end of
// the input.
bool read_line(std::streambuf& in, std::string& line) {
  line.clear();
  bool any = false;
  for (int c = in.sbumpc(); c != std::char_traits<char>::eof(); c = in.sbumpc()) {
    any = true;
    if (c == '\n') return true;
    if (line.size() <= lumaro::json::kMaxCommandBytes) line.push_back(static_cast<char>(c));
  }
  return any;
}

int usage() {
  std::fputs("usage: lumaro-commands --data DIR\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lumaro;
  std::string data;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--data" && i + 1 < argc)
      data = argv[++i];
    else
      return usage();
  }
  if (data.empty()) return usage();
  std::ios::sync_with_stdio(false);

  std::mutex output;
  const auto write = [&output](const std::string& line) {
    std::lock_guard lock(output);
    std::cout << line << '\n' << std::flush;
  };

  service::Runtime runtime;
  auto opened = service::AppService::open_with_provider_file(
      data, std::nullopt, [&write](const json::Value& event) { write(service::event_line(event)); },
      service::AppService::Base{.runtime = &runtime, .arms = service::marking::commands()});
  if (!opened) {
    write(service::answer_line(std::unexpected(opened.error())));
    return 1;
  }
  std::shared_ptr<service::AppService> app = std::move(*opened);

  std::string line;
  while (read_line(*std::cin.rdbuf(), line)) {
    if (auto answer = service::run_line(*app, line)) write(*answer);
  }
  app->shutdown();
  app.reset();
  return 0;
}
