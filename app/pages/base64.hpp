// Standard Base64 (RFC 4648, "+" and "/", "=" padding) for image chunks.
//
// The reader is strict: only the canonical form is accepted (padding present,
// unused trailing bits zero, no white space or other characters), so one
// chunk has exactly one text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::pages {

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace lumaro::pages
