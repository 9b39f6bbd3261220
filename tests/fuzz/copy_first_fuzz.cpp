// Fuzz target: arbitrary bytes as a received copy file, read as far as its
// first entry: the ZIP's central directory, entry 0, "copia.json" read whole
// (at most 1 MiB, CRC checked) and read as the copy's first entry. Every step
// must answer a value or a refusal, never crash or trip a sanitizer; a first
// entry that reads must write to a text that reads back to the same record.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/copy/format.hpp"
#include "app/zip/zip.hpp"
#include "tests/fuzz/planted.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumaro::fuzz::planted(data, size);
  using namespace lumaro;
  const int fd = ::memfd_create("copy", MFD_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t written = 0;
  while (written < size) {
    const ssize_t put = ::write(fd, data + written, size - written);
    if (put <= 0) break;
    written += static_cast<std::size_t>(put);
  }
  auto reader = zip::Reader::open(fd);
  if (reader && !reader->entries().empty()) {
    const zip::Entry& head = reader->entries().front();
    auto text = reader->read_whole(head, copy::kMaxFirst);
    if (text && head.name == copy::kFirstName) {
      if (auto parsed = copy::parse_strict(*text)) {
        if (auto first = copy::read_first(*parsed)) {
          auto again = copy::parse_strict(copy::write(*first));
          check(again.has_value());
          auto reread = copy::read_first(*again);
          check(reread.has_value() && *reread == *first);
        }
      }
    }
    for (const zip::Entry& entry : reader->entries()) (void)reader->read(entry, [](std::string_view) -> zip::Result<void> { return {}; });
  }
  ::close(fd);
  return 0;
}
