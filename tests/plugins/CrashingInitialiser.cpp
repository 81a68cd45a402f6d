// A library whose static initialiser dereferences null: the process dies
// while the library is being opened.
namespace {

// Kept from the sanitizers, which would report the null access themselves,
// and from the optimiser, which would turn a known null access into a trap.
__attribute__((no_sanitize("address", "undefined"))) int readThroughNull() {
  volatile int* volatile nowhere = nullptr;
  return *nowhere;
}

const int crashed = readThroughNull();

} // namespace

extern "C" __attribute__((visibility("default"))) int crashingInitialiserAnswer() {
  return crashed;
}
