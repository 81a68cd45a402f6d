// CompressedSink: a sink that compresses what it is given into another sink.
#ifndef YELMORA_IO_COMPRESSEDSINK_H
#define YELMORA_IO_COMPRESSEDSINK_H

#include <yelmora/io/Compression.h>
#include <yelmora/io/OutputSink.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ymr::io {

/// Compresses every byte written, as a single gzip member, bzip2 or xz
/// stream or zstd frame at each library's default level, and writes the
/// compressed bytes into `target` in large pieces. finish() ends the stream;
/// without it the target holds an unfinished stream, so the target must be
/// committed only after a finish() that returned. Not copyable.
class CompressedSink : public OutputSink {
public:
  /// `target` must outlive this object; `name` names it in errors.
  /// `compression` must not be NONE (std::invalid_argument). Throws
  /// OutputError "NAME: ..." when the library cannot start.
  CompressedSink(OutputSink& target, Compression compression, std::string name);
  ~CompressedSink() override;
  CompressedSink(const CompressedSink&) = delete;
  CompressedSink& operator=(const CompressedSink&) = delete;

  /// Compresses `bytes`; errors of the target pass through. std::logic_error
  /// after finish().
  void write(std::string_view bytes) override;
  /// Ends the stream and writes its last bytes into the target. Throws
  /// OutputError when the library fails, and whatever the target throws.
  void finish();

  /// The library behind the sink, defined with it.
  class Encoder;

private:
  /// Writes the compressed bytes held into the target.
  void flush();

  OutputSink& target;
  std::string name;
  std::unique_ptr<Encoder> encoder;
  std::vector<char> output;
  std::size_t outputUsed = 0;
  bool finished = false;
};

} // namespace ymr::io

#endif // YELMORA_IO_COMPRESSEDSINK_H
