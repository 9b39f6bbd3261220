// Program entry of the desktop application.
#include <cstdio>

int main() {
  std::fputs("lumaro: the desktop window is not built yet; only the test suite runs in this version.\n", stdout);
  return 0;
}
