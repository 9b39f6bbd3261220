// A plain copy that writes nothing, preloaded (LD_PRELOAD) by the test that
// breaks each peer of the benchmarks: sendfile, by which
// std::filesystem::copy_file moves the bytes, answers that it moved all it
// was asked to and moves none, on every call, or on every call after the
// first when LUMARO_BENT_PEER is "once" (a copy that works only the first
// time). With "hollow" it moves none either but gives the copy the length
// the bytes would have made (a sparse file of zeros), which a check of the
// copy's length alone takes for the copy. With "sampled" it gives the copy
// that length too and writes only sixteen blocks of 4 KiB spread evenly over
// the file, the first and the last included: a copy made for a check that
// reads a sample of fixed places.
#include <dlfcn.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

extern "C" ssize_t sendfile(int out, int in, off_t* offset, std::size_t count) {
  static unsigned long calls = 0;
  const char* mode = std::getenv("LUMARO_BENT_PEER");
  if (mode != nullptr && std::strcmp(mode, "once") == 0 && calls++ == 0) {
    static const auto next = reinterpret_cast<ssize_t (*)(int, int, off_t*, std::size_t)>(dlsym(RTLD_NEXT, "sendfile"));
    return next(out, in, offset, count);
  }
  const off_t from = offset != nullptr ? *offset : lseek(in, 0, SEEK_CUR);
  if (mode != nullptr && std::strcmp(mode, "sampled") == 0) {
    struct stat source{};
    const off_t at = lseek(out, 0, SEEK_CUR);
    if (fstat(in, &source) != 0 || at < 0 || ftruncate(out, at + static_cast<off_t>(count)) != 0) return -1;
    constexpr off_t kBlock = 4096;
    const off_t last = source.st_size > kBlock ? source.st_size - kBlock : 0;
    char block[kBlock];
    for (off_t i = 0; i < 16; ++i) {
      const off_t place = last * i / 15;
      if (place < from || place >= from + static_cast<off_t>(count)) continue;
      const ssize_t got = pread(in, block, kBlock, place);
      if (got < 0 || pwrite(out, block, static_cast<std::size_t>(got), at + (place - from)) != got) return -1;
    }
    lseek(out, at + static_cast<off_t>(count), SEEK_SET);
  }
  if (offset != nullptr) *offset += static_cast<off_t>(count);
  else lseek(in, static_cast<off_t>(count), SEEK_CUR);
  if (mode != nullptr && std::strcmp(mode, "hollow") == 0) {
    const off_t at = lseek(out, 0, SEEK_CUR);
    if (at < 0 || ftruncate(out, at + static_cast<off_t>(count)) != 0) return -1;
    lseek(out, at + static_cast<off_t>(count), SEEK_SET);
  }
  return static_cast<ssize_t>(count);
}
