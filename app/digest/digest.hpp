// Content digests and random identifiers shared by the store and the services.
#pragma once

#include <string>
#include <string_view>

namespace lumaro::digest {

// SHA-256 of the bytes, as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// A random UUID version 4 in canonical lower-case text (8-4-4-4-12).
std::string uuid_v4();

}  // namespace lumaro::digest
