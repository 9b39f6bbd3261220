/*
 * Maps a domain to its JSON string, complex or else real.
 */
#include "core/quadratic.hpp"

namespace lumaro::quadratic {

json::Value json_value(Domain domain) { return domain == Domain::complex ? "complex" : "real"; }

}  // namespace lumaro::quadratic
