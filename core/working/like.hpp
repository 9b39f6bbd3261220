// Practice equations built like a worked one.
//
// The recipe of a working is the list of book moves joining its lines, found
// by trying a fixed table of eighteen moves in order. `like` draws new numbers
// for the first line's literals from a seed (xorshift64*) until the recipe,
// replayed on the new line, works out to a small whole solution that checks;
// it makes at most 4,000 attempts, so its work is bounded. `vary` puts one
// chosen number in place of one literal and works the result whatever it
// gives. Both are deterministic: same texts and seed (or number), same answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/working/records.hpp"

namespace lumaro::working::book {

inline constexpr int kLikeAttempts = 4000;

// The first state of the generator for a seed.
std::uint64_t seeded(std::uint64_t seed);
// One attempt's new first line: every whole literal, last to first, replaced
// by a drawn number other than itself (1 to 9 for a literal below 5, else 1 to
// twice its value). None when a literal cannot be replaced.
std::optional<std::string> draw(const std::string& first, std::uint64_t& state);

std::optional<std::vector<Intent>> recipe(const std::vector<Line>& lines);
// An empty list of texts is refused as unread.
Answer<Worked> like(const std::vector<std::string>& texts, std::uint64_t seed);
Answer<Worked> vary(const std::vector<std::string>& texts, std::size_t position, std::uint64_t number);

}  // namespace lumaro::working::book
