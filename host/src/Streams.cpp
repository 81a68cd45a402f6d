// The framework's diagnostic streams, error() and warning(), and redirecting
// them.
#include <yelmora/Streams.h>

#include <iostream>

namespace {
std::ostream* errorStream = &std::cerr;
std::ostream* warningStream = &std::cerr;
} // namespace

namespace ymr {

std::ostream& error() {
  return *errorStream;
}
std::ostream& warning() {
  return *warningStream;
}
void setErrorOutput(std::ostream& out) {
  errorStream = &out;
}
void setWarningOutput(std::ostream& out) {
  warningStream = &out;
}

} // namespace ymr
