// A library that cannot be opened: it needs a symbol that nothing defines.
extern "C" int yelmoraTestSymbolThatNothingDefines();
extern "C" __attribute__((visibility("default"))) int unresolvedSymbolAnswer() {
  return yelmoraTestSymbolThatNothingDefines();
}
