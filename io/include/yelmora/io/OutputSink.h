// OutputSink: where a writer's bytes go.
#ifndef YELMORA_IO_OUTPUTSINK_H
#define YELMORA_IO_OUTPUTSINK_H

#include <stdexcept>
#include <string>
#include <string_view>

namespace ymr::io {

/// A failure to write the result, with a message naming the target.
class OutputError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// Receives the bytes of a result in order. write() throws OutputError when
/// the bytes cannot be stored.
class OutputSink {
public:
  virtual ~OutputSink();
  virtual void write(std::string_view bytes) = 0;
};

/// Collects everything in a string (tests, small results).
class StringSink : public OutputSink {
public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

} // namespace ymr::io

#endif // YELMORA_IO_OUTPUTSINK_H
