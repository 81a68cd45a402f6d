// Fuzzing of input decompression: any bytes give either the input's bytes or
// an InputError naming the input, never a crash, a leak, a hang or memory past
// the stream limit. The same bytes handed to the decoder in small pieces are
// refused alike or give exactly the same bytes as in one piece. Bytes
// compressed here come back whole, and cut short they are refused.
#include "io/src/streams/Decompression.h"

#include <yelmora/io/CompressedSink.h>
#include <yelmora/io/Compression.h>
#include <yelmora/io/InputBuffer.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::uint64_t LIMIT = std::uint64_t{1} << 20;
const std::string NAME = "fuzz";

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "decompression: %s\n", what.c_str());
  std::abort();
}

// The bytes in pieces of 1 to 16 bytes, as a slow pipe gives them.
class PieceSource final : public ymr::io::detail::ChunkSource {
public:
  PieceSource(std::string_view bytes, std::size_t piece) : rest(bytes), piece(piece) {}
  std::string_view next() override {
    const std::string_view chunk = rest.substr(0, piece);
    rest.remove_prefix(chunk.size());
    return chunk;
  }

private:
  std::string_view rest;
  std::size_t piece;
};

// The decoded bytes, or the error.
struct Outcome {
  bool refused;
  std::string text;
};

Outcome whole(std::string_view bytes) {
  ymr::io::InputOptions options;
  options.maxStreamBytes = LIMIT;
  try {
    return {false, std::string(ymr::io::InputBuffer::fromFileBytes(bytes, NAME, options).bytes())};
  } catch (const ymr::io::InputError& error) {
    const std::string message = error.what();
    if (message.rfind(NAME + ": ", 0) != 0)
      fail("an error that does not name the input: " + message);
    return {true, message};
  }
}

Outcome inPieces(ymr::io::Compression compression, std::string_view bytes, std::size_t piece) {
  PieceSource source(bytes, piece);
  ymr::io::detail::StreamBuffer out(NAME, LIMIT, 4096);
  try {
    ymr::io::detail::decompress(compression, source, out, NAME);
  } catch (const ymr::io::InputError& error) {
    return {true, error.what()};
  }
  return {false, std::string(out.data(), out.size())};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const unsigned control = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  // Whatever the bytes are, in one piece and in small ones alike.
  const Outcome once = whole(bytes);
  const ymr::io::Compression found = ymr::io::compressionOfContent(bytes.substr(0, 16));
  if (found != ymr::io::Compression::NONE) {
    // Refused both ways, though the library may see the damage in another
    // place and say so in other words; or the same bytes.
    const Outcome pieces = inPieces(found, bytes, 1 + (control & 15));
    if (pieces.refused != once.refused || (!once.refused && pieces.text != once.text))
      fail("in pieces of " + std::to_string(1 + (control & 15)) + ": " +
           pieces.text.substr(0, 200) + "\nin one piece: " + once.text.substr(0, 200));
  } else if (ymr::io::truncatedMagic(bytes) != ymr::io::Compression::NONE) {
    // The start of a compressed stream's magic and nothing else: refused as
    // cut short, never read as text.
    if (!once.refused)
      fail("a stub of a compressed stream's magic was read as text");
  } else if (once.refused || once.text != bytes) {
    fail("plain bytes changed");
  }

  // The bytes compressed here (xz is left out: its encoder alone takes most
  // of a run) come back whole, and cut short they are refused.
  static const ymr::io::Compression kinds[] = {
      ymr::io::Compression::GZIP, ymr::io::Compression::BZIP2, ymr::io::Compression::ZSTD};
  const ymr::io::Compression kind = kinds[(control >> 4) % 3];
  ymr::io::StringSink packed;
  {
    ymr::io::CompressedSink sink(packed, kind, NAME);
    sink.write(bytes);
    sink.finish();
  }
  const Outcome back = whole(packed.text);
  if (back.refused || back.text != bytes)
    fail(std::string(ymr::io::compressionName(kind)) + " round trip changed the bytes");
  const std::size_t cut = 10 + bytes.size() % (packed.text.size() - 10);
  if (!whole(std::string_view(packed.text).substr(0, cut)).refused)
    fail("a stream cut after " + std::to_string(cut) + " of " + std::to_string(packed.text.size()) +
         " bytes was accepted");
  return 0;
}
