// The options every benchmark program reads besides Google Benchmark's, and
// the order in which a program runs its two parts.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::bench {

// --rounds=N (a positive count): the rounds of a side-by-side part that
// alternates the two sides round by round; --peer-only: the side-by-side part
// alone; --engine-only: the Google Benchmark cases alone (not both: together
// they run nothing); --models=N (a positive count): the models of a
// side-by-side part that takes a share of its models (probability_bench, N
// spread evenly over them) or the first N of its models or cases (the
// programs whose peer is slow, so that a run that only has to see the peer
// fail can be short), read by every program so that one command line serves
// them all, and left unused by the others, as --rounds is by a program
// without rounds.
struct Options {
  int rounds;
  bool peer_only = false;
  bool engine_only = false;
  std::optional<std::size_t> models;
};

// The most --models=N can ask for: probability_bench's models (a program
// with more cases takes at most its first 150).
inline constexpr int kMostModels = 150;

// The values of every argument "PREFIX..." (a prefix ending in "=") or
// "PREFIX" (any other: an empty value), in their order, every one taken out
// of argv and argc counting what is left; empty when there is none.
std::vector<std::string_view> take_option(int& argc, char** argv, std::string_view prefix);

// The count a text of decimal digits alone writes, from 1 to `most`; nothing
// for any other text ("0", "-3", "abc", "2x", "", one beyond `most`).
std::optional<long long> positive_count(std::string_view text, long long most);

// The four options taken out of argv; `rounds` unless --rounds=N is given
// (given more than once, the last holds). Any value that is not a positive
// count, wherever it stands, a --models=N beyond kMostModels, or --peer-only
// with --engine-only, is refused with a line saying what is wrong.
std::expected<Options, std::string> take_options(int& argc, char** argv, int rounds);

// The program's parts as the options choose them: `cases` (the Google
// Benchmark cases) unless --peer-only, then `side_by_side` with the options,
// if there is one, unless --engine-only. Answers the exit status: 1 when the
// side-by-side part could not measure (answered false), else 0.
int run_parts(const Options& given, const std::function<void()>& cases,
              const std::function<bool(const Options& given)>& side_by_side);

}  // namespace lumaro::bench
