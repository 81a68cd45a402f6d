// Telling compressions apart by their magic bytes and by file suffix.
#include <yelmora/io/Compression.h>

#include <yelmora/io/Formats.h>

#include <string>

namespace ymr::io {

Compression compressionOfContent(std::string_view head) {
  const auto startsWith = [head](std::string_view magic, std::size_t at = 0) {
    return head.size() >= at + magic.size() && head.substr(at, magic.size()) == magic;
  };
  using namespace std::string_view_literals;
  // Method 8 (deflate) is the only one gzip has ever used.
  if (startsWith("\x1f\x8b\x08"sv))
    return Compression::GZIP;
  if (startsWith("\xfd"
                 "7zXZ\0"sv))
    return Compression::XZ;
  if (startsWith("\x28\xb5\x2f\xfd"sv))
    return Compression::ZSTD;
  // A skippable frame: magic 0x184D2A50 to 0x184D2A5F, little endian.
  if (head.size() >= 4 && (static_cast<unsigned char>(head[0]) & 0xf0) == 0x50 &&
      startsWith("\x2a\x4d\x18"sv, 1))
    return Compression::ZSTD;
  // "BZh", the block size digit, then a block (the digits of pi) or the end
  // of an empty stream (those of the square root of pi).
  if (startsWith("BZh"sv) && head.size() >= 10 && head[3] >= '1' && head[3] <= '9' &&
      (startsWith("\x31\x41\x59\x26\x53\x59"sv, 4) || startsWith("\x17\x72\x45\x38\x50\x90"sv, 4)))
    return Compression::BZIP2;
  return Compression::NONE;
}

Compression truncatedMagic(std::string_view whole) {
  using namespace std::string_view_literals;
  const auto cutFrom = [whole](std::string_view magic, std::size_t shortest) {
    return whole.size() >= shortest && whole.size() < magic.size() &&
           magic.substr(0, whole.size()) == whole;
  };
  if (cutFrom("\x1f\x8b\x08"sv, 2))
    return Compression::GZIP;
  if (cutFrom("\xfd"
              "7zXZ\0"sv,
              2))
    return Compression::XZ;
  if (cutFrom("\x28\xb5\x2f\xfd"sv, 2))
    return Compression::ZSTD;
  if (whole.size() >= 4 && whole[3] >= '1' && whole[3] <= '9') {
    const std::string_view block = whole.substr(4);
    if (whole.size() < 10 && whole.substr(0, 3) == "BZh" &&
        (block == "\x31\x41\x59\x26\x53\x59"sv.substr(0, block.size()) ||
         block == "\x17\x72\x45\x38\x50\x90"sv.substr(0, block.size())))
      return Compression::BZIP2;
  } else if (whole == "BZh") {
    return Compression::BZIP2;
  }
  return Compression::NONE;
}

Compression compressionOfName(std::string_view path) {
  const std::string suffix = compressionExtension(path);
  if (suffix == "gz")
    return Compression::GZIP;
  if (suffix == "bz2")
    return Compression::BZIP2;
  if (suffix == "xz")
    return Compression::XZ;
  if (suffix == "zst")
    return Compression::ZSTD;
  return Compression::NONE;
}

std::string_view compressionName(Compression compression) {
  switch (compression) {
  case Compression::GZIP:
    return "gzip";
  case Compression::BZIP2:
    return "bzip2";
  case Compression::XZ:
    return "xz";
  case Compression::ZSTD:
    return "zstd";
  case Compression::NONE:
    break;
  }
  return "";
}

} // namespace ymr::io
