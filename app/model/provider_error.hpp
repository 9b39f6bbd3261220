// The failure of a request to an outside service (recognition, tutor, account).
#pragma once

#include <optional>
#include <string>

#include "app/model/error.hpp"

namespace lumaro::providers {

struct ProviderError {
  std::string code;
  std::string message;
  std::optional<model::TransportDetails> transport;
};

}  // namespace lumaro::providers
