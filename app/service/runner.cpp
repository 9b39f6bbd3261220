#include "app/service/runner.hpp"

namespace lumaro::service {
namespace {

model::AppError malformed() {
  return model::AppError("invalid_request",
                         "A command line is one JSON object with the text member \"command\" and the member \"args\".");
}

bool blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

std::optional<app::Result<CommandLine>> read_command_line(std::string_view line) {
  if (blank(line)) return std::nullopt;
  auto parsed = json::parse(line, json::kCommandText);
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
