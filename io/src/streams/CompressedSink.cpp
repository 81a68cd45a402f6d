// Output compression through zlib, libbz2, liblzma and libzstd.
#include <yelmora/io/CompressedSink.h>

#include <algorithm>
#include <stdexcept>

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

namespace ymr::io {

namespace {

// Compressed bytes gathered before a write to the target.
constexpr std::size_t OUTPUT_BYTES = std::size_t{1} << 20;
// zlib and libbz2 count in unsigned int.
constexpr std::size_t MAX_STEP = std::size_t{1} << 30;

} // namespace

// Common face of the four compression libraries, so that write() and finish() can run one loop for
// all formats. A step is offered input and room, takes and gives what it can, and reports both
// counts; the caller moves its own positions on and calls again. Library errors leave through
// fail() as an OutputError.
class CompressedSink::Encoder {
public:
  Encoder(const std::string& name, const char* format) : name(name), format(format) {}
  virtual ~Encoder() = default;

  // Either count may be smaller than what was offered, so a caller must go on from these counts
  // and never assume the whole input was taken.
  struct Step {
    std::size_t consumed;
    std::size_t produced;
    /// With `finish`: the stream is complete and all of it given out.
    bool done;
  };
  /// `finish` is set only once every input byte was consumed; `in` is then empty.
  virtual Step step(const char* in, std::size_t inSize, char* out, std::size_t outSize,
                    bool finish) = 0;

  [[noreturn]] void fail(const std::string& why) const {
    throw OutputError(name + ": " + format + " compression failed: " + why);
  }

private:
  // A reference, not a copy: the string must outlive the encoder. The constructor of
  // CompressedSink passes its own member for this reason.
  const std::string& name;
  const char* format;
};

namespace {

class GzipEncoder final : public CompressedSink::Encoder {
public:
  explicit GzipEncoder(const std::string& name) : Encoder(name, "gzip") {
    // 16: a gzip header and trailer around the deflate data.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
      fail("out of memory");
  }
  ~GzipEncoder() override { deflateEnd(&stream); }

  Step step(const char* in, std::size_t inSize, char* out, std::size_t outSize,
            bool finish) override {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    // Clamped because avail_in is an unsigned int: a size of 4 GiB would be cut to 0 by the cast.
    // With 3 GiB given, one step takes at most 1 GiB and the loop in write() offers the rest
    // again.
    stream.avail_in = static_cast<uInt>(std::min(inSize, MAX_STEP));
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = static_cast<uInt>(std::min(outSize, MAX_STEP));
    // deflate() counts avail_in and avail_out down, so the starting values are kept to work out
    // what was used.
    const uInt givenIn = stream.avail_in;
    const uInt givenOut = stream.avail_out;
    const int status = deflate(&stream, finish ? Z_FINISH : Z_NO_FLUSH);
    // Z_BUF_ERROR only says that no progress was possible in this call; the stream stays usable,
    // so it is not a failure.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
      fail(stream.msg != nullptr ? stream.msg : "error " + std::to_string(status));
    return {givenIn - stream.avail_in, givenOut - stream.avail_out, status == Z_STREAM_END};
  }

private:
  z_stream stream{};
};

class Bzip2Encoder final : public CompressedSink::Encoder {
public:
  explicit Bzip2Encoder(const std::string& name) : Encoder(name, "bzip2") {
    if (BZ2_bzCompressInit(&stream, 9, 0, 0) != BZ_OK)
      fail("out of memory");
  }
  ~Bzip2Encoder() override { BZ2_bzCompressEnd(&stream); }

  Step step(const char* in, std::size_t inSize, char* out, std::size_t outSize,
            bool finish) override {
    stream.next_in = const_cast<char*>(in);
    stream.avail_in = static_cast<unsigned>(std::min(inSize, MAX_STEP));
    stream.next_out = out;
    stream.avail_out = static_cast<unsigned>(std::min(outSize, MAX_STEP));
    const unsigned givenIn = stream.avail_in;
    const unsigned givenOut = stream.avail_out;
    // libbz2 returns an error for a BZ_RUN call that can make no progress, so this relies on
    // write() passing some input and some free room.
    const int status = BZ2_bzCompress(&stream, finish ? BZ_FINISH : BZ_RUN);
    if (status != BZ_RUN_OK && status != BZ_FINISH_OK && status != BZ_STREAM_END)
      fail("error " + std::to_string(status));
    return {givenIn - stream.avail_in, givenOut - stream.avail_out, status == BZ_STREAM_END};
  }

private:
  bz_stream stream{};
};

class XzEncoder final : public CompressedSink::Encoder {
public:
  explicit XzEncoder(const std::string& name) : Encoder(name, "xz") {
    if (lzma_easy_encoder(&stream, LZMA_PRESET_DEFAULT, LZMA_CHECK_CRC64) != LZMA_OK)
      fail("out of memory");
  }
  ~XzEncoder() override { lzma_end(&stream); }

  Step step(const char* in, std::size_t inSize, char* out, std::size_t outSize,
            bool finish) override {
    stream.next_in = reinterpret_cast<const std::uint8_t*>(in);
    // liblzma counts in size_t, so the sizes go in whole, without the MAX_STEP limit.
    stream.avail_in = inSize;
    stream.next_out = reinterpret_cast<std::uint8_t*>(out);
    stream.avail_out = outSize;
    const lzma_ret status = lzma_code(&stream, finish ? LZMA_FINISH : LZMA_RUN);
    if (status != LZMA_OK && status != LZMA_STREAM_END)
      fail(status == LZMA_MEM_ERROR ? "out of memory"
                                    : "error " + std::to_string(static_cast<int>(status)));
    return {inSize - stream.avail_in, outSize - stream.avail_out, status == LZMA_STREAM_END};
  }

private:
  lzma_stream stream = LZMA_STREAM_INIT;
};

class ZstdEncoder final : public CompressedSink::Encoder {
public:
  explicit ZstdEncoder(const std::string& name)
      : Encoder(name, "zstd"), context(ZSTD_createCCtx()) {
    if (context == nullptr)
      fail("out of memory");
    // A content checksum, as the zstd command writes by default.
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1);
  }

  Step step(const char* in, std::size_t inSize, char* out, std::size_t outSize,
            bool finish) override {
    ZSTD_inBuffer input{in, inSize, 0};
    ZSTD_outBuffer output{out, outSize, 0};
    // The result is an error code or the number of bytes still held back. Zero means a complete
    // frame only under ZSTD_e_end, which is why done also asks for finish.
    const std::size_t left =
        ZSTD_compressStream2(context.get(), &output, &input, finish ? ZSTD_e_end : ZSTD_e_continue);
    if (ZSTD_isError(left))
      fail(ZSTD_getErrorName(left));
    return {input.pos, output.pos, finish && left == 0};
  }

private:
  // Lets unique_ptr free the context, also when the constructor throws after creating it.
  struct Free {
    void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
  };
  std::unique_ptr<ZSTD_CCtx, Free> context;
};

std::unique_ptr<CompressedSink::Encoder> makeEncoder(Compression compression,
                                                     const std::string& name) {
  switch (compression) {
  case Compression::GZIP:
    return std::make_unique<GzipEncoder>(name);
  case Compression::BZIP2:
    return std::make_unique<Bzip2Encoder>(name);
  case Compression::XZ:
    return std::make_unique<XzEncoder>(name);
  case Compression::ZSTD:
    return std::make_unique<ZstdEncoder>(name);
  // NONE has no encoder and ends in the exception below; a caller must write uncompressed output
  // without this class.
  case Compression::NONE:
    break;
  }
  throw std::invalid_argument("CompressedSink: no compression given");
}

} // namespace

// The encoder gets this->name because the parameter of the same name has been moved from and is
// gone once the constructor returns.
CompressedSink::CompressedSink(OutputSink& target, Compression compression, std::string name)
    : target(target), name(std::move(name)), encoder(makeEncoder(compression, this->name)),
      output(OUTPUT_BYTES) {}

// Defined here, where Encoder is a complete type that can be deleted. It does not finish the
// stream: without a call of finish(), buffered bytes and the end of the stream never reach the
// target.
CompressedSink::~CompressedSink() = default;

void CompressedSink::write(std::string_view bytes) {
  if (finished)
    throw std::logic_error("CompressedSink: write after finish");
  while (!bytes.empty()) {
    // Makes sure that each step has at least one free byte; with no room the encoder could stop
    // taking input and the loop would not end.
    if (outputUsed == output.size())
      flush();
    const Encoder::Step step = encoder->step(bytes.data(), bytes.size(), output.data() + outputUsed,
                                             output.size() - outputUsed, false);
    bytes.remove_prefix(step.consumed);
    outputUsed += step.produced;
  }
}

void CompressedSink::finish() {
  if (finished)
    throw std::logic_error("CompressedSink: finish twice");
  // Set before the work, so that after an exception a second call is refused instead of resuming a
  // half-ended stream.
  finished = true;
  // The library may hold more than the buffer has room for, so ending can take several rounds,
  // each emptying a full buffer first.
  for (;;) {
    if (outputUsed == output.size())
      flush();
    const Encoder::Step step =
        encoder->step(nullptr, 0, output.data() + outputUsed, output.size() - outputUsed, true);
    outputUsed += step.produced;
    if (step.done)
      break;
  }
  flush();
  // Frees the library's memory early; the finished flag keeps write() from reaching the null
  // encoder.
  encoder.reset();
}

void CompressedSink::flush() {
  if (outputUsed > 0)
    target.write(std::string_view(output.data(), outputUsed));
  // Reached only when the target took the bytes: if its write throws, the count stays as it was.
  outputUsed = 0;
}

} // namespace ymr::io
