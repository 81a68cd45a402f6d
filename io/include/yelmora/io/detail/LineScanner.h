// LineScanner: what the line-based readers share: the text as they read it
// (no byte-order mark; UTF-16 and CR line ends converted), the loop over its
// lines with their numbers and the progress reports, and the blanks and
// words of a line.
#ifndef YELMORA_IO_DETAIL_LINESCANNER_H
#define YELMORA_IO_DETAIL_LINESCANNER_H

#include <yelmora/io/GraphInput.h>
#include <yelmora/io/InputBuffer.h>
#include <yelmora/io/detail/TextEncoding.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ymr::io::detail {

/// A blank between words: space and the controls that make space, but not
/// '\n', which ends the line (a CR before it is a blank).
inline bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

inline const char* skipBlanks(const char* p, const char* end) {
  while (p < end && isBlank(*p))
    ++p;
  return p;
}

inline const char* skipWord(const char* p, const char* end) {
  while (p < end && !isBlank(*p))
    ++p;
  return p;
}

/// `bytes` without a leading UTF-8 byte-order mark.
inline std::string_view withoutByteOrderMark(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
    bytes.remove_prefix(3);
  return bytes;
}

/// The lines of one input, in order, numbered from 1. Errors are InputError
/// "NAME:LINE: what", LINE being the line the loop is at (1 before it
/// starts). Not copyable: the text may be a converted copy it holds.
class LineScanner {
public:
  LineScanner(const InputBuffer& input, const ReadOptions& options)
      : name(input.name()), options(options) {
    body = readableText(input.bytes(), name, converted);
  }
  LineScanner(const LineScanner&) = delete;
  LineScanner& operator=(const LineScanner&) = delete;

  /// The text read: views into it stay valid for the scanner's life.
  std::string_view text() const { return body; }
  std::uint64_t lineNumber() const { return line; }
  const std::string& inputName() const { return name; }

  /// Calls `onLine(std::string_view)` with each line, '\n' left out, the
  /// last one whether or not a '\n' ends it; the progress callback hears of
  /// each step of the text's bytes, and of the whole at the end.
  template <class OnLine>
  void forEachLine(OnLine&& onLine) {
    const char* const begin = body.data();
    const char* p = begin;
    const char* const end = p + body.size();
    std::size_t nextReport = options.progressStep;
    while (p < end) {
      ++line;
      const char* eol =
          static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (eol == nullptr)
        eol = end;
      const std::string_view content(p, static_cast<std::size_t>(eol - p));
      p = eol == end ? end : eol + 1;
      onLine(content);
      const auto done = static_cast<std::size_t>(p - begin);
      if (options.progress && done >= nextReport) {
        options.progress(done, body.size());
        nextReport = done + options.progressStep;
      }
    }
    if (options.progress)
      options.progress(body.size(), body.size());
  }

  [[noreturn]] void fail(const std::string& what) const {
    throw InputError(name + ":" + std::to_string(line == 0 ? 1 : line) + ": " + what);
  }

private:
  std::string name;
  const ReadOptions& options;
  std::string converted;
  std::string_view body;
  std::uint64_t line = 0;
};

} // namespace ymr::io::detail

#endif // YELMORA_IO_DETAIL_LINESCANNER_H
