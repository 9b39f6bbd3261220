// Copy files and the desktop: copies opened with the application (queued and
// announced to the page) and handing a made copy to a place the learner
// chooses.
#pragma once

#include <filesystem>
#include <optional>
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
// extension "lumaro". It is queued for `copy_opened` and announced with
// "lumaro-copy-opened" as {"id", "name"}; one that could not be received as
// {"name", "error"} (the failure as a rejected command carries it), so that
// the page says why. The notebook interface, which restores no copies, takes
// nothing in: it announces {"name", "notHere": true, "export"} ("export" true
// for an export of one notebook), so that the page says where copies are
// restored. Any other location is ignored.
void copy_opened_by_system(AppState& state, const std::string& location);

// A copy handed over: it is in place under the chosen name; `synced` is false
// when its folder could not be flushed after (a power cut may still bring the
// earlier file back).
struct Handed {
  bool synced = true;
};

// Writes the made copy `source` as `target`, replacing a file there only once
// the new one is whole and on the disk; its failures as every copy's file
// failures are answered (copy::failure: a full disk is the want of room).
// What earlier hand-overs killed midway left goes first, wherever they wrote;
// only files a hand-over noted as its own are removed.
app::Result<Handed> hand_over(const std::filesystem::path& source, const std::filesystem::path& target);

// Removes what hand-overs killed midway left (the files their notes name,
// in the folders the learner chose, and those notes), as the next hand-over
// does: run at start-up, so that a copy-sized hidden file does not wait in
// the learner's folder for a hand-over that may never come.
void sweep_hand_overs();

// The blocking part of `copy_hand` once the save dialog answered `chosen` (a
// file URL, none when it was closed): {"kept": false}, or the copy handed over
// and {"kept": true, "name", "durability", "warning"} as an export answers them
// ("durability" "unconfirmed" with a warning when the folder could not be
// flushed, else "synced" and null).
app::Result<json::Value> hand_to(const std::filesystem::path& source, const std::optional<std::string>& chosen);

// The name the save dialog proposes for the made copy at `made`: the name the
// page gives (in the learner's language) when it is a plain file name with the
// extension "lumaro", else the made copy's own.
std::string proposed_copy_name(const std::filesystem::path& made, const std::optional<std::string>& given);

// `copy_opened`: the oldest queued opened copy, or null.
Reply copy_opened(AppState& state);
// `copy_hand`, given the command's "args".
void copy_hand(AppState& state, json::Value args, std::move_only_function<void(Reply)> respond);

}  // namespace lumaro::desktop
