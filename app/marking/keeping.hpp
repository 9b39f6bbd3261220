// The store's side of the page marking commands, each call under its own hold
// of the store: nothing holds the store while a page is being marked, so other
// commands go on meanwhile, and keeping a marking checks the notebook again.
#pragma once

#include <optional>
#include <string_view>

#include "app/model/error.hpp"
#include "app/service/service.hpp"
#include "core/json/json.hpp"

namespace lumaro::notation {
struct Notation;
}

namespace lumaro::service::marking {

// The marking an earlier identical request kept, or none for a new request;
// the same command id with other content is "command_conflict".
app::Result<std::optional<json::Value>> replayed(AppService& service, std::string_view command,
                                                 const json::Value& args);

// The notation of the notebook the arguments name.
app::Result<const notation::Notation*> notation_of(AppService& service, const json::Value& args);

// Keeps a composed marking as the command `command`; answers it as stored.
app::Result<json::Value> keep(AppService& service, std::string_view command, const json::Value& args,
                              json::Value marking);

}  // namespace lumaro::service::marking
