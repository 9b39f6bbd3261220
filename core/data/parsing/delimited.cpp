// The delimited reader: the preliminary checks, then one pass over the text in
// which every character moves a small state machine (start of a field, in an
// unquoted field, in a quoted field, after a closed quoted part), with the
// bounds tested as the field, the record and the list of records grow.
//
// Only ASCII characters (the delimiter, the quote, CR and LF) steer the
// machine, so the text is walked byte by byte: the bytes that continue a
// multi-byte character follow its first byte into the same field, and only
// first bytes count as characters for the 4,096-character checks. The UTF-8
// check before the pass notes where each character due for a check begins,
// so the pass counts nothing: a run of bytes that only extend a field is found
// thirty-two bytes at a time (SSE2; memchr inside quotes) and appended at
// once, never past the next check offset, and an unquoted field that the
// delimiter ends is put in its record at once.
#include "core/data/parsing/delimited.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/support/result.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lumaro::data::parsing {
namespace {

constexpr std::size_t kMaxRecordsRead = 10'002;
constexpr std::chrono::seconds kTimeLimit{10};

std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

std::unexpected<MathError> canceled() { return refuse("canceled", "Table review was canceled."); }
std::unexpected<MathError> out_of_bounds() {
  return refuse("import_limit", "The table exceeds its row, column or cell bounds.");
}

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
// On the way it notes where each character that is due for a check begins:
// the byte offsets of the 4,096th, 8,192nd ... character.
// Not core::is_utf8, which answers only yes or no: the check offsets would
// then take a second pass, and core's check reads ASCII eight bytes at a time
// where this one reads sixty-four. On the 8 MiB table of data_import_bench
// (optimised build), core's check and a counting pass took the read from
// 4.1-4.4 ms to 6.8-7.8 ms. The two must agree on what is UTF-8: the reader's
// tests take core::is_utf8 as their model.
bool valid_utf8(std::string_view text, std::vector<std::size_t>& checks) {
  const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* p = begin;
  const auto* const end = p + text.size();
  std::size_t characters = 0;              // the characters before p
  std::size_t next = kCheckEvery - 1;      // the index (from 0) of the next character due for a check
  // `count` ASCII bytes at p, each a character; any number of characters
  // due for a check may lie among them.
  const auto ascii = [&](std::size_t count) {
    while (characters + count > next) {
      checks.push_back(static_cast<std::size_t>(p - begin) + (next - characters));
      next += kCheckEvery;
    }
    characters += count;
    p += count;
  };
  while (p < end) {
    if (*p < 0x80) {
#if defined(__SSE2__)
      // The ASCII run from p on, sixty-four bytes at a time: it ends at the
      // first byte of a block that has its top bit set.
      if (end - p >= 64) {
        const auto* run = p;
        for (; end - run >= 64; run += 64) {
          const auto* const at = reinterpret_cast<const __m128i*>(run);
          const __m128i a = _mm_loadu_si128(at), b = _mm_loadu_si128(at + 1), c = _mm_loadu_si128(at + 2),
                        d = _mm_loadu_si128(at + 3);
          if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) continue;
          const std::uint64_t high_bits = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(a))) |
                                          static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(b))) << 16 |
                                          static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(c))) << 32 |
                                          static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(d))) << 48;
          run += std::countr_zero(high_bits);
          break;
        }
        ascii(static_cast<std::size_t>(run - p));  // at least the byte at p
        continue;
      }
#endif
      // Eight ASCII bytes at a time, then one.
      if (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if ((word & 0x8080808080808080ULL) == 0) {
          ascii(8);
          continue;
        }
      }
      ascii(1);
      continue;
    }
    const unsigned char lead = *p;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) < length) return false;
    if (p[1] < low || p[1] > high) return false;
    for (std::size_t i = 2; i < length; ++i)
      if (!continuation(p[i])) return false;
    if (characters == next) {
      checks.push_back(static_cast<std::size_t>(p - begin));
      next += kCheckEvery;
    }
    ++characters;
    p += length;
  }
  return true;
}

std::vector<std::string> generated_headers(std::size_t width) {
  std::vector<std::string> headers;
  headers.reserve(width);
  for (std::size_t i = 1; i <= width; ++i) headers.push_back("Column " + std::to_string(i));
  return headers;
}

#if defined(__x86_64__)
// The unquoted run from `j` on, sixty-four bytes at a time while the blocks
// lie within the text and start before `limit`: true with `j` at the run's
// end (at most `limit`) when a block holds it; false with `j` where the
// search is to go on otherwise.
// The bytes of the 32 at `at` that end an unquoted run (0xFF) or not (0).
__attribute__((target("avx2"))) inline __m256i wide_ends(const char* at, char delimiter) {
  const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  return _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8('"')), _mm256_cmpeq_epi8(block, _mm256_set1_epi8('\n'))),
      _mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8('\r')),
                      _mm256_cmpeq_epi8(block, _mm256_set1_epi8(delimiter))));
}

__attribute__((target("avx2"))) bool wide_run_end(const char* data, std::size_t size, std::size_t& j,
                                                  std::size_t limit, char delimiter) {
  for (; j < limit && j + 64 <= size; j += 64) {
    const __m256i low = wide_ends(data + j, delimiter);
    const __m256i high = wide_ends(data + j + 32, delimiter);
    if (_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high))) continue;
    const std::uint64_t found = static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
                                static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
    j = std::min(limit, j + static_cast<std::size_t>(std::countr_zero(found)));
    return true;
  }
  return false;
}
#endif

// The reading state of one call.
class Reader {
 public:
  Reader(char delimiter, const Cancel& cancel, const core::MonotonicClock& clock, const std::vector<std::size_t>& checks)
      : delimiter_(delimiter), cancel_(cancel), clock_(clock), start_(clock.monotonic()), checks_(checks) {
    for (int b = 0; b < 256; ++b)
      unquoted_[b] = b != '"' && b != '\r' && b != '\n' && b != static_cast<unsigned char>(delimiter);
  }

  core::Result<std::vector<Record>> read(std::string_view text) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t next_check = checks_.empty() ? kNoCheck : checks_.front();
    std::size_t checked = 0;  // the checks made
    std::size_t i = 0;
    while (i < size) {
      if (i == next_check) {
        LUMARO_CHECK(checkpoint());
        ++checked;
        next_check = checked < checks_.size() ? checks_[checked] : kNoCheck;
      }
      // A run of bytes that only extend the current field goes in at once;
      // it stops before the next character that is due for a check.
      if (!after_cr_ && !pending_quote_ && !closed_) {
        const std::size_t limit = std::min(size, next_check);
        std::size_t j;
        if (quoted_) {
          // Inside quotes, a quote that neither it nor the byte after it is
          // due for a check is settled here: doubled, it gives one quote to
          // the field and the quoted part goes on; otherwise it closes the
          // quoted part, and the byte after it is read as after any close.
          bool settled = false;
          for (;;) {
            const void* const quote = std::memchr(data + i, '"', limit - i);
            j = quote == nullptr ? limit : static_cast<std::size_t>(static_cast<const char*>(quote) - data);
            if (j + 1 >= limit) break;
            if (j > i) LUMARO_CHECK(append(data + i, j - i));
            settled = true;
            if (data[j + 1] != '"') {
              quoted_ = false;
              closed_ = true;
              i = j + 1;
              break;
            }
            LUMARO_CHECK(append(data + j + 1, 1));
            i = j + 2;
            if (i >= limit) break;
          }
          if (settled) continue;
        } else {
          // The commonest field, an unquoted one that the delimiter ends,
          // goes into the record at once, and so does every such field
          // after it before the limit.
          const bool fresh = stretch_size_ == 0 && !copied_;
          for (;;) {
            j = run_end(data, size, i, limit);
            if (!fresh || j >= limit || data[j] != delimiter_ || j - i > kMaxFieldBytes) break;
            record_.emplace_back(data + i, j - i);
            started_ = true;
            if (record_.size() > kMaxFields) return out_of_bounds();
            i = j + 1;
            if (i >= limit) break;
          }
          if (i >= limit) continue;
        }
        if (j > i) {
          LUMARO_CHECK(append(data + i, j - i));
          started_ = true;
          i = j;
          continue;
        }
      }
      const char* const at = data + i++;
      if (continuation(static_cast<unsigned char>(*at))) {
        // The rest of a character whose first byte was taken into the field.
        LUMARO_CHECK(append(at, 1));
        continue;
      }
      LUMARO_CHECK(handle(at));
    }
    return finish();
  }

 private:
  static constexpr std::size_t kNoCheck = static_cast<std::size_t>(-1);

  // The first offset from `i` on, below `limit`, of a byte that ends an
  // unquoted run (a quote, the delimiter, CR or LF); `limit` when there is
  // none.
  std::size_t run_end(const char* data, std::size_t size, std::size_t i, std::size_t limit) const {
    std::size_t j = i;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), line = _mm_set1_epi8('\n'), back = _mm_set1_epi8('\r'),
                  delimiter = _mm_set1_epi8(delimiter_);
    const auto ends = [&](std::size_t at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      return static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, line)),
                       _mm_or_si128(_mm_cmpeq_epi8(block, back), _mm_cmpeq_epi8(block, delimiter)))));
    };
    // Sixteen bytes at a time, then thirty-two; a block may reach past
    // `limit` (not past the text), its ends there are not looked at.
    if (j < limit && j + 16 <= size) {
      if (const unsigned found = ends(j); found != 0)
        return std::min(limit, j + static_cast<std::size_t>(std::countr_zero(found)));
      j += 16;
#if defined(__x86_64__)
      // Sixty-four bytes at a time where the processor has AVX2.
      if (wide_ && wide_run_end(data, size, j, limit, delimiter_)) return j;
#endif
      while (j < limit && j + 32 <= size) {
        const std::uint32_t found = ends(j) | (static_cast<std::uint32_t>(ends(j + 16)) << 16);
        if (found != 0) return std::min(limit, j + static_cast<std::size_t>(std::countr_zero(found)));
        j += 32;
      }
    }
#endif
    for (; j < limit; ++j)
      if (!unquoted_[static_cast<unsigned char>(data[j])]) return j;
    return limit;
  }

  core::Result<void> checkpoint() {
    if (cancel_ && cancel_()) return canceled();
    if (clock_.monotonic() - start_ > kTimeLimit)
      return refuse("import_limit", "Table parsing reached its ten-second limit.");
    return {};
  }

  // Appends `size` bytes of the input at `at` to the field. While the field
  // is one stretch of the input it is only marked there; it is copied into
  // its own buffer when a byte of the input is left out of it (the first of
  // a doubled quote), so most fields are copied once, into their record.
  core::Result<void> append(const char* at, std::size_t size) {
    if (copied_) {
      field_.append(at, size);
    } else if (stretch_size_ == 0) {
      stretch_ = at;
      stretch_size_ = size;
    } else if (stretch_ + stretch_size_ == at) {
      stretch_size_ += size;
    } else {
      field_.assign(stretch_, stretch_size_);
      field_.append(at, size);
      copied_ = true;
    }
    if (field_size() > kMaxFieldBytes) return out_of_bounds();
    return {};
  }

  std::size_t field_size() const { return copied_ ? field_.size() : stretch_size_; }

  core::Result<void> handle(const char* at) {
    const char c = *at;
    if (after_cr_) {
      after_cr_ = false;
      if (c == '\n') return {};  // the second half of a CR LF line end
    }
    if (pending_quote_) {
      pending_quote_ = false;
      if (c == '"') return append(at, 1);
      quoted_ = false;
      closed_ = true;
    }
    if (quoted_) {
      if (c == '"') {
        pending_quote_ = true;
        return {};
      }
      return append(at, 1);
    }
    if (c == delimiter_) {
      complete_field();
      closed_ = false;
      started_ = true;
      if (record_.size() > kMaxFields) return out_of_bounds();
      return {};
    }
    if (c == '\n' || c == '\r') {
      after_cr_ = c == '\r';
      return line_end();
    }
    started_ = true;
    if (c == '"') {
      if (field_size() != 0 || closed_) return refuse("invalid_csv", "A quote must begin a quoted field.");
      quoted_ = true;
      return {};
    }
    if (closed_) return refuse("invalid_csv", "Characters follow a closed quoted field.");
    return append(at, 1);
  }

  core::Result<void> line_end() {
    complete_record();
    if (records_.size() >= kMaxRecordsRead) return out_of_bounds();
    return {};
  }

  // The field's text is copied out so that its buffer serves the next field.
  void complete_field() {
    if (copied_)
      record_.emplace_back(field_);
    else
      record_.emplace_back(stretch_, stretch_size_);
    field_.clear();
    stretch_size_ = 0;
    copied_ = false;
  }

  void complete_record() {
    complete_field();
    const std::size_t width = record_.size();
    records_.push_back(std::move(record_));
    record_ = Record();
    record_.reserve(width);
    closed_ = false;
    started_ = false;
  }

  core::Result<std::vector<Record>> finish() {
    if (pending_quote_) quoted_ = false;  // a quote at the very end closes the field
    if (quoted_) return refuse("invalid_csv", "Close the quoted field.");
    if (started_ || !record_.empty() || field_size() != 0) complete_record();
    return std::move(records_);
  }

  const char delimiter_;
  const Cancel& cancel_;
  const core::MonotonicClock& clock_;
  const core::MonotonicClock::Monotonic start_;

  // The field so far: `stretch_size_` bytes of the input at `stretch_`, or,
  // once `copied_`, the text in `field_`.
  const char* stretch_ = nullptr;
  std::size_t stretch_size_ = 0;
  bool copied_ = false;
  std::string field_;
  Record record_;
  std::vector<Record> records_;
  bool quoted_ = false;         // inside a quoted field
  bool pending_quote_ = false;  // inside a quoted field, just after a quote
  bool closed_ = false;         // the field's quoted part has just been closed
  bool started_ = false;        // a character has been read since the last line end
  bool after_cr_ = false;       // the last character was a CR ending a line
  // The offsets of the characters due for a check.
  const std::vector<std::size_t>& checks_;
  // The bytes that only extend an unquoted field.
  bool unquoted_[256];
#if defined(__x86_64__)
  const bool wide_ = __builtin_cpu_supports("avx2");
#endif
};

}  // namespace

core::Result<Parsed> parse_delimited_guarded(std::string_view input, char32_t delimiter, bool header,
                                             const Cancel& cancel,
                                             const std::shared_ptr<const core::MonotonicClock>& clock) {
  if (cancel && cancel()) return canceled();
  if (input.size() > kMaxImportBytes || (delimiter != U'\t' && delimiter != U',' && delimiter != U';'))
    return refuse("import_limit", "Choose comma, semicolon or tab and a file within 8 MiB.");
  // The byte-order mark is one whole character: the text after it is UTF-8
  // exactly when the whole input is.
  if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);
  std::vector<std::size_t> checks;
  if (!valid_utf8(input, checks)) return refuse("invalid_utf8", "The original is not UTF-8.");

  Reader reader(static_cast<char>(delimiter), cancel, *clock, checks);
  std::vector<Record> records = LUMARO_TRY(reader.read(input));

  const std::size_t width = records.empty() ? 1 : records.front().size();
  if (width > kMaxFields) return refuse("invalid_csv", "Every logical record must have the same number of fields.");
  for (const Record& record : records)
    if (record.size() != width)
      return refuse("invalid_csv", "Every logical record must have the same number of fields.");

  Parsed parsed;
  parsed.delimiter = delimiter;
  parsed.header = header;
  if (header && !records.empty()) {
    parsed.headers = std::move(records.front());
    records.erase(records.begin());
  } else {
    parsed.headers = generated_headers(width);
  }
  if (records.size() > kMaxObservations || records.size() * width > kMaxImportCells)
    return refuse("import_limit", "Use at most 10,000 observations and 100,000 cells.");
  parsed.records = std::move(records);
  return parsed;
}

}  // namespace lumaro::data::parsing
