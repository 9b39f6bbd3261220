// What the data sources share: the plain refusal of a request, the refusal of
// a record that does not read, and the cancel callback of work that is never
// cancelled (only the delimited reader's own bounds apply to it).
#pragma once

#include <string>

#include "app/model/error.hpp"

namespace lumaro::foundation::data {

// "invalid_request" with `message`.
model::AppError invalid_request(std::string message);

// "invalid_data", "The notebook command or stored record is invalid.".
model::AppError invalid_data();

bool never();

}  // namespace lumaro::foundation::data
