// Page imports: an original image staged in chunks before it becomes a page.
//
// An import is a row of page_imports (its record written once at the begin, a
// status and a publication token) with its chunks in page_import_chunks. The
// chunks always hold a prefix of the image: a chunk is only added at the
// offset that equals the bytes already received, and never past the declared
// length. The publication token decides which finish is accepted: beginning
// or resuming issues a fresh one, stopping or discarding withdraws it; the
// chunks themselves are never tied to a token.
//
// Each staging command is one transaction; a failed one changes nothing.
//
// The declared lengths of all open imports (receiving or interrupted, in any
// notebook) share one staging allowance of 512 MiB. An import that a killed
// process left open is kept as it was by the next opening, so that its upload
// resumes from the bytes received; its share comes back when it is finished or
// discarded, from the notebook's list of open imports ("list_page_imports").
#pragma once

#include <cstdint>
#include <string_view>

#include "app/model/error.hpp"
#include "app/page_images/page_images.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}
namespace lumaro::store {
class Store;
}

namespace lumaro::store::pages {

// The five staging commands: "begin_page_import", "write_page_import_chunk",
// "stop_page_import", "resume_page_import", "discard_page_import". A change
// the disk could not confirm but the store holds is answered with
// "durability" "unconfirmed" (mark_unconfirmed).
app::Result<json::Value> stage(Store& store, std::string_view command, const json::Value& args);

// The staged original of a "finish_page_import" command's arguments, whole
// and matching its declared digest. Writes nothing.
app::Result<page_images::Bytes> import_bytes(base::Connection& connection, const json::Value& args);

// A declared image digest: 64 hexadecimal digits, either case; answers it in
// lower case. Otherwise "invalid_request", "Supply the image SHA-256.".
app::Result<std::string> checked_hash(std::string_view text);

// The limits of staging.
inline constexpr std::uint64_t kMaxImage = 20'971'520;
inline constexpr std::uint64_t kMaxStaged = 536'870'912;
inline constexpr std::size_t kMaxChunk = 262'144;
inline constexpr std::size_t kMaxChunkText = 349'528;

}  // namespace lumaro::store::pages
