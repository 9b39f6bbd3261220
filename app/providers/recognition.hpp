// Handwriting recognition: the checked request body built from a source's
// strokes, its signature, and the reading of the recognised LaTeX.
//
// The body is checked whole before anything is sent: nothing leaves the
// device for writing over the limits or with a stroke or sample out of range.
// The signature is HMAC-SHA512 of the exact bytes sent, keyed with the
// application key immediately followed by the HMAC key.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/notebook.hpp"
#include "app/model/provider_error.hpp"

namespace lumaro::providers {

// The compact JSON body for the strokes, or "empty_source",
// "recognition_limit" or "invalid_ink".
std::expected<std::string, ProviderError> recognition_body(const std::vector<model::Stroke>& strokes);

// 128 lower-case hexadecimal digits, or "recognition_unavailable" when the
// key cannot be used.
std::expected<std::string, ProviderError> sign(std::string_view body, std::string_view application_key,
                                               std::string_view hmac_key);

}  // namespace lumaro::providers
