// TextEncoding: the text rules every line-based reader shares before it
// looks at a line: byte-order marks, UTF-16 text, and old Mac line ends.
#ifndef YELMORA_IO_DETAIL_TEXTENCODING_H
#define YELMORA_IO_DETAIL_TEXTENCODING_H

#include <string>
#include <string_view>
#include <vector>

namespace ymr::io::detail {

/// Whether `bytes` start with a UTF-16 byte-order mark (either order).
bool hasUtf16Mark(std::string_view bytes);

/// `bytes` (UTF-16 with its byte-order mark) as UTF-8, without the mark.
/// Throws InputError "NAME: ..." for an odd byte count or a lone surrogate.
std::string utf16ToUtf8(std::string_view bytes, const std::string& name);

/// Whether `text` has the line ends of old Mac OS: a CR and no LF in its
/// first 64 KiB. Looks no further.
bool hasCrLineEnds(std::string_view text);

/// `text` with every CR that no LF follows made an LF.
std::string withLfLineEnds(std::string_view text);

/// The text a line reader reads: `bytes` without a UTF-8 byte-order mark;
/// for UTF-16 or CR line ends, a converted copy kept in `converted`.
std::string_view readableText(std::string_view bytes, const std::string& name,
                              std::string& converted);

/// Refuses labels that hold a NUL byte, which no text has: throws InputError
/// "NAME:LINE: a NUL byte ..." with the line of the first NUL in `text`.
/// The same rule for every line reader, wherever in the file the NUL is.
void refuseNulInLabels(const std::vector<std::string_view>& labels, std::string_view text,
                       const std::string& name);
/// The same refusal, for a reader that found such a label itself.
[[noreturn]] void refuseNulInLabel(std::string_view text, const std::string& name);

} // namespace ymr::io::detail

#endif // YELMORA_IO_DETAIL_TEXTENCODING_H
