// Export publication: the shell's side of saving one notebook as an archive in
// the Downloads folder, one export at a time, with cancellation.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "core/json/json.hpp"

namespace lumaro::desktop {

struct AppState;
struct Reply;

// One running export in ExportState.
struct ExportEntry {
  std::string notebook_id;
  std::shared_ptr<std::atomic<bool>> cancel;
};

// `cancel_export_notebook`, given the command's "args".
Reply cancel_export_notebook(AppState& state, const json::Value& args);
// `save_export_notebook`, given the command's "args".
void save_export_notebook(AppState& state, json::Value args, std::move_only_function<void(Reply)> respond);

}  // namespace lumaro::desktop
