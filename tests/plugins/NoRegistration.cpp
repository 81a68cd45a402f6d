// A library that opens fine but registers no plug-in.
extern "C" __attribute__((visibility("default"))) int noRegistrationAnswer() {
  return 42;
}
