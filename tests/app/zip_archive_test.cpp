// The ZIP writer's layout, read back by real readers (unzip, Python's zipfile,
// libzip), and the reader's refusals of damaged archives.
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/zip/zip.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::zip {
namespace zip_archive_test {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncating matters where a shorter archive replaces a longer one at the same path: no old tail
// may remain. The stream closes on return, so the bytes are in the file before it is opened again.
void spill(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The command's standard output, and its exit status.
std::pair<int, std::string> run(const std::string& command) {
  std::string out;
  // Standard error is joined to the output, so a tool's complaints appear in the failure message
  // and can be searched.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, {}};
  std::array<char, 4096> buffer{};
  while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), got);
  // A command ended by a signal has no exit status and gives -1. A tool that is not installed
  // gives the shell's 127, so the test fails instead of passing unnoticed.
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Reads little-endian, so the bytes 50 4b 03 04 give 0x04034b50. Each char goes through an
// unsigned byte, or one above 0x7f would spread its sign over the higher bits. The top byte is
// widened before its shift, as 0xff << 24 does not fit an int. The caller must make sure that at +
// 3 is within the text.
std::uint32_t u32(std::string_view s, std::size_t at) {
  return static_cast<std::uint8_t>(s[at]) | (static_cast<std::uint8_t>(s[at + 1]) << 8) |
         (static_cast<std::uint8_t>(s[at + 2]) << 16) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24);
}
std::uint16_t u16(std::string_view s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) | (static_cast<std::uint8_t>(s[at + 1]) << 8));
}

struct Written {
  std::string name;
  std::string bytes;
};

// Each entry is started, written in pieces and followed by the next; finish() comes after the last
// one, while the descriptor is still open. A piece of 7001 bytes fits the default buffer of 8192,
// and the second one crosses its end at 14002. An empty entry is started but never written to. A
// failed assertion leaves only this helper.
void write_archive(const fs::path& path, const std::vector<Written>& entries, std::size_t buffer = 8192) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  Writer writer(fd, buffer);
  for (const Written& entry : entries) {
    ASSERT_TRUE(writer.start(entry.name));
    // In uneven pieces, so that the buffer's edges are crossed.
    for (std::size_t at = 0; at < entry.bytes.size(); at += 7001)
      ASSERT_TRUE(writer.write(std::string_view(entry.bytes).substr(at, 7001)));
  }
  ASSERT_TRUE(writer.finish());
  ::close(fd);
}

std::vector<Written> sample() {
  std::string big(300000, '\0');
  // The bytes vary with their position, so pieces lost or swapped are likely to show: index 1
  // gives 7919 >> 3 = 989, whose low byte is 0xdd.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 3);
  // The four entries cover a short text, no data at all, data far larger than the buffer, and a
  // name outside ASCII that needs the UTF-8 flag.
  return {{"notebook.json", "{\"a\":1}"}, {"empty.bin", ""}, {"assets/big.png", big}, {"ação.txt", "ü"}};
}

TEST(ZipWriter, LaysEveryEntryOutStoredDatedOwnerOnlyWithZip64LocalFields) {
  testing::TempDir dir;
  const fs::path path = dir / "a.zip";
  const std::vector<Written> entries = sample();
  write_archive(path, entries);
  const std::string bytes = slurp(path);

  // Walk the local headers in order.
  std::size_t at = 0;
  for (const Written& entry : entries) {
    // This check stops the test, because the later offsets mean nothing if no header starts here.
    ASSERT_EQ(u32(bytes, at), 0x04034b50u);
    EXPECT_EQ(u16(bytes, at + 6) & 0x0001, 0);                          // not encrypted
    EXPECT_EQ(u16(bytes, at + 6) & 0x0800, entry.name == "ação.txt" ? 0x0800 : 0);  // UTF-8 only when needed
    EXPECT_EQ(u16(bytes, at + 8), 0);                                    // stored
    EXPECT_EQ(u16(bytes, at + 10), 0x0000);                              // time
    EXPECT_EQ(u16(bytes, at + 12), 0x0021);                              // 1980-01-01
    // All ones in both 32-bit size fields tell a reader to take the sizes from the ZIP64 field.
    EXPECT_EQ(u32(bytes, at + 18), 0xFFFFFFFFu);
    EXPECT_EQ(u32(bytes, at + 22), 0xFFFFFFFFu);
    const std::size_t name = u16(bytes, at + 26);
    // The extra field is 2 bytes of id, 2 of length and two sizes of 8 bytes, 20 in all. The data
    // therefore starts at 30 + name + 20.
    ASSERT_EQ(u16(bytes, at + 28), 20);
    EXPECT_EQ(bytes.substr(at + 30, name), entry.name);
    EXPECT_EQ(u16(bytes, at + 30 + name), 0x0001);  // ZIP64 extended information
    // Only the low half of each 8-byte size is read, which is enough for 300000. Both sizes are
    // the same because the data is stored uncompressed.
    EXPECT_EQ(u32(bytes, at + 34 + name), entry.bytes.size());
    EXPECT_EQ(u32(bytes, at + 42 + name), entry.bytes.size());
    EXPECT_EQ(bytes.substr(at + 50 + name, entry.bytes.size()), entry.bytes);
    // For notebook.json the step is 50 + 13 + 7 = 70, so the next header must start at byte 70.
    at += 50 + name + entry.bytes.size();
  }
  // Then the central directory, with the Unix mode 0100600 and "made on Unix",
  // and the same ZIP64 field as the local header: sizes there, not in the
  // 32-bit fields.
  for (const Written& entry : entries) {
    ASSERT_EQ(u32(bytes, at), 0x02014b50u);
    EXPECT_EQ(u16(bytes, at + 4) >> 8, 3);
    // The upper 16 bits of the external attributes hold the Unix mode: a regular file that only
    // its owner may read and write.
    EXPECT_EQ(u32(bytes, at + 38), 0100600u << 16);
    EXPECT_EQ(u16(bytes, at + 32), 0);  // no comment
    EXPECT_EQ(u32(bytes, at + 20), 0xFFFFFFFFu);
    EXPECT_EQ(u32(bytes, at + 24), 0xFFFFFFFFu);
    const std::size_t name = u16(bytes, at + 28);
    ASSERT_EQ(u16(bytes, at + 30), 20);
    EXPECT_EQ(u16(bytes, at + 46 + name), 0x0001);
    EXPECT_EQ(u16(bytes, at + 48 + name), 16);
    EXPECT_EQ(u32(bytes, at + 50 + name), entry.bytes.size());
    EXPECT_EQ(u32(bytes, at + 58 + name), entry.bytes.size());
    at += 46 + name + u16(bytes, at + 30);
  }
  EXPECT_EQ(u32(bytes, at), 0x06054b50u);
  // The end record is 22 bytes without a comment. It directly follows the last central header and
  // closes the file, so nothing else lies between or after them.
  EXPECT_EQ(bytes.size(), at + 22);

  // Our reader gives the same entries back, CRC checked.
  const int fd = ::open(path.c_str(), O_RDONLY);
  auto reader = Reader::open(fd);
  ASSERT_TRUE(reader) << reader.error().text;
  ASSERT_EQ(reader->entries().size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(reader->entries()[i].name, entries[i].name);
    // The limit of 1 << 20 is above the 300000 bytes of the largest entry.
    auto whole = reader->read_whole(reader->entries()[i], 1 << 20);
    ASSERT_TRUE(whole) << whole.error().text;
    EXPECT_EQ(*whole, entries[i].bytes);
  }
  ::close(fd);
}

TEST(ZipWriter, ArchivesReadBackWithUnzipPythonAndLibzip) {
  testing::TempDir dir;
  const fs::path path = dir / "a.zip";
  const std::vector<Written> entries = sample();
  // With 512 bytes a single piece of 7001 is already larger than the buffer, a case that the
  // default size does not reach.
  write_archive(path, entries, 512);

  const auto [unzip_status, unzip_out] = run("unzip -t '" + path.string() + "'");
  EXPECT_EQ(unzip_status, 0) << unzip_out;
  EXPECT_NE(unzip_out.find("No errors detected"), std::string::npos) << unzip_out;
  // zipinfo counts each local header's length from its central header: a
  // field in one and not the other reads as bytes "preceding" the entry.
  const auto [info_status, info_out] = run("zipinfo -v '" + path.string() + "'");
  EXPECT_EQ(info_status, 0) << info_out;
  EXPECT_EQ(info_out.find("preceding"), std::string::npos) << info_out;
  EXPECT_EQ(info_out.find("warning"), std::string::npos) << info_out;

  // Warnings are made errors, so anything zipfile merely warns about also fails. The script prints
  // the number of entries for the comparison below.
  const std::string script =
      "import sys,warnings,zipfile\n"
      "warnings.simplefilter('error')\n"
      "z=zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i in z.infolist():\n"
      "  assert i.compress_type==0 and i.date_time==(1980,1,1,0,0,0), i\n"
      "  assert i.external_attr>>16==0o100600 and i.create_system==3, i\n"
      "  assert len(z.read(i))==i.file_size\n"
      "print(len(z.infolist()))\n";
  spill(dir / "check.py", script);
  const auto [python_status, python_out] = run("/usr/bin/python3 '" + (dir / "check.py").string() + "' '" + path.string() + "'");
  EXPECT_EQ(python_status, 0) << python_out;
  EXPECT_EQ(python_out, std::to_string(entries.size()) + "\n");

  int error = 0;
  ::zip_t* archive = ::zip_open(path.c_str(), ZIP_CHECKCONS | ZIP_RDONLY, &error);
  // ZIP_CHECKCONS makes libzip apply stricter consistency checks on opening, so a null archive can
  // also mean that the headers disagree.
  ASSERT_NE(archive, nullptr) << "libzip error " << error;
  ASSERT_EQ(::zip_get_num_entries(archive, 0), static_cast<zip_int64_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    zip_stat_t stat;
    ASSERT_EQ(::zip_stat_index(archive, i, 0, &stat), 0);
    EXPECT_EQ(std::string(stat.name), entries[i].name);
    EXPECT_EQ(stat.comp_method, ZIP_CM_STORE);
    ::zip_file_t* file = ::zip_fopen_index(archive, i, 0);
    ASSERT_NE(file, nullptr);
    // One byte more than expected is asked for, so an entry that is too long gives a larger count
    // instead of being cut to the right length.
    std::string read(entries[i].bytes.size() + 1, '\0');
    const zip_int64_t got = ::zip_fread(file, read.data(), read.size());
    EXPECT_EQ(got, static_cast<zip_int64_t>(entries[i].bytes.size()));
    // zip_fread gives -1 on failure; without the lower bound of 0 it would turn into an enormous
    // size.
    read.resize(static_cast<std::size_t>(std::max<zip_int64_t>(got, 0)));
    EXPECT_EQ(read, entries[i].bytes);
    ::zip_fclose(file);
  }
  ::zip_close(archive);
}

TEST(ZipReader, RefusesDamagedArchives) {
  testing::TempDir dir;
  const fs::path path = dir / "a.zip";
  write_archive(path, {{"one", "first entry"}, {"two", "second entry"}});
  const std::string good = slurp(path);
  const std::size_t second_data = good.find("second entry");
  // The last central header belongs to "two", so the changes below that count from here affect
  // that entry alone.
  const std::size_t directory = good.rfind(std::string("\x50\x4b\x01\x02", 4), good.size());

  struct Case {
    const char* what;
    std::string bytes;
    bool opens;  // the central directory still reads; the entry does not
  };
  std::vector<Case> cases;
  // Cutting 30 bytes removes the 22-byte end record and the last 8 bytes of the directory.
  cases.push_back({"truncated", good.substr(0, good.size() - 30), false});
  cases.push_back({"empty", "", false});
  std::string flipped = good;
  // One bit turns the s of "second" into an r. All lengths and headers still agree, so only the
  // checksum can tell.
  flipped[second_data] ^= 1;
  cases.push_back({"a flipped data byte (CRC)", flipped, true});
  std::string deflated = good;
  // Byte 10 of a central header is the method, and 8 means deflate. The local header still says
  // stored.
  deflated[directory + 10] = 8;
  cases.push_back({"another method", deflated, true});
  std::string twice = good;
  // The name goes from "two" through "owo" and "ono" to "one", each search looking for what the
  // step before left. Searching from the directory leaves the local header's name alone, and the
  // equal length keeps every offset valid.
  twice[twice.find("two", directory)] = 'o';
  twice[twice.find("owo", directory) + 1] = 'n';
  twice[twice.find("ono", directory) + 2] = 'e';
  cases.push_back({"a repeated name", twice, false});
  std::string far = good;
  // The offset goes from 64 to 127. The first entry takes 50 + 3 + 11 = 64 bytes and the second
  // 65, so the directory starts at 129 and a 30-byte local header at 127 cannot fit before it.
  far[directory + 42] = '\x7f';  // a local header offset past the directory
  cases.push_back({"an offset out of bounds", far, false});

  for (const Case& c : cases) {
    spill(path, c.bytes);
    const int fd = ::open(path.c_str(), O_RDONLY);
    auto reader = Reader::open(fd);
    if (!c.opens) {
      EXPECT_FALSE(reader) << c.what;
    } else {
      ASSERT_TRUE(reader) << c.what;
      bool all = true;
      for (const Entry& entry : reader->entries()) all = all && reader->read_whole(entry, 1 << 20).has_value();
      // It is enough that one entry is refused; reading stops at the first that is.
      EXPECT_FALSE(all) << c.what;
    }
    ::close(fd);
  }
}

}  // namespace
}  // namespace zip_archive_test
}  // namespace lumaro::zip
