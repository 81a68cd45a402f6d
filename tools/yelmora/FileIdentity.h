// FileIdentity: whether two names on the command line are one file.
#ifndef YELMORA_TOOLS_FILEIDENTITY_H
#define YELMORA_TOOLS_FILEIDENTITY_H

#include <string>

namespace ymr {

/// Whether the names `a` and `b` reach the same regular file: the same
/// device and inode where both exist ("./x", a symbolic or hard link, "-"
/// for the standard stream `standardA` or `standardB` names when it is a
/// file), or the same path once links and "." and ".." are resolved where
/// neither exists yet. Special files (a terminal, /dev/null) are never the
/// same file: writing to one twice loses nothing.
bool sameFile(const std::string& a, int standardA, const std::string& b, int standardB);

} // namespace ymr

#endif // YELMORA_TOOLS_FILEIDENTITY_H
