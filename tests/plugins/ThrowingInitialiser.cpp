// A library whose own static initialiser (no registration) throws while the
// library is being opened.
#include <stdexcept>

namespace {

int failingInitialiser() {
  throw std::runtime_error("the test library's initialiser fails on purpose");
}

const int initialised = failingInitialiser();

} // namespace

extern "C" __attribute__((visibility("default"))) int throwingInitialiserAnswer() {
  return initialised;
}
