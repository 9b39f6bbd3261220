// The application identifier this build carries (-DLUMARO_IDENTIFIER=...,
// "org.lumaro.dev" unless configured otherwise). It is compiled in this one
// source alone, so that everything else compiles alike in the corrector's and
// the notebook's builds and the compiler cache answers one from the other.
#include "desktop/config.hpp"

#include <string_view>

#ifndef LUMARO_IDENTIFIER
#define LUMARO_IDENTIFIER "org.lumaro.dev"
#endif

namespace lumaro::desktop::config {

constinit const std::string_view kIdentifier = LUMARO_IDENTIFIER;

}  // namespace lumaro::desktop::config
