/*
 * Wraps RE2 so that callers deal only in string views and `Match`. The constructor compiles the
 * source and fixes the group count, and the searches reuse both. Each search first gives a null
 * view an address, which keeps an empty match distinct from a group that took no part.
 */
#include "core/reading/pattern.hpp"

#include <stdexcept>

#include <re2/re2.h>

namespace lumaro::marking {
namespace {

RE2::Options options() {
  RE2::Options made;
  made.set_encoding(RE2::Options::EncodingUTF8);
  // RE2's own logging is off because the constructor puts the error into its exception.
  made.set_log_errors(false);
  return made;
}

// Keeps a null piece null, since `took_part` tells an absent group by its address.
std::string_view view(const re2::StringPiece& piece) {
  return piece.data() == nullptr ? std::string_view{} : std::string_view(piece.data(), piece.size());
}

}  // namespace

Pattern::Pattern(const std::string& source) : re_(std::make_unique<re2::RE2>(source, options())) {
  // Checked before the groups are counted, because RE2 has no valid count for a pattern that
  // failed to compile.
  if (!re_->ok()) throw std::logic_error("a reading pattern does not compile: " + re_->error() + ": " + source);
  groups_ = static_cast<std::size_t>(re_->NumberOfCapturingGroups()) + 1;
  if (groups_ > Match::kMaxGroups) throw std::logic_error("a reading pattern has too many groups: " + source);
}

// Defined here, where `re2::RE2` is complete; the header only declares it, and the `unique_ptr`
// needs the full type to delete it.
Pattern::~Pattern() = default;

bool Pattern::whole(std::string_view text) const {
  text = normal(text);
  const re2::StringPiece piece(text.data(), text.size());
  return re_->Match(piece, 0, piece.size(), RE2::ANCHOR_BOTH, nullptr, 0);
}

bool Pattern::found(std::string_view text) const {
  text = normal(text);
  const re2::StringPiece piece(text.data(), text.size());
  return re_->Match(piece, 0, piece.size(), RE2::UNANCHORED, nullptr, 0);
}

// The groups are views into the given text, which must outlive the match.
std::optional<Match> Pattern::whole_match(std::string_view text) const {
  text = normal(text);
  const re2::StringPiece piece(text.data(), text.size());
  std::array<re2::StringPiece, Match::kMaxGroups> pieces;
  if (!re_->Match(piece, 0, piece.size(), RE2::ANCHOR_BOTH, pieces.data(), static_cast<int>(groups_)))
    return std::nullopt;
  Match match;
  for (std::size_t g = 0; g < groups_; ++g) match.groups[g] = view(pieces[g]);
  return match;
}

std::optional<Match> Pattern::find(std::string_view text, std::size_t from) const {
  if (from > text.size()) return std::nullopt;
  text = normal(text);
  const re2::StringPiece piece(text.data(), text.size());
  std::array<re2::StringPiece, Match::kMaxGroups> pieces;
  if (!re_->Match(piece, from, piece.size(), RE2::UNANCHORED, pieces.data(), static_cast<int>(groups_)))
    return std::nullopt;
  Match match;
  for (std::size_t g = 0; g < groups_; ++g) match.groups[g] = view(pieces[g]);
  return match;
}

// Never less than 1, so `each` moves on after an empty match, even at the end of the text. A stray
// or cut-off byte counts as one.
std::size_t Pattern::character_length(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 1;
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (at + length > text.size()) length = 1;
  return length;
}

}  // namespace lumaro::marking
