// STUB: the game in a window.
#include <cstdio>
int main() {
  std::fputs("intercept-shield: the window host is not built yet\n", stderr);
  return 1;
}
