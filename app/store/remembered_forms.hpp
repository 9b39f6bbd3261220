// The JSON forms of remembered records (read_memo.cpp).
#pragma once

#include <memory>
#include <string_view>

#include "app/store/records.hpp"
#include "core/json/json.hpp"

namespace lumaro::store {

// The JSON form (json::to_value) of the record that reading `text` gives,
// kept beside the remembered record so that every later view of the same text
// shares it; a text that does not read fails as `read_remembered` does.
template <class T>
  requires kRemembered<T>
app::Result<std::shared_ptr<const json::Value>> form_remembered(std::string_view text);

}  // namespace lumaro::store
