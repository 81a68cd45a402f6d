// Graphviz 2.43 and the font and rendering libraries it loads keep caches
// and lose small blocks (its configuration, HTML-like labels, fontconfig's
// pattern cache) that no call frees; the leak checker of sanitized builds
// is told to leave allocations made inside them alone, so that a leak of
// this program's own still fails a run.
#ifdef YELMORA_LEAK_SUPPRESSIONS
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_suppressions();

// The list of suppressions used would be one more thing on standard error.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgvc.so\n"
         "leak:libgvplugin_\n"
         "leak:libfontconfig.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libpango\n"
         "leak:libcairo.so\n"
         "leak:libharfbuzz.so\n";
}
#endif
