// A plug-in linked against the core library of another major release
// (libyelmora-core.so.9): opening it fails inside the dynamic linker.
extern "C" int otherMajorCoreAnswer();

extern "C" __attribute__((visibility("default"))) int linkedToOtherMajorAnswer() {
  return otherMajorCoreAnswer();
}
