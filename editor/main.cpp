// piraxcfg: the sysop's configuration editor.
#include <cstdio>

int main() {
  std::puts("PIRAXCFG");
  return 0;
}
