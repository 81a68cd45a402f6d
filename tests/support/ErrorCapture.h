// Capturing what the framework reports on ymr::error(), so that a test can
// demand a report, or none, and keep it off the test's own output.
#ifndef YELMORA_TESTS_SUPPORT_ERRORCAPTURE_H
#define YELMORA_TESTS_SUPPORT_ERRORCAPTURE_H

#include <yelmora/Streams.h>

#include <iostream>
#include <sstream>
#include <string>

namespace ymr::test {

/// Takes ymr::error() for its lifetime and gives it back to standard error
/// when destroyed, even when the test fails early. Captures do not nest.
class ErrorCapture {
public:
  ErrorCapture() { setErrorOutput(text); }
  ~ErrorCapture() { setErrorOutput(std::cerr); }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

  /// Everything reported since construction or the last clear().
  std::string str() const { return text.str(); }
  void clear() { text.str(""); }

private:
  std::ostringstream text;
};

} // namespace ymr::test

#endif // YELMORA_TESTS_SUPPORT_ERRORCAPTURE_H
