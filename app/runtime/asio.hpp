// The one way into Boost.Asio for this project.
//
// Boost 1.74's Asio uses std::exchange and friends without including <utility>
// itself, which breaks under C++23's slimmer standard headers, so <utility>
// comes first. Asio costs many seconds of compile time per file: include this
// only from the few .cpp files that drive the runtime, never from a header.
#pragma once

#include <utility>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

namespace lumaro {
namespace asio = boost::asio;
}
