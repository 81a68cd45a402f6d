// Growing stream buffers, and gzip, bzip2, xz and zstd decoding into them.
#include "streams/Decompression.h"

#include <yelmora/io/InputBuffer.h>
#include <yelmora/io/OptionNames.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include <bzlib.h>
#include <lzma.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

namespace ymr::io::detail {

namespace {

std::size_t pageSize() {
  static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

std::size_t roundUpToPage(std::size_t bytes) {
  const std::size_t page = pageSize();
  if (bytes > std::numeric_limits<std::size_t>::max() - page)
    return std::numeric_limits<std::size_t>::max() / page * page;
  return (bytes + page - 1) / page * page;
}

[[noreturn]] void outOfMemory(const std::string& name, std::size_t held) {
  throw InputError(name + ": out of memory after " + std::to_string(held) + " bytes of input");
}

} // namespace

StreamBuffer::StreamBuffer(std::string name, std::uint64_t limit, std::size_t firstCapacity)
    : name(std::move(name)), limit(limit),
      // One byte past the limit, so that an input of exactly `limit` bytes
      // is told from a longer one.
      hardCapacity(roundUpToPage(limit >= std::numeric_limits<std::size_t>::max()
                                     ? std::numeric_limits<std::size_t>::max()
                                     : static_cast<std::size_t>(limit) + 1)),
      firstCapacity(roundUpToPage(std::max<std::size_t>(firstCapacity, 1))) {}

StreamBuffer::~StreamBuffer() {
  if (base != nullptr)
    ::munmap(base, capacity);
}

std::pair<char*, std::size_t> StreamBuffer::room() {
  if (used == capacity) {
    // commit() refuses more than `limit` bytes, so a full buffer is below
    // the hard capacity.
    const std::size_t wanted = std::min(hardCapacity, capacity == 0                 ? firstCapacity
                                                      : capacity > hardCapacity / 2 ? hardCapacity
                                                                                    : capacity * 2);
    void* grown = capacity == 0 ? ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE,
                                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                : ::mremap(base, capacity, wanted, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED)
      outOfMemory(name, used);
    base = static_cast<char*>(grown);
    capacity = wanted;
  }
  return {base + used, capacity - used};
}

void StreamBuffer::commit(std::size_t count) {
  used += count;
  if (used > limit) {
    const std::string raise = optionName("--max-input-size");
    throw InputError(name + ": more than " + std::to_string(limit) +
                     " bytes (the input limit for streams" +
                     (raise.empty() ? std::string() : "; raise it with " + raise) + ")");
  }
}

StreamBuffer::Released StreamBuffer::release() {
  Released result{base, capacity, used};
  // Give back the room never written; the pages past `used` cost nothing
  // but address space, yet a shrink in place is cheap.
  const std::size_t kept = roundUpToPage(used);
  if (base != nullptr && kept == 0) {
    ::munmap(base, capacity);
    result = {nullptr, 0, 0};
  } else if (base != nullptr && kept < capacity) {
    void* shrunk = ::mremap(base, capacity, kept, 0);
    if (shrunk != MAP_FAILED)
      result.mappingSize = kept;
  }
  base = nullptr;
  capacity = 0;
  used = 0;
  return result;
}

ChunkSource::~ChunkSource() = default;

namespace {

// zlib and libbz2 count in unsigned int.
constexpr std::size_t MAX_STEP = std::size_t{1} << 30;

// One library's decoder, called on as much input and output room as there is.
class Decoder {
public:
  explicit Decoder(const std::string& name, const char* format) : name(name), format(format) {}
  virtual ~Decoder() = default;

  struct Step {
    std::size_t consumed;
    std::size_t produced;
    /// A stream (gzip member, bzip2 stream, zstd frame) ended, all its
    /// output given.
    bool end;
  };
  /// `finish`: no input follows `in`.
  virtual Step step(const char* in, std::size_t inSize, char* out, std::size_t outSize,
                    bool finish) = 0;
  /// Gets ready for a stream concatenated to the one that ended.
  virtual void restart() {}

  [[noreturn]] void corrupt(const std::string& why) const {
    throw InputError(name + ": corrupt " + format + " data" + (why.empty() ? "" : ": " + why));
  }
  [[noreturn]] void truncated() const {
    throw InputError(name + ": truncated " + format + " stream");
  }
  [[noreturn]] void outOfMemory() const {
    throw InputError(name + ": out of memory decompressing " + format + " data");
  }

protected:
  const std::string& name;
  const char* format;
};

class GzipDecoder final : public Decoder {
public:
  explicit GzipDecoder(const std::string& name) : Decoder(name, "gzip") {
    // 16: a gzip header and trailer around the deflate data.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
      outOfMemory();
  }
  ~GzipDecoder() override { inflateEnd(&stream); }

  Step step(const char* in, std::size_t inSize, char* out, std::size_t outSize,
            bool /*finish*/) override {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    stream.avail_in = static_cast<uInt>(std::min(inSize, MAX_STEP));
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = static_cast<uInt>(std::min(outSize, MAX_STEP));
    const uInt givenIn = stream.avail_in;
    const uInt givenOut = stream.avail_out;
    const int status = inflate(&stream, Z_NO_FLUSH);
    switch (status) {
    case Z_OK:
    case Z_BUF_ERROR: // no progress possible: more input is wanted
    case Z_STREAM_END:
      break;
    case Z_NEED_DICT:
      corrupt("needs a preset dictionary");
    case Z_MEM_ERROR:
      outOfMemory();
    default:
      if (afterMember && stream.total_out == 0)
        corrupt("bytes after the end of the stream that start no gzip member (" +
                std::string(stream.msg != nullptr ? stream.msg : "bad header") + ")");
      corrupt(stream.msg != nullptr ? stream.msg : "");
    }
    return {givenIn - stream.avail_in, givenOut - stream.avail_out, status == Z_STREAM_END};
  }
  void restart() override {
    inflateReset(&stream);
    afterMember = true;
  }

private:
  z_stream stream{};
  bool afterMember = false;
};

class Bzip2Decoder final : public Decoder {
public:
  explicit Bzip2Decoder(const std::string& name) : Decoder(name, "bzip2") { start(); }
  ~Bzip2Decoder() override { BZ2_bzDecompressEnd(&stream); }

  Step step(const char* in, std::size_t inSize, char* out, std::size_t outSize,
            bool /*finish*/) override {
    stream.next_in = const_cast<char*>(in);
    stream.avail_in = static_cast<unsigned>(std::min(inSize, MAX_STEP));
    stream.next_out = out;
    stream.avail_out = static_cast<unsigned>(std::min(outSize, MAX_STEP));
    const unsigned givenIn = stream.avail_in;
    const unsigned givenOut = stream.avail_out;
    const int status = BZ2_bzDecompress(&stream);
    switch (status) {
    case BZ_OK:
    case BZ_STREAM_END:
      break;
    case BZ_MEM_ERROR:
      outOfMemory();
    case BZ_DATA_ERROR_MAGIC:
      corrupt(afterStream ? "bytes after the end of the stream that start no bzip2 stream"
                          : "no bzip2 stream header");
    default:
      corrupt("damaged block or checksum mismatch");
    }
    return {givenIn - stream.avail_in, givenOut - stream.avail_out, status == BZ_STREAM_END};
  }
  // libbz2 has no reset: a new decoder for each stream.
  void restart() override {
    BZ2_bzDecompressEnd(&stream);
    start();
    afterStream = true;
  }

private:
  void start() {
    stream = bz_stream{};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK)
      outOfMemory();
  }

  bz_stream stream{};
  bool afterStream = false;
};

class XzDecoder final : public Decoder {
public:
  XzDecoder(const std::string& name, std::uint64_t limit) : Decoder(name, "xz") {
    // The dictionary need not be larger than the output may be; beyond that
    // the stream asks for memory the input limit would refuse anyway.
    constexpr std::uint64_t headroom = std::uint64_t{128} << 20;
    const std::uint64_t memoryLimit = limit > UINT64_MAX - headroom ? UINT64_MAX : limit + headroom;
    // Concatenated streams and stream padding, as xz itself reads them; the
    // blocks of a file written by several threads are decoded by as many.
    lzma_mt threading{};
    threading.flags = LZMA_CONCATENATED;
    threading.threads = std::max<std::uint32_t>(lzma_cputhreads(), 1);
    threading.memlimit_threading = memoryLimit;
    threading.memlimit_stop = memoryLimit;
    if (lzma_stream_decoder_mt(&stream, &threading) != LZMA_OK)
      outOfMemory();
  }
  ~XzDecoder() override { lzma_end(&stream); }

  Step step(const char* in, std::size_t inSize, char* out, std::size_t outSize,
            bool finish) override {
    stream.next_in = reinterpret_cast<const std::uint8_t*>(in);
    stream.avail_in = inSize;
    stream.next_out = reinterpret_cast<std::uint8_t*>(out);
    stream.avail_out = outSize;
    const lzma_ret status = lzma_code(&stream, finish ? LZMA_FINISH : LZMA_RUN);
    switch (status) {
    case LZMA_OK:
    case LZMA_STREAM_END:
      break;
    case LZMA_BUF_ERROR:
      truncated();
    case LZMA_MEM_ERROR:
      outOfMemory();
    case LZMA_MEMLIMIT_ERROR:
      corrupt("needs " + std::to_string(lzma_memusage(&stream) >> 20) +
              " MiB to decompress, more than the input limit allows");
    case LZMA_FORMAT_ERROR:
      corrupt("not an xz stream");
    case LZMA_OPTIONS_ERROR:
      corrupt("unsupported options");
    case LZMA_DATA_ERROR:
      corrupt("damaged data");
    default:
      corrupt("error " + std::to_string(static_cast<int>(status)));
    }
    return {inSize - stream.avail_in, outSize - stream.avail_out, status == LZMA_STREAM_END};
  }

private:
  lzma_stream stream = LZMA_STREAM_INIT;
};

class ZstdDecoder final : public Decoder {
public:
  ZstdDecoder(const std::string& name, std::uint64_t limit)
      : Decoder(name, "zstd"), context(ZSTD_createDCtx()) {
    if (context == nullptr)
      outOfMemory();
    // The library's default of 128 MiB windows, and long-range windows up
    // to 2 GiB as far as the input limit could use them: a window is never
    // needed beyond the output it covers.
    int windowLog = 27;
    while (windowLog < 31 && (std::uint64_t{1} << windowLog) < limit)
      ++windowLog;
    ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, windowLog);
  }

  Step step(const char* in, std::size_t inSize, char* out, std::size_t outSize,
            bool /*finish*/) override {
    ZSTD_inBuffer input{in, inSize, 0};
    ZSTD_outBuffer output{out, outSize, 0};
    const std::size_t hint = ZSTD_decompressStream(context.get(), &output, &input);
    if (ZSTD_isError(hint)) {
      if (ZSTD_getErrorCode(hint) == ZSTD_error_frameParameter_windowTooLarge)
        corrupt("its window is larger than the input limit allows");
      if (ZSTD_getErrorCode(hint) == ZSTD_error_memory_allocation)
        outOfMemory();
      corrupt(ZSTD_getErrorName(hint));
    }
    keepHeader(in, input.pos);
    frameBytes += output.pos;
    // 0: a frame is done and flushed; the next call starts the next frame.
    if (hint == 0) {
      checkContentSize();
      headerSize = 0;
      frameBytes = 0;
    }
    return {input.pos, output.pos, hint == 0};
  }

private:
  // The streaming decoder checks a frame's declared content size only when
  // it sees the whole frame in one call; fed in pieces it accepts a frame
  // whose blocks hold fewer bytes. So the frame's header is kept as it
  // passes and its size compared here, whatever the pieces.
  void keepHeader(const char* in, std::size_t consumed) {
    const std::size_t take = std::min(consumed, header.size() - headerSize);
    std::copy(in, in + take, header.data() + headerSize);
    headerSize += take;
  }
  void checkContentSize() const {
    ZSTD_frameHeader frame{};
    if (ZSTD_getFrameHeader(&frame, header.data(), headerSize) != 0 ||
        frame.frameType != ZSTD_frame)
      return;
    if (frame.frameContentSize != ZSTD_CONTENTSIZE_UNKNOWN && frame.frameContentSize != frameBytes)
      corrupt("the frame holds " + std::to_string(frameBytes) + " bytes where its header says " +
              std::to_string(frame.frameContentSize));
  }

  struct Free {
    void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
  };
  std::unique_ptr<ZSTD_DCtx, Free> context;
  std::array<char, ZSTD_FRAMEHEADERSIZE_MAX> header{};
  std::size_t headerSize = 0;
  std::uint64_t frameBytes = 0;
};

std::unique_ptr<Decoder> makeDecoder(Compression compression, const std::string& name,
                                     std::uint64_t limit) {
  switch (compression) {
  case Compression::GZIP:
    return std::make_unique<GzipDecoder>(name);
  case Compression::BZIP2:
    return std::make_unique<Bzip2Decoder>(name);
  case Compression::XZ:
    return std::make_unique<XzDecoder>(name, limit);
  case Compression::ZSTD:
    return std::make_unique<ZstdDecoder>(name, limit);
  case Compression::NONE:
    break;
  }
  throw std::logic_error("decompress: no compression");
}

} // namespace

void decompress(Compression compression, ChunkSource& source, StreamBuffer& out,
                const std::string& name) {
  const std::unique_ptr<Decoder> decoder = makeDecoder(compression, name, out.limitBytes());
  std::string_view in;
  bool atEnd = false;
  // Whether input was taken since the last stream ended.
  bool inStream = false;
  for (;;) {
    if (in.empty() && !atEnd) {
      in = source.next();
      atEnd = in.empty();
    }
    if (in.empty() && atEnd && !inStream)
      return;
    const auto [room, roomSize] = out.room();
    const Decoder::Step step = decoder->step(in.data(), in.size(), room, roomSize, atEnd);
    in.remove_prefix(step.consumed);
    out.commit(step.produced);
    if (step.consumed > 0)
      inStream = true;
    if (step.end) {
      inStream = false;
      if (!in.empty() || !atEnd)
        decoder->restart();
    } else if (step.consumed == 0 && step.produced == 0) {
      // With room and input a decoder always moves; without input it
      // stops only inside a stream that the source cut short.
      if (atEnd)
        decoder->truncated();
      if (!in.empty())
        decoder->corrupt("the decoder makes no progress");
    }
  }
}

} // namespace ymr::io::detail
