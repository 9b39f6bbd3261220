#include "desktop/export.hpp"

#include <algorithm>

#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "desktop/bridge.hpp"
#include "desktop/state.hpp"

namespace lumaro::desktop {
namespace {

model::AppError invalid(std::string message) { return model::AppError("invalid_request", std::move(message)); }

bool notebook_identity(const json::Value& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  return text.size() == 36 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
         });
}

const json::Value& member(const json::Value& args, std::string_view key) {
  static const json::Value kAbsent;
  if (!args.is_object()) return kAbsent;
  const auto found = args.find(key);
  return found == args.end() ? kAbsent : *found;
}

}  // namespace

Reply cancel_export_notebook(AppState& state, const json::Value& args) {
  auto exports = state.exports.lock();
  if (!exports) return rejected(model::AppError("export_error", "Export tracking is unavailable."));
  const json::Value& id = member(args, "exportId");
  const std::string export_id = id.is_string() ? id.get<std::string>() : std::string();
  if (const auto found = (*exports)->find(export_id); found != (*exports)->end()) {
    const json::Value& notebook = member(args, "notebookId");
    if (!notebook.is_string() || notebook.get_ref<const std::string&>() != found->second.notebook_id)
      return rejected(invalid("This export belongs to another notebook."));
    found->second.cancel->store(true);
  }
  json::Value answer = json::Value::object();
  answer["canceled"] = true;
  return resolved(std::move(answer));
}

void save_export_notebook(AppState& state, json::Value args, std::move_only_function<void(Reply)> respond) {
  state.tasks.post([&state, args = std::move(args), respond = std::move(respond)]() mutable {
    if (!state.runtime) return respond(rejected(runtime_unavailable()));
    {
      auto held = state.runtime->lock();
      if (!held) return respond(rejected(runtime_unavailable()));
      auto service = (*held)->service();
      if (!service) return respond(rejected(service.error()));
    }
    if (!notebook_identity(member(args, "notebookId"))) return respond(rejected(invalid("Choose a notebook to export.")));
    if (!member(args, "exportId").is_string()) return respond(rejected(invalid("Supply the export identity.")));
    // The export archive and its snapshot come with the archive writer; until
    // then the service has no export to take.
    respond(rejected(model::AppError("unknown_command", "This notebook command is unavailable.")));
  });
}

}  // namespace lumaro::desktop
