// Voice clips: the narration the page plays, MP3 files named by a relative
// path that begins with the narrator's voice ("eve/lessons/intro.mp3").
//
// A clip comes from the copy kept in the data folder's "voice" folder, else
// from the media folder "LUMARO_MEDIA_DIR" names, else from the online
// service; every clip obtained is kept for the next time (written whole or
// not at all, so an interrupted write never leaves a clip cut short) and the
// older copies of the same clip beside it are removed.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/error.hpp"
#include "app/providers/client.hpp"
#include "core/json/json.hpp"

namespace lumaro::voice_clips {

// The name unchanged when it is a clip name, else nothing.
std::optional<std::string> clip_path(std::string_view name);
// Where the clip is kept (with its version in the file name); moves folders
// still under their older names on the way.
std::filesystem::path kept_path(const std::filesystem::path& data_folder, std::string_view clip,
                                const std::optional<std::string>& version);
// Removes what writes of clips killed midway left anywhere under the data
// folder's "voice" folder (files no running writer holds).
void sweep(const std::filesystem::path& data_folder);
// Keeps the bytes at `path` and removes the other copies of the clip `stem`
// (and what killed writes of clips left in its folder).
void keep(const std::filesystem::path& path, std::string_view bytes, std::string_view stem);
// {"base64", "type": "audio/mpeg"}.
json::Value answer(std::string_view bytes);

app::Result<json::Value> clip(const std::filesystem::path& data_folder, std::string_view base,
                              const std::shared_ptr<providers::HttpClient>& client, std::string_view name,
                              const std::optional<std::string>& hash);

}  // namespace lumaro::voice_clips
