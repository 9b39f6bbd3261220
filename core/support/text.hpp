// Byte-string helpers every reader of typed text uses alike.
//
// The engine's readers decode their input into code points under one of two
// policies (utf8.hpp: the scalar language replaces damaged bytes, the logic
// lexer and the readers of written work keep each damaged byte apart), but
// they all write code points back the same way, and they all rewrite notation
// with the same literal replacement.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace lumaro::core {

// Appends the UTF-8 form of `ch`, one to four bytes.
inline void append_utf8(std::string& out, char32_t ch) {
  const auto c = static_cast<std::uint32_t>(ch);
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Replaces every occurrence of `find` (not empty), left to right without
// overlap; a replacement is not searched again. An empty `put` erases them.
// Answers whether anything was replaced. For bytes and for code points alike.
template <class Char>
bool replace_all(std::basic_string<Char>& s, std::type_identity_t<std::basic_string_view<Char>> find,
                 std::type_identity_t<std::basic_string_view<Char>> put) {
  std::size_t at = s.find(find);
  if (at == std::basic_string<Char>::npos) return false;
  std::basic_string<Char> out;
  out.reserve(s.size());
  std::size_t from = 0;
  for (; at != std::basic_string<Char>::npos; at = s.find(find, from)) {
    out.append(s, from, at - from);
    out.append(put);
    from = at + find.size();
  }
  out.append(s, from, std::basic_string<Char>::npos);
  s = std::move(out);
  return true;
}

}  // namespace lumaro::core
