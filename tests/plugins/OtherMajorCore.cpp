// Stands in for the core library of another major release: built as
// libyelmora-core.so.9 and kept out of every search path, so that a library
// linked against it cannot be opened.
extern "C" __attribute__((visibility("default"))) int otherMajorCoreAnswer() {
  return 9;
}
