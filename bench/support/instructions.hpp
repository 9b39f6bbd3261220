// Instruction counts beside the times of the side-by-side benchmarks, for a
// machine whose processor counters cannot be read (a virtual machine's often
// cannot: `perf stat -e instructions true` answers "<not supported>").
//
// bench/instructions.sh runs a benchmark program under callgrind, which
// counts every instruction either side executes (the Python peer, started
// from the program, is traced with it) and writes what it counted at each
// call of getppid() (--dump-before=getppid) to a file of its own. Each side
// calls `border()` just before and just after each timed call, so that the
// newest file of its process holds that call's count, which `last_call()`
// reads. Outside the script neither does anything.
#pragma once

#include <cstdint>
#include <optional>

namespace lumaro::bench::instructions {

// Whether the program runs under bench/instructions.sh (LUMARO_CALLGRIND_OUT
// names the prefix of callgrind's files).
bool counting();

// The border of a timed call (getppid() when counting).
void border();

// The instructions between the last two borders of this process; nothing
// when not counting or when callgrind's file cannot be read.
std::optional<std::uint64_t> last_call();

}  // namespace lumaro::bench::instructions
