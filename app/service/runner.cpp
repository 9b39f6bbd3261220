#include "app/service/runner.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/json/byte_list.hpp"
#include "core/json/json.hpp"

namespace lumaro::service {
namespace {

model::AppError malformed() {
  return model::AppError("invalid_request",
                         "A command line is one JSON object with the text member \"command\" and the member \"args\".");
}

bool blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// The one place a command keeps a list of bytes as the reader's binary value:
// the bytes of an upload's piece (the payload's "bytes" of
// "write_data_import_chunk", in either form of its envelope), which the store
// takes as bytes. None for every other command.
json::Value* piece_bytes(std::string_view command, json::Value& args) {
  if (command != "write_data_import_chunk") return nullptr;
  json::Value* payload = nullptr;
  if (args.is_object()) {
    if (const auto found = args.find("payload"); found != args.end()) payload = &*found;
  } else if (args.is_array() && args.size() == 4) {
    payload = &args[3];
  }
  if (payload == nullptr || !payload->is_object()) return nullptr;
  const auto found = payload->find("bytes");
  return found == payload->end() || !found->is_binary() ? nullptr : &*found;
}

}  // namespace

std::optional<app::Result<CommandLine>> read_command_line(std::string_view line) {
  if (blank(line)) return std::nullopt;
  std::size_t byte_lists = 0;
  auto parsed = json::parse_keeping_byte_lists(line, json::kCommandText, byte_lists);
  if (!parsed) return std::unexpected(model::AppError("invalid_request", json::explain(parsed.error())));
  if (!parsed->is_object()) return std::unexpected(malformed());
  json::Value& object = *parsed;
  const auto command = object.find("command");
  if (command == object.end() || !command->is_string()) return std::unexpected(malformed());
  for (const auto& [key, value] : object.items()) {
    if (key != "command" && key != "args") return std::unexpected(malformed());
  }
  CommandLine read{command->get<std::string>(), json::Value::object()};
  if (const auto args = object.find("args"); args != object.end()) read.args = std::move(*args);
  // Every other list of bytes goes on as the list of numbers it was.
  if (byte_lists > 0) {
    if (json::Value* kept = piece_bytes(read.command, read.args)) {
      if (byte_lists > 1) {
        json::Value held = std::move(*kept);
        json::expand_byte_lists(read.args);
        *kept = std::move(held);
      }
    } else {
      json::expand_byte_lists(read.args);
    }
  }
  return read;
}

std::string answer_line(const Answer& answer) {
  json::Value line = json::Value::object();
  if (answer)
    line["ok"] = *answer;
  else
    line["error"] = model::rejection(answer.error());
  return json::write(line);
}

std::string event_line(const json::Value& event) {
  json::Value line = json::Value::object();
  line["event"] = event;
  return json::write(line);
}

std::optional<std::string> run_line(AppService& service, std::string_view line) {
  auto read = read_command_line(line);
  if (!read) return std::nullopt;
  if (!*read) return answer_line(std::unexpected(read->error()));
  return answer_line(service.run(std::move((*read)->command), std::move((*read)->args)));
}

}  // namespace lumaro::service
