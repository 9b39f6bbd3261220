// ZIP archives of stored (uncompressed) entries, as the export archive and the
// copy file lay them out.
//
// The writer puts every entry the same way: method 0, no encryption, the MS-DOS
// date-time 1980-01-01 00:00:00, Unix permissions 0600 on a regular file, and a
// ZIP64 extended-information field in every local header, so that no entry is
// limited to 4 GiB. It writes forwards through a small buffer and goes back
// once per entry to complete the local header's CRC-32 and sizes, so the file
// must be seekable. Each central header carries the same ZIP64 field with the
// entry's sizes (and its offset too, when that does not fit 32 bits), so that
// the local and central headers of an entry agree.
//
// The reader trusts nothing in the file: every offset and length is checked
// against the file's size before it is used, entries are bounded in number,
// names must be unique, and an entry whose method is not "stored", that is
// encrypted, or whose CRC-32 differs at its end is an error. It needs no
// decompressor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::zip {

// A failure of the writer or the reader, described in words; a failure of
// the file system keeps its system error too.
struct Error {
  std::string text;
  int system = 0;
};
template <class T>
using Result = std::expected<T, Error>;

inline constexpr std::uint16_t kDosDate = 0x0021;  // 1980-01-01
inline constexpr std::uint16_t kDosTime = 0x0000;  // 00:00:00
inline constexpr std::uint32_t kUnixMode = 0100600;  // regular file, owner read and write

// The failure of a system call, in the system's words.
Error system_error(int error_number);

class Writer {
 public:
  // Writes an archive into `fd` (open for writing, seekable, empty), through a
  // buffer of `buffer` bytes. The descriptor stays the caller's.
  explicit Writer(int fd, std::size_t buffer = 8192);
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Closes the entry being written, if any, and starts a new one.
  Result<void> start(std::string_view name);
  // Appends bytes to the entry being written.
  Result<void> write(std::string_view bytes);
  // Closes the last entry, writes the central directory and the end records
  // and empties the buffer into the file. Nothing can be written afterwards.
  Result<void> finish();

  // Bytes handed to the file so far, the buffer included.
  std::uint64_t position() const { return position_; }

 private:
  struct Written {
    std::string name;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    std::uint16_t flags = 0;
  };

  Result<void> put(std::string_view bytes);
  Result<void> drain();
  Result<void> close_entry();

  int fd_;
  std::size_t capacity_;
  std::string buffer_;
  std::uint64_t position_ = 0;
  std::vector<Written> entries_;
  bool open_ = false;
  bool finished_ = false;
};

// One entry as the central directory lists it.
struct Entry {
  std::string name;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;  // of its local header
};

// Opens the file at `path` for reading, never through a link: its descriptor
// (the caller's to close), or the system's error.
Result<int> open_file(const std::filesystem::path& path);

// The reader's calls on an archive's file: its opening (open_file) and each read.
enum class Call { Open, Read };

// What each of those calls meets, with the descriptor (just opened, or about
// to be read): a system error it answers (not 0) takes the call's place, as a
// disk that failed it would (an opening so failed is closed again). Tests set
// one to make the disk fail under a reader; an empty one (the default) lets
// every call through. Answers the one set before.
using FileWatch = std::function<int(int fd, Call call)>;
FileWatch watch_files(FileWatch watch);

class Reader {
 public:
  // At most this many entries, and a central directory of at most 16 MiB.
  static constexpr std::size_t kMaxEntries = 4096;
  static constexpr std::uint64_t kMaxDirectory = 16u << 20;

  // Reads the central directory of the archive in `fd` (open for reading). The
  // descriptor stays the caller's and must outlive the reader.
  static Result<Reader> open(int fd);

  // The entries in central-directory order.
  const std::vector<Entry>& entries() const { return entries_; }
  // The entry of that name; "file not found" without one.
  Result<const Entry*> find(std::string_view name) const;

  // Hands the entry's bytes to `sink` in pieces of at most `block` bytes; the
  // entry must be stored and not encrypted, lie inside the file, and its CRC-32
  // is checked after its last byte. A sink's failure ends the reading.
  Result<void> read(const Entry& entry, const std::function<Result<void>(std::string_view)>& sink,
                    std::size_t block = 1u << 20) const;
  // The whole entry, when it has at most `limit` bytes.
  Result<std::string> read_whole(const Entry& entry, std::uint64_t limit) const;

 private:
  Reader(int fd, std::uint64_t size, std::uint64_t directory) : fd_(fd), size_(size), directory_(directory) {}

  int fd_;
  std::uint64_t size_;
  std::uint64_t directory_;  // where the central directory starts: no entry's data reaches past it
  std::vector<Entry> entries_;
};

}  // namespace lumaro::zip
