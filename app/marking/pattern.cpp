/*
 * Wraps PCRE2 for UTF-8 text: the constructor compiles an expression once, and found, first and
 * replace all search through match_at. Spans are byte offsets into the text searched, so they mean
 * something only together with that same text.
 */
#include "app/marking/pattern.hpp"

// Must stand before the header, which needs it to choose the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <stdexcept>

namespace lumaro::marking {
namespace {

pcre2_code* code_of(void* code) { return static_cast<pcre2_code*>(code); }

// Owns the match block so that every way out of match_at frees it; a copy would free it twice.
struct MatchData {
  pcre2_match_data* data;
  explicit MatchData(const pcre2_code* code) : data(pcre2_match_data_create_from_pattern(code, nullptr)) {
    if (data == nullptr) throw std::bad_alloc();
  }
  ~MatchData() { pcre2_match_data_free(data); }
  MatchData(const MatchData&) = delete;
  MatchData& operator=(const MatchData&) = delete;
};

// One match attempt from `from`; none when nothing matches or the text is no
// valid UTF-8. The validity check runs once per text, on the first attempt.
std::optional<Pattern::Match> match_at(const pcre2_code* code, std::string_view text, std::size_t from,
                                       bool checked) {
  MatchData held(code);
  // The whole text is passed with a start offset, not cut at it, so lookbehinds and anchors still
  // see what comes before. Skipping the check on text that is not valid UTF-8 is undefined in
  // PCRE2.
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from,
                             checked ? PCRE2_NO_UTF_CHECK : 0, held.data, nullptr);
  if (rc <= 0) return std::nullopt;
  const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(held.data);
  std::uint32_t count = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &count);
  Pattern::Match found;
  found.groups.resize(count + 1);
  for (std::uint32_t i = 0; i <= count; ++i) {
    // The return code is one more than the highest group set. For "(a)|(b)", matching "a" returns
    // 2 and group 2 is never reached; matching "b" returns 3 and group 1 is marked unset.
    if (static_cast<int>(i) >= rc || offsets[2 * i] == PCRE2_UNSET) continue;
    found.groups[i] = Pattern::Span{offsets[2 * i], offsets[2 * i + 1]};
  }
  return found;
}

}  // namespace

std::string_view Pattern::Match::text(std::string_view subject, std::size_t i) const {
  if (!has(i)) return {};
  return subject.substr(groups[i]->begin, groups[i]->end - groups[i]->begin);
}

Pattern::Pattern(std::string_view expression) {
  int error = 0;
  PCRE2_SIZE at = 0;
  code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(), PCRE2_UTF | PCRE2_UCP,
                        &error, &at, nullptr);
  if (code_ == nullptr) throw std::logic_error("a marking pattern does not compile: " + std::string(expression));
}

Pattern::~Pattern() { pcre2_code_free(code_of(code_)); }

bool Pattern::found(std::string_view text) const { return first(text).has_value(); }

std::optional<Pattern::Match> Pattern::first(std::string_view text, std::size_t from) const {
  // A start equal to the size is allowed, since an empty match can stand at the end.
  if (from > text.size()) return std::nullopt;
  return match_at(code_of(code_), text, from, false);
}

std::string Pattern::replace(std::string_view text, const std::function<std::string(const Match&)>& with) const {
  std::string out;
  std::size_t copied = 0;
  std::size_t from = 0;
  bool checked = false;
  while (from <= text.size()) {
    std::optional<Match> found = match_at(code_of(code_), text, from, checked);
    if (!found) break;
    checked = true;
    const Span whole = *found->groups[0];
    out.append(text, copied, whole.begin - copied);
    out += with(*found);
    copied = whole.end;
    if (whole.end > whole.begin) {
      from = whole.end;
      continue;
    }
    // An empty match: step over one whole character so as not to match there again.
    if (whole.end >= text.size()) break;
    // Replacing "x*" with "-" in "ab" gives "-a-b-": each empty match writes its replacement, then
    // one character is copied and passed.
    std::size_t next = whole.end + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    out.append(text, copied, next - copied);
    copied = from = next;
  }
  out.append(text, copied, std::string_view::npos);
  return out;
}

}  // namespace lumaro::marking
