// Export publication: the shell's side of saving one notebook as an archive in
// the Downloads folder, one export at a time, with cancellation.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/model/error.hpp"
#include "app/store/archive.hpp"
#include "core/json/json.hpp"

namespace lumaro::desktop {

struct AppState;
struct Reply;

// One running export in ExportState.
struct ExportEntry {
  std::string notebook_id;
  std::shared_ptr<std::atomic<bool>> cancel;
};

// The learner's Downloads folder: the desktop's XDG download folder (from
// XDG_CONFIG_HOME's, else ~/.config's "user-dirs.dirs"), else ~/Downloads when it
// exists; when neither exists, the XDG folder (else ~/Downloads) made with its
// missing parents. None without a home folder or when it cannot be made.
std::optional<std::filesystem::path> downloads_folder();

// Where the desktop's save dialog opens: the learner's home folder (HOME, when
// it names a folder by its whole path). None otherwise, and the dialog keeps
// its own choice. Without it the dialog opens in the program's working folder.
std::optional<std::filesystem::path> save_dialog_folder();

// "Lumaro-" + notebook id + "-" + the nanoseconds since the Unix epoch + ".lumaro".
std::string export_file_name(std::string_view notebook_id, std::uint64_t seconds, std::uint32_t nanoseconds);

// Writes the archive under a hidden temporary name beside the final one,
// flushes it and links it under the final name, which it never replaces:
// a file of the final name either holds a complete, flushed archive or does not
// exist. The hidden files (".…lumaro.partial") that exports killed
// midway left in the folder, which no running export holds, go first. Answers
// the export outcome {"durability", "path", "publication", "warning"}. The
// snapshot is dropped before it returns.
app::Result<json::Value> publish_archive(const std::filesystem::path& folder, const std::string& name,
                                         store::ExportSnapshot snapshot);

// `cancel_export_notebook`, given the command's "args".
Reply cancel_export_notebook(AppState& state, const json::Value& args);
// `save_export_notebook`, given the command's "args".
void save_export_notebook(AppState& state, json::Value args, std::move_only_function<void(Reply)> respond);

}  // namespace lumaro::desktop
