// Identifiers of records and commands, and the content hash of a command.
//
// A command's hash is kept beside its identifier so that a repeated identifier
// can be told from a reused one: it must not depend on the order in which the
// page wrote the arguments' members, and must tell 1 from 1.0.
#pragma once

#include <string>
#include <string_view>

#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::store {

// A new record identifier: a random UUID version 4, lower case.
std::string id();

// 1 to 128 bytes of ASCII letters, digits, "-" and "_".
app::Status validate_id(std::string_view id);

// SHA-256 (lower-case hex) of the canonical compact text of
// {"args": <arguments>, "command": <kind>}.
app::Result<std::string> hash(std::string_view kind, const json::Value& arguments);

// The same hash, for arguments one of whose values (`known`, a node inside
// `arguments`) the caller has written already as `known_text` (exactly what
// the canonical writer gives for it).
app::Result<std::string> hash(std::string_view kind, const json::Value& arguments, const json::Value& known,
                              std::string_view known_text);

// A required text member of a payload or argument object.
app::Result<std::string_view> text(const json::Value& value, std::string_view member);

}  // namespace lumaro::store
