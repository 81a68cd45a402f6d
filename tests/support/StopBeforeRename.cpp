// Preloaded into the command by a fault test: every rename() first stops the
// whole process with SIGSTOP, so that the test can act at the moment a
// complete temporary output is about to take its target's name.
#include <dlfcn.h>

#include <csignal>

extern "C" int rename(const char* from, const char* to) noexcept {
  using Rename = int (*)(const char*, const char*);
  static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
  std::raise(SIGSTOP);
  return real(from, to);
}
