// The delimited reader: the preliminary checks, then one pass over the text in
// which every character moves a small state machine (start of a field, in an
// unquoted field, in a quoted field, after a closed quoted part), with the
// bounds tested as the field, the record and the list of records grow.
//
// Only ASCII characters (the delimiter, the quote, CR and LF) steer the
// machine, so the text is walked byte by byte: the bytes that continue a
// multi-byte character follow its first byte into the same field, and only
// first bytes count as characters for the 4,096-character checks. Runs of
// bytes that only extend a field are found sixteen (SSE2) or eight (one
// 64-bit word) at a time and appended at once, never past a character that is
// due for a check; the sixteen-byte step also takes the bytes before the
// run's end in its block, so a short field is found in one step, and a short
// unquoted field that the delimiter ends there is put in its record at once.
#include "core/data/parsing/delimited.hpp"

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/support/result.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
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

constexpr std::uint64_t kLow = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// Whether one of the eight bytes of `word` is `byte`.
bool holds(std::uint64_t word, char byte) {
  const std::uint64_t x = word ^ (kLow * static_cast<unsigned char>(byte));
  return ((x - kLow) & ~x & kHigh) != 0;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p < end) {
#if defined(__SSE2__)
    // Thirty-two ASCII bytes at a time.
    if (end - p >= 32) {
      const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
      if (_mm_movemask_epi8(_mm_or_si128(low, high)) == 0) {
        p += 32;
        continue;
      }
    }
#endif
    // Eight ASCII bytes at a time.
    if (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        p += 8;
        continue;
      }
    }
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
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

// The reading state of one call.
class Reader {
 public:
  Reader(char delimiter, const Cancel& cancel, const core::MonotonicClock& clock)
      : delimiter_(delimiter), cancel_(cancel), clock_(clock), start_(clock.monotonic()) {
    for (int b = 0; b < 256; ++b) {
      in_quotes_[b] = b != '"';
      unquoted_[b] = b != '"' && b != '\r' && b != '\n' && b != static_cast<unsigned char>(delimiter);
    }
  }

  core::Result<std::vector<Record>> read(std::string_view text) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
      // A run of bytes that only extend the current field goes in at once;
      // it stops before the next character that is due for a check.
      if (!after_cr_ && !pending_quote_ && !closed_) {
        const bool* const ordinary = quoted_ ? in_quotes_ : unquoted_;
        const std::size_t allowed = kCheckEvery - 1 - characters_ % kCheckEvery;
        std::size_t j = i, counted = 0;
        bool ended = false;  // the end of the run is found
#if defined(__SSE2__)
        bool taken = false;  // a whole field and its delimiter are read
        // Sixteen bytes at a time while none of them ends the run; a block
        // that holds the end of the run gives the bytes before the end to the
        // field and ends the run there.
        const __m128i quote = _mm_set1_epi8('"'), line = _mm_set1_epi8('\n'), back = _mm_set1_epi8('\r'),
                      comma = _mm_set1_epi8(delimiter_), top = _mm_set1_epi8(static_cast<char>(0xC0)),
                      follow = _mm_set1_epi8(static_cast<char>(0x80));
        for (; j + 16 <= size; j += 16) {
          const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + j));
          __m128i end_bytes = _mm_cmpeq_epi8(block, quote);
          if (!quoted_)
            end_bytes = _mm_or_si128(_mm_or_si128(end_bytes, _mm_cmpeq_epi8(block, line)),
                                     _mm_or_si128(_mm_cmpeq_epi8(block, back), _mm_cmpeq_epi8(block, comma)));
          const auto ends = static_cast<unsigned>(_mm_movemask_epi8(end_bytes));
          const auto continues =
              static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(block, top), follow)));
          if (ends != 0) {
            const auto before = static_cast<unsigned>(std::countr_zero(ends));
            const unsigned inside = continues & ((1U << before) - 1);
            const std::size_t characters = before - static_cast<std::size_t>(inside == 0 ? 0 : std::popcount(inside));
            // The commonest field, a short unquoted one that the delimiter
            // ends in the first block, with neither its characters nor the
            // delimiter due for a check, goes into the record at once.
            if (j == i && !quoted_ && data[j + before] == delimiter_ && stretch_size_ == 0 && !copied_ &&
                characters < allowed) {
              record_.emplace_back(data + j, before);
              characters_ += characters + 1;
              started_ = true;
              if (record_.size() > kMaxFields) return out_of_bounds();
              i = j + before + 1;
              taken = true;
              break;
            }
            if (counted + characters <= allowed) {
              counted += characters;
              j += before;
              ended = true;
            }
            break;
          }
          const std::size_t characters = 16 - static_cast<std::size_t>(continues == 0 ? 0 : std::popcount(continues));
          if (counted + characters > allowed) break;
          counted += characters;
        }
        if (taken) continue;
#endif
        if (!ended) {
          // Eight bytes at a time while none of them ends the run.
          for (; j + 8 <= size; j += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + j, sizeof word);
            const bool ends = holds(word, '"') || (!quoted_ && (holds(word, '\n') || holds(word, '\r') ||
                                                                holds(word, delimiter_)));
            if (ends) break;
            // A byte 10xxxxxx continues a character; the multiplication adds up
            // the eight flags into the top byte.
            const std::uint64_t continues = (word & ~(word << 1) & kHigh) >> 7;
            const auto characters = static_cast<std::size_t>(8 - ((continues * kLow) >> 56));
            if (counted + characters > allowed) break;
            counted += characters;
          }
          for (; j < size; ++j) {
            const auto byte = static_cast<unsigned char>(data[j]);
            if (!ordinary[byte]) break;
            if (!continuation(byte)) {
              if (counted == allowed) break;
              ++counted;
            }
          }
        }
        if (j > i) {
          LUMARO_CHECK(append(data + i, j - i));
          characters_ += counted;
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
      ++characters_;
      if (characters_ % kCheckEvery == 0) LUMARO_CHECK(checkpoint());
      LUMARO_CHECK(handle(at));
    }
    return finish();
  }

 private:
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

  std::size_t characters_ = 0;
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
  // The bytes that only extend a field, inside and outside quotes.
  bool in_quotes_[256];
  bool unquoted_[256];
};

}  // namespace

core::Result<Parsed> parse_delimited_guarded(std::string_view input, char32_t delimiter, bool header,
                                             const Cancel& cancel,
                                             const std::shared_ptr<const core::MonotonicClock>& clock) {
  if (cancel && cancel()) return canceled();
  if (input.size() > kMaxImportBytes || (delimiter != U'\t' && delimiter != U',' && delimiter != U';'))
    return refuse("import_limit", "Choose comma, semicolon or tab and a file within 8 MiB.");
  if (!valid_utf8(input)) return refuse("invalid_utf8", "The original is not UTF-8.");
  if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);

  Reader reader(static_cast<char>(delimiter), cancel, *clock);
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
