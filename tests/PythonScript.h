// PythonScript: runs a short script with Debian's system interpreter, which
// has networkx, igraph, graph-tool and scipy, in a scratch folder, so that a
// test can check a reader or a writer against the tools that write and read
// the format.
#ifndef YELMORA_TESTS_PYTHONSCRIPT_H
#define YELMORA_TESTS_PYTHONSCRIPT_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>

#include <stdlib.h>
#include <sys/wait.h>

namespace python {

/// The interpreter; another python3 earlier on PATH lacks the graph modules.
inline const char* const INTERPRETER = "/usr/bin/python3";

/// Exit status of a script whose module is missing: the test is skipped.
constexpr int MISSING = 77;

/// A fresh folder under the system's temporary folder, removed with its
/// content on destruction. Not copyable.
class ScratchFolder {
public:
  ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "yelmora-python-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr)
      folder = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!folder.empty())
      std::filesystem::remove_all(folder, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  /// The path of `name` inside the folder.
  std::string file(const std::string& name) const { return (folder / name).string(); }
  bool ok() const { return !folder.empty(); }

private:
  std::filesystem::path folder;
};

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Whether the interpreter exists.
inline bool available() {
  std::error_code ignored;
  return std::filesystem::exists(INTERPRETER, ignored);
}

/// Runs `code` in `scratch` (its working folder); the script's standard
/// output and error go to the files "stdout" and "stderr" there. A script
/// should `sys.exit(77)` when an import fails. Returns the exit status, or
/// -1 when it did not exit normally.
inline int run(const ScratchFolder& scratch, const std::string& code) {
  writeFile(scratch.file("script.py"), code);
  const std::string command =
      "cd '" + scratch.file("") + "' && " + INTERPRETER + " script.py >stdout 2>stderr";
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

} // namespace python

#endif // YELMORA_TESTS_PYTHONSCRIPT_H
