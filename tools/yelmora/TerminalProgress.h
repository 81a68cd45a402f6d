// TerminalProgress: the status line on standard error for a person watching.
#ifndef YELMORA_TOOLS_TERMINALPROGRESS_H
#define YELMORA_TOOLS_TERMINALPROGRESS_H

#include <yelmora/PluginProgress.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace ymr {

/// Rewrites one status line on standard error ("yelmora: PHASE: 42% (3 s)"),
/// silent when disabled (standard error is not a terminal, or --quiet).
///
/// The line shows the elapsed time of the phase and is redrawn at least once
/// a second by a display thread of its own, also while the measure runs
/// without reporting; it is cut to the terminal's width, which is read again
/// after SIGWINCH, so that it never wraps. Anything else written to the
/// terminal must first call clearLine() (warnings and errors do, through
/// printLine()); SIGINT, SIGTERM and SIGHUP clear it before the process ends.
/// As a PluginProgress it shows the algorithm's own steps and comment; it
/// never cancels. At most one object is active at a time.
class TerminalProgress : public SimplePluginProgress {
public:
  explicit TerminalProgress(bool enabled);
  ~TerminalProgress() override;
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  /// Starts a phase ("reading g.txt", "computing ...", "writing"); its clock
  /// starts at zero.
  void phase(const std::string& name);
  /// `done` of `total` units of the current phase.
  void update(std::size_t done, std::size_t total);
  /// Clears the status line and draws nothing more.
  void finish();

  ProgressState progress(int step, int maxStep) override;
  void setComment(const std::string& text) override;

  /// Clears the active object's line, if one is drawn; the next redraw puts
  /// it back.
  static void clearLine();
  /// Writes `text` and a line end to standard error, with the status line
  /// cleared first and redrawn after.
  static void printLine(const std::string& text);

  /// `text` cut to at most `columns` characters (UTF-8 aware).
  static std::string fitted(const std::string& text, std::size_t columns);

private:
  void draw(bool force);
  void clearLocked();
  void tick();

  bool enabled;
  bool finished = false;
  bool shown = false;
  std::string current;
  std::string detail;
  std::chrono::steady_clock::time_point phaseStart;
  std::chrono::steady_clock::time_point lastDraw{};
  std::mutex mutex;
  std::condition_variable wake;
  std::thread ticker;
};

} // namespace ymr

#endif // YELMORA_TOOLS_TERMINALPROGRESS_H
