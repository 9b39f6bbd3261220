// The options every benchmark program reads besides Google Benchmark's, and
// the order in which a program runs its two parts.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace lumaro::bench {

// --rounds=N (at least 1): the rounds of a side-by-side part that alternates
// the two sides round by round; --peer-only: the side-by-side part alone;
// --engine-only: the Google Benchmark cases alone.
struct Options {
  int rounds;
  bool peer_only = false;
  bool engine_only = false;
};

// The value of the last argument "PREFIX..." (a prefix ending in "=") or
// "PREFIX" (any other: an empty value), every one taken out of argv and argc
// counting what is left; nothing when there is none.
std::optional<std::string_view> take_option(int& argc, char** argv, std::string_view prefix);

// The three options taken out of argv; `rounds` unless --rounds=N is given.
Options take_options(int& argc, char** argv, int rounds);

// The program's parts as the options choose them: `cases` (the Google
// Benchmark cases) unless --peer-only, then `side_by_side` with the rounds,
// if there is one, unless --engine-only. Answers the exit status: 1 when the
// side-by-side part could not measure (answered false), else 0.
int run_parts(const Options& given, const std::function<void()>& cases,
              const std::function<bool(int rounds)>& side_by_side);

}  // namespace lumaro::bench
