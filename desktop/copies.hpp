// Copy files and the desktop: copies opened with the application (queued and
// announced to the page) and handing a made copy to a place the learner
// chooses.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::desktop {

struct AppState;
struct Reply;

// The command-line arguments after the program's own path that name copy
// files: absolute paths with the extension "lumaro", as file URLs, in order.
std::vector<std::string> opened_copy_locations(const std::vector<std::string>& arguments);

// Receives a copy opened with the application: a "file:" location with the
// extension "lumaro". Failures are silent.
void copy_opened_by_system(AppState& state, const std::string& location);

// Writes the made copy `source` as `target`, replacing a file there only once
// the new one is whole and on the disk; "copy_error" with the system's words.
app::Status hand_over(const std::filesystem::path& source, const std::filesystem::path& target);

// `copy_opened`: the oldest queued opened copy, or null.
Reply copy_opened(AppState& state);
// `copy_hand`, given the command's "args".
void copy_hand(AppState& state, json::Value args, std::move_only_function<void(Reply)> respond);

}  // namespace lumaro::desktop
