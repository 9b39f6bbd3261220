// A plain copy that writes nothing, preloaded (LD_PRELOAD) by the test that
// breaks each peer of the benchmarks: sendfile, by which
// std::filesystem::copy_file moves the bytes, answers that it moved all it
// was asked to and moves none, on every call, or on every call after the
// first when LUMARO_BENT_PEER is "once" (a copy that works only the first
// time). With "hollow" it moves none either but gives the copy the length
// the bytes would have made (a sparse file of zeros), which a check of the
// copy's length alone takes for the copy.
#include <dlfcn.h>
#include <sys/sendfile.h>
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
  if (offset != nullptr) *offset += static_cast<off_t>(count);
  else lseek(in, static_cast<off_t>(count), SEEK_CUR);
  if (mode != nullptr && std::strcmp(mode, "hollow") == 0) {
    const off_t at = lseek(out, 0, SEEK_CUR);
    if (at < 0 || ftruncate(out, at + static_cast<off_t>(count)) != 0) return -1;
    lseek(out, at + static_cast<off_t>(count), SEEK_SET);
  }
  return static_cast<ssize_t>(count);
}
