// Compression: the stream compressions inputs are read in and results written in.
#ifndef YELMORA_IO_COMPRESSION_H
#define YELMORA_IO_COMPRESSION_H

#include <string_view>

namespace ymr::io {

/// A compressed stream format, NONE for plain bytes.
enum class Compression { NONE, GZIP, BZIP2, XZ, ZSTD };

/// The compression whose magic bytes start `head`, NONE when none does.
/// bzip2 is claimed only with its first block's or end's magic too (10
/// bytes), so a text that starts with "BZh9" stays text; a zstd skippable
/// frame counts as zstd.
Compression compressionOfContent(std::string_view head);

/// The compression of which the whole content `whole` is a cut-off start of
/// the magic bytes, NONE when it is none: at least "BZh" for bzip2 (which a
/// text could begin with, but never be), at least the first two bytes of the
/// binary magics of gzip, xz and zstd. Such a stub is truncated compressed
/// input, not text.
Compression truncatedMagic(std::string_view whole);

/// The compression named by the suffix of `path` (.gz, .bz2, .xz, .zst, in
/// any case), NONE when it has none of them. Only output names are judged so:
/// an input's compression is always found from its content.
Compression compressionOfName(std::string_view path);

/// "gzip", "bzip2", "xz", "zstd"; "" for NONE.
std::string_view compressionName(Compression compression);

} // namespace ymr::io

#endif // YELMORA_IO_COMPRESSION_H
