// The default window icon: 32 by 32 pixels of raw RGBA, made at build time
// from desktop/icons/32x32.png.
#pragma once

#include <cstddef>
#include <span>

namespace lumaro::desktop {

inline constexpr int kWindowIconSize = 32;
inline constexpr std::size_t kWindowIconBytes = kWindowIconSize * kWindowIconSize * 4;

std::span<const unsigned char, kWindowIconBytes> window_icon();

}  // namespace lumaro::desktop
