/*
 * Writes ZIP archives of stored, uncompressed entries to a file descriptor and reads such archives
 * back. Writer sends bytes through a buffer, puts out each local header before its CRC-32 and
 * sizes are known, fills them in when the entry closes, and lists the entries in the central
 * directory on finish. Reader::open works backwards from the end of the file to that directory and
 * checks its lengths and offsets; read then streams one entry to a sink while computing its
 * CRC-32. The reading calls first consult a process-wide watch that can make them fail.
 */
#include "app/zip/zip.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

namespace lumaro::zip {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::uint32_t kLocator64Signature = 0x07064b50;
constexpr std::uint16_t kZip64Field = 0x0001;
constexpr std::uint16_t kVersion = 45;                    // ZIP64
constexpr std::uint16_t kMadeBy = (3u << 8) | kVersion;  // on Unix
constexpr std::uint16_t kUtf8Flag = 0x0800;
constexpr std::uint16_t kEncryptedFlag = 0x0001;
// Doubles as a marker: a 32-bit field holding this value says that the real number stands in a
// ZIP64 record or field. A number equal to it therefore has to go the ZIP64 way too, which is why
// the tests use >= and not >.
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
constexpr std::uint16_t kMax16 = 0xFFFFu;
// Sizes of the records without their variable parts (name, extra field, comment). The writer's
// patch positions and the reader's bounds checks both rest on them.
constexpr std::size_t kLocalFixed = 30;
constexpr std::size_t kCentralFixed = 46;
constexpr std::size_t kEndFixed = 22;
constexpr std::size_t kLocatorFixed = 20;
constexpr std::size_t kEnd64Fixed = 56;

void le16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
// ZIP numbers are little-endian: 0x04034b50 goes out as the bytes 50 4B 03 04. Shifting instead of
// copying memory gives the same bytes on a machine of either byte order.
void le32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void le64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint16_t get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
std::uint32_t get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t get64(const unsigned char* p) {
  return static_cast<std::uint64_t>(get32(p)) | (static_cast<std::uint64_t>(get32(p + 4)) << 32);
}

std::uint32_t crc_of(std::uint32_t crc, std::string_view bytes) {
  // zlib's crc32 takes a 32-bit length: feed long pieces in parts.
  const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
  std::size_t left = bytes.size();
  uLong value = crc;
  while (left > 0) {
    // A piece is at most 1 GiB, which fits uInt. A length of 5 GiB cast directly would keep only
    // its low 32 bits and checksum 1 GiB.
    const uInt piece = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
    value = crc32(value, data, piece);
    data += piece;
    left -= piece;
  }
  return static_cast<std::uint32_t>(value);
}

bool ascii(std::string_view name) {
  // The cast matters where char is signed: there the byte 0xC3 is negative and would pass as less
  // than 0x80.
  return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

Error broken(std::string text) { return Error{std::move(text)}; }

// The test's watch over the reader's calls, swapped and read under a lock.
struct Watched {
  std::mutex mutex;
  std::shared_ptr<const FileWatch> watch;
};

Watched& watched() {
  // Built on first use, which C++ makes thread-safe, so it does not depend on the order in which
  // static objects of the program are set up.
  static Watched cell;
  return cell;
}

// The system error the watch makes the call fail with; 0 to let it through.
int met(int fd, Call call) {
  std::shared_ptr<const FileWatch> watch;
  {
    // The lock covers only the copy of the pointer. The watch then runs unlocked, so it may itself
    // call watch_files, and the copy keeps it alive if another thread swaps it meanwhile.
    const std::scoped_lock lock(watched().mutex);
    watch = watched().watch;
  }
  return watch && *watch ? (*watch)(fd, call) : 0;
}

// Reads exactly `length` bytes at `offset`.
Result<void> read_at(int fd, std::uint64_t offset, char* out, std::size_t length) {
  // The watch is asked once for each read_at, however many pread calls the loop needs.
  if (const int refused = met(fd, Call::Read)) return std::unexpected(system_error(refused));
  while (length > 0) {
    // pread may return fewer bytes than asked, so the loop goes on from where it stopped. It
    // leaves the descriptor's own position alone, so reads do not depend on each other's order.
    const ssize_t got = ::pread(fd, out, length, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error(errno));
    }
    // Zero bytes before the length is filled means the file ended early, for example because it
    // was shortened after its size was taken.
    if (got == 0) return std::unexpected(broken("unexpected end of the archive"));
    out += got;
    offset += static_cast<std::uint64_t>(got);
    length -= static_cast<std::size_t>(got);
  }
  return {};
}

// The counterpart of read_at for bytes already in the file. pwrite does not move the descriptor's
// position, so the sequential writes of drain and put continue at the end of the archive.
Result<void> write_at(int fd, std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
    offset += static_cast<std::uint64_t>(put);
  }
  return {};
}

}  // namespace

Error system_error(int error_number) {
  return Error{std::error_code(error_number, std::generic_category()).message(), error_number};
}

Result<int> open_file(const std::filesystem::path& path) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, and
  // O_CLOEXEC keeps the descriptor out of programs started later. On success the caller owns the
  // descriptor.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(system_error(errno));
  if (const int refused = met(fd, Call::Open)) {
    ::close(fd);
    return std::unexpected(system_error(refused));
  }
  return fd;
}

// Installs a watch and answers the one it replaces, so that a caller can put it back afterwards.
// An empty function comes back when none was set, and installing an empty one lets the calls
// through.
FileWatch watch_files(FileWatch watch) {
  auto next = std::make_shared<const FileWatch>(std::move(watch));
  const std::scoped_lock lock(watched().mutex);
  std::shared_ptr<const FileWatch> earlier = std::exchange(watched().watch, std::move(next));
  return earlier ? *earlier : FileWatch();
}

// ---- writing ----

Writer::Writer(int fd, std::size_t buffer) : fd_(fd), capacity_(std::max<std::size_t>(buffer, 512)) {
  // The buffer does not outgrow this reservation: put appends only what fits, or a piece shorter
  // than the capacity just after a drain.
  buffer_.reserve(capacity_);
}

Result<void> Writer::drain() {
  std::string_view left = buffer_;
  while (!left.empty()) {
    const ssize_t put = ::write(fd_, left.data(), left.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error(errno));
    }
    left.remove_prefix(static_cast<std::size_t>(put));
  }
  buffer_.clear();
  return {};
}

Result<void> Writer::put(std::string_view bytes) {
  // position_ counts buffered bytes as well, so it is the place the next byte will have in the
  // archive, not how much has reached the file. Entry and directory offsets are taken from it.
  position_ += bytes.size();
  if (buffer_.size() + bytes.size() <= capacity_) {
    buffer_.append(bytes);
    return {};
  }
  // What is buffered comes before the new piece in the archive, so it has to reach the file first,
  // above all when the piece bypasses the buffer.
  if (auto drained = drain(); !drained) return drained;
  if (bytes.size() >= capacity_) {
    // A long piece goes straight to the file.
    std::string_view left = bytes;
    while (!left.empty()) {
      const ssize_t written = ::write(fd_, left.data(), left.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(system_error(errno));
      }
      left.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
  }
  buffer_.append(bytes);
  return {};
}

Result<void> Writer::start(std::string_view name) {
  if (finished_) return std::unexpected(Error{"the archive is already finished"});
  // The header holds the name's length in 16 bits, so 65,535 bytes is the longest name that can be
  // written.
  if (name.empty() || name.size() > kMax16) return std::unexpected(Error{"invalid entry name"});
  // Starting an entry closes the one before it, so callers need no closing call between entries.
  if (open_) {
    if (auto closed = close_entry(); !closed) return closed;
  }
  Written entry;
  entry.name = std::string(name);
  entry.offset = position_;
  // The flag tells readers that the name is UTF-8. Only names with bytes beyond ASCII carry it, so
  // such names must be given in UTF-8.
  entry.flags = ascii(name) ? 0 : kUtf8Flag;
  std::string header;
  header.reserve(kLocalFixed + name.size() + 20);
  le32(header, kLocalSignature);
  le16(header, kVersion);
  le16(header, entry.flags);
  le16(header, 0);  // stored
  le16(header, kDosTime);
  le16(header, kDosDate);
  le32(header, 0);  // CRC-32, completed when the entry closes
  // Both sizes are marked as being in the ZIP64 field even for tiny entries: the final size is
  // unknown here, and the header cannot grow once data follows it.
  le32(header, kMax32);
  le32(header, kMax32);
  le16(header, static_cast<std::uint16_t>(name.size()));
  // Length of the extra field below: 2 bytes of identifier, 2 of length and two sizes of 8 bytes,
  // 20 in all. The inner length, 16, leaves out the first four.
  le16(header, 20);
  header.append(name);
  le16(header, kZip64Field);
  le16(header, 16);
  le64(header, 0);  // uncompressed size, completed when the entry closes
  le64(header, 0);  // compressed size
  if (auto written = put(header); !written) return written;
  entries_.push_back(std::move(entry));
  open_ = true;
  return {};
}

Result<void> Writer::write(std::string_view bytes) {
  if (!open_) return std::unexpected(Error{"no entry is open"});
  Written& entry = entries_.back();
  entry.crc = crc_of(entry.crc, bytes);
  entry.size += bytes.size();
  return put(bytes);
}

Result<void> Writer::close_entry() {
  open_ = false;
  // The header may still be in the buffer. Were it patched first, the later drain would write its
  // zeros over the CRC-32 and sizes.
  if (auto drained = drain(); !drained) return drained;
  const Written& entry = entries_.back();
  std::string crc;
  le32(crc, entry.crc);
  // The CRC-32 stands 14 bytes into the local header, after the signature (4) and five 16-bit
  // fields (10).
  if (auto done = write_at(fd_, entry.offset + 14, crc); !done) return done;
  std::string sizes;
  le64(sizes, entry.size);
  le64(sizes, entry.size);
  // The sizes follow the fixed header, the name and the 4-byte start of the ZIP64 field. For an
  // entry at offset 0 named "a.txt" that is 30 + 5 + 4 = 39. Both are the same number because the
  // data is stored.
  return write_at(fd_, entry.offset + kLocalFixed + entry.name.size() + 4, sizes);
}

Result<void> Writer::finish() {
  if (finished_) return std::unexpected(Error{"the archive is already finished"});
  if (open_) {
    if (auto closed = close_entry(); !closed) return closed;
  }
  finished_ = true;
  // Taken before the first central header is put; the difference from position_ after the loop is
  // the directory's size.
  const std::uint64_t directory = position_;
  for (const Written& entry : entries_) {
    // The central header gives the sizes in the same ZIP64 field as the
    // entry's local header, so that the two headers agree (a reader that
    // compares them, or counts the local header's length from the central
    // one's, finds nothing amiss); the offset joins them only when it
    // overflows.
    const bool big_offset = entry.offset >= kMax32;
    std::string fields;
    le64(fields, entry.size);
    le64(fields, entry.size);
    // The field is 16 bytes long without the offset and 24 with it. The offset comes last, the
    // order in which Reader::open takes the values.
    if (big_offset) le64(fields, entry.offset);
    std::string extra;
    le16(extra, kZip64Field);
    le16(extra, static_cast<std::uint16_t>(fields.size()));
    extra += fields;
    std::string header;
    le32(header, kCentralSignature);
    le16(header, kMadeBy);
    le16(header, kVersion);
    le16(header, entry.flags);
    le16(header, 0);
    le16(header, kDosTime);
    le16(header, kDosDate);
    le32(header, entry.crc);
    le32(header, kMax32);  // compressed size: in the ZIP64 field
    le32(header, kMax32);  // uncompressed size: likewise
    le16(header, static_cast<std::uint16_t>(entry.name.size()));
    le16(header, static_cast<std::uint16_t>(extra.size()));
    le16(header, 0);  // comment
    le16(header, 0);  // disk
    le16(header, 0);  // internal attributes
    // The upper 16 bits of the external attributes hold the Unix file mode, which readers heed
    // because kMadeBy names Unix as the origin.
    le32(header, kUnixMode << 16);
    le32(header, big_offset ? kMax32 : static_cast<std::uint32_t>(entry.offset));
    header += entry.name;
    header += extra;
    if (auto written = put(header); !written) return written;
  }
  const std::uint64_t size = position_ - directory;
  const std::uint64_t count = entries_.size();
  std::string end;
  // One overflowing number is enough to need the ZIP64 records. With exactly 65,535 entries the
  // count equals its marker, so they are written then as well; 65,534 entries still fit the plain
  // record.
  if (count >= kMax16 || size >= kMax32 || directory >= kMax32) {
    const std::uint64_t end64 = position_;
    le32(end, kEnd64Signature);
    // The record's stated length leaves out its signature and the length itself: 56 - 12 = 44.
    le64(end, kEnd64Fixed - 12);
    le16(end, kMadeBy);
    le16(end, kVersion);
    le32(end, 0);
    le32(end, 0);
    le64(end, count);
    le64(end, count);
    le64(end, size);
    le64(end, directory);
    le32(end, kLocator64Signature);
    le32(end, 0);
    // The locator gives the ZIP64 record's offset, and it must stand directly before the plain end
    // record, where readers look for it.
    le64(end, end64);
    le32(end, 1);
  }
  le32(end, kEndSignature);
  le16(end, 0);
  le16(end, 0);
  le16(end, count >= kMax16 ? kMax16 : static_cast<std::uint16_t>(count));
  le16(end, count >= kMax16 ? kMax16 : static_cast<std::uint16_t>(count));
  le32(end, size >= kMax32 ? kMax32 : static_cast<std::uint32_t>(size));
  le32(end, directory >= kMax32 ? kMax32 : static_cast<std::uint32_t>(directory));
  le16(end, 0);
  if (auto written = put(end); !written) return written;
  // The last bytes may still be in the buffer, so the archive is complete only once this succeeds.
  // The descriptor stays open.
  return drain();
}

// ---- reading ----

Result<Reader> Reader::open(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::unexpected(system_error(errno));
  if (!S_ISREG(info.st_mode)) return std::unexpected(broken("not a regular file"));
  const auto file_size = static_cast<std::uint64_t>(info.st_size);
  if (file_size < kEndFixed) return std::unexpected(broken("not a zip archive"));

  // The end record stands in the last 22 bytes plus at most a 65,535-byte comment.
  const std::uint64_t tail_size = std::min<std::uint64_t>(file_size, kEndFixed + kMax16);
  std::string tail(tail_size, '\0');
  if (auto got = read_at(fd, file_size - tail_size, tail.data(), tail.size()); !got)
    return std::unexpected(got.error());
  const auto* t = reinterpret_cast<const unsigned char*>(tail.data());
  std::optional<std::size_t> at;
  // Searches from the last possible place towards the front; a 22-byte tail leaves just i = 0 to
  // try. The signature alone could also occur inside a comment, so the record must end, with its
  // comment, exactly at the end of the file: with a 5-byte comment it is found 27 bytes before the
  // end.
  for (std::size_t i = tail_size - kEndFixed + 1; i-- > 0;) {
    if (get32(t + i) == kEndSignature && i + kEndFixed + get16(t + i + 20) == tail_size) {
      at = i;
      break;
    }
  }
  if (!at) return std::unexpected(broken("not a zip archive"));
  const unsigned char* e = t + *at;
  const std::uint64_t end_offset = file_size - tail_size + *at;
  if (get16(e + 4) != 0 || get16(e + 6) != 0) return std::unexpected(broken("multi-disk archives are not supported"));
  std::uint64_t count = get16(e + 10);
  std::uint64_t dir_size = get32(e + 12);
  std::uint64_t dir_offset = get32(e + 16);
  std::uint64_t dir_end = end_offset;
  // A marker in one of the three fields sends the reader to the ZIP64 record, whose count, size
  // and offset then replace all three.
  if (count == kMax16 || dir_size == kMax32 || dir_offset == kMax32) {
    if (end_offset < kLocatorFixed) return std::unexpected(broken("invalid zip64 end records"));
    std::array<unsigned char, kLocatorFixed> locator{};
    if (auto got = read_at(fd, end_offset - kLocatorFixed, reinterpret_cast<char*>(locator.data()), locator.size());
        !got)
      return std::unexpected(got.error());
    if (get32(locator.data()) != kLocator64Signature) return std::unexpected(broken("invalid zip64 end records"));
    const std::uint64_t end64 = get64(locator.data() + 8);
    // The order of the tests keeps the subtraction from wrapping below zero. The 56-byte record
    // must fit before the locator: with the locator at 1,000, the record may start at 944 at the
    // latest.
    if (end64 > end_offset - kLocatorFixed || end_offset - kLocatorFixed - end64 < kEnd64Fixed)
      return std::unexpected(broken("invalid zip64 end records"));
    std::array<unsigned char, kEnd64Fixed> record{};
    if (auto got = read_at(fd, end64, reinterpret_cast<char*>(record.data()), record.size()); !got)
      return std::unexpected(got.error());
    if (get32(record.data()) != kEnd64Signature) return std::unexpected(broken("invalid zip64 end records"));
    count = get64(record.data() + 32);
    dir_size = get64(record.data() + 40);
    dir_offset = get64(record.data() + 48);
    // The directory now has to end before the ZIP64 record rather than before the plain end
    // record.
    dir_end = end64;
  }
  // The count and the directory size are checked before memory is taken for them, since both come
  // from the file.
  if (count > kMaxEntries) return std::unexpected(broken("too many entries"));
  if (dir_size > kMaxDirectory || dir_offset > dir_end || dir_end - dir_offset < dir_size)
    return std::unexpected(broken("invalid central directory"));

  std::string directory(dir_size, '\0');
  if (auto got = read_at(fd, dir_offset, directory.data(), directory.size()); !got) return std::unexpected(got.error());
  Reader reader(fd, file_size, dir_offset);
  std::set<std::string, std::less<>> names;
  const auto* d = reinterpret_cast<const unsigned char*>(directory.data());
  std::size_t pos = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    // pos never passes dir_size, because a header moves it on only after its name, extra field and
    // comment were found to fit. The subtraction therefore cannot wrap.
    if (dir_size - pos < kCentralFixed || get32(d + pos) != kCentralSignature)
      return std::unexpected(broken("invalid central directory"));
    const unsigned char* h = d + pos;
    const std::size_t name_length = get16(h + 28);
    const std::size_t extra_length = get16(h + 30);
    const std::size_t comment_length = get16(h + 32);
    if (dir_size - pos - kCentralFixed < name_length + extra_length + comment_length)
      return std::unexpected(broken("invalid central directory"));
    if (get16(h + 34) != 0) return std::unexpected(broken("multi-disk archives are not supported"));
    Entry entry;
    entry.flags = get16(h + 8);
    entry.method = get16(h + 10);
    entry.crc = get32(h + 16);
    entry.compressed = get32(h + 20);
    entry.size = get32(h + 24);
    entry.offset = get32(h + 42);
    entry.name.assign(reinterpret_cast<const char*>(h + kCentralFixed), name_length);
    // ZIP64 values, in their fixed order, for the fields that overflowed.
    const unsigned char* extra = h + kCentralFixed + name_length;
    std::size_t x = 0;
    // The extra field is a row of blocks, each with a 2-byte identifier and a 2-byte length before
    // its content. Blocks with another identifier are stepped over, and fewer than four bytes left
    // at the end are ignored.
    while (extra_length - x >= 4) {
      const std::uint16_t id = get16(extra + x);
      const std::size_t length = get16(extra + x + 2);
      if (extra_length - x - 4 < length) return std::unexpected(broken("invalid extra field"));
      if (id == kZip64Field) {
        const unsigned char* f = extra + x + 4;
        std::size_t left = length;
        for (std::uint64_t* field : {&entry.size, &entry.compressed, &entry.offset}) {
          // Only fields holding the marker have a value in the block. For an entry Writer put at a
          // small offset, the two sizes use up its 16 bytes and the offset from the header stands.
          if (*field != kMax32) continue;
          if (left < 8) return std::unexpected(broken("invalid zip64 field"));
          *field = get64(f);
          f += 8;
          left -= 8;
        }
      }
      x += 4 + length;
    }
    // The fixed local header must fit before the directory: with the directory at 100, offset 70
    // is accepted and 71 refused.
    if (entry.offset >= dir_offset || dir_offset - entry.offset < kLocalFixed)
      return std::unexpected(broken("invalid local header offset"));
    // With names unique, the first match in find is the only one.
    if (!names.insert(entry.name).second) return std::unexpected(broken("duplicate entry name"));
    reader.entries_.push_back(std::move(entry));
    pos += kCentralFixed + name_length + extra_length + comment_length;
  }
  return reader;
}

// The pointer leads into the reader's own list, so it must not be used after the reader is gone.
Result<const Entry*> Reader::find(std::string_view name) const {
  for (const Entry& entry : entries_)
    if (entry.name == name) return &entry;
  return std::unexpected(Error{"file not found"});
}

// Hands the data to the sink in pieces of at most `block` bytes and compares the CRC-32 only at
// the end. The sink has by then seen every byte, so what it gathered counts only if the call
// succeeds. An error from the sink stops the reading and is passed on.
Result<void> Reader::read(const Entry& entry, const std::function<Result<void>(std::string_view)>& sink,
                          std::size_t block) const {
  if (entry.method != 0) return std::unexpected(broken("compression method not supported"));
  if ((entry.flags & kEncryptedFlag) != 0) return std::unexpected(broken("encryption not supported"));
  if (entry.compressed != entry.size) return std::unexpected(broken("invalid stored entry sizes"));
  std::array<unsigned char, kLocalFixed> local{};
  if (auto got = read_at(fd_, entry.offset, reinterpret_cast<char*>(local.data()), local.size()); !got) return got;
  if (get32(local.data()) != kLocalSignature) return std::unexpected(broken("invalid local header"));
  if (get16(local.data() + 8) != entry.method) return std::unexpected(broken("inconsistent local header"));
  // The name and extra lengths are read from the local header, as its extra field may differ in
  // length from the central one; Writer's do when an offset overflows.
  const std::uint64_t data = entry.offset + kLocalFixed + get16(local.data() + 26) + get16(local.data() + 28);
  // The data lies between its local header and the central directory.
  if (data > directory_ || directory_ - data < entry.size) return std::unexpected(broken("entry data out of bounds"));
  // At least one byte is used for a block of 0, which would otherwise keep the loop from
  // advancing. An empty entry gets an empty buffer and skips the loop.
  std::string buffer(static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::size_t>(block, 1), entry.size)), '\0');
  std::uint32_t crc = 0;
  std::uint64_t done = 0;
  while (done < entry.size) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), entry.size - done));
    if (auto got = read_at(fd_, data + done, buffer.data(), piece); !got) return got;
    const std::string_view bytes(buffer.data(), piece);
    crc = crc_of(crc, bytes);
    done += piece;
    if (auto taken = sink(bytes); !taken) return taken;
  }
  if (crc != entry.crc) return std::unexpected(broken("CRC-32 mismatch"));
  return {};
}

Result<std::string> Reader::read_whole(const Entry& entry, std::uint64_t limit) const {
  // Checked before the reservation, so a huge size stated in the archive is refused without taking
  // memory for it. A size equal to the limit passes.
  if (entry.size > limit) return std::unexpected(broken("entry too large"));
  std::string out;
  out.reserve(static_cast<std::size_t>(entry.size));
  auto read_all = read(entry, [&](std::string_view bytes) -> Result<void> {
    out.append(bytes);
    return {};
  });
  if (!read_all) return std::unexpected(std::move(read_all.error()));
  return out;
}

}  // namespace lumaro::zip
