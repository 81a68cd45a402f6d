// TerminalProgress: progress lines on standard error for a person watching.
#ifndef YELMORA_TOOLS_TERMINALPROGRESS_H
#define YELMORA_TOOLS_TERMINALPROGRESS_H

#include <yelmora/PluginProgress.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace ymr {

/// Rewrites one status line on standard error ("yelmora: PHASE: 42%"), at
/// most ten times a second; silent when disabled (standard error is not a
/// terminal, or --quiet). As a PluginProgress it shows the algorithm's own
/// steps and comment; it never cancels.
class TerminalProgress : public SimplePluginProgress {
public:
  explicit TerminalProgress(bool enabled) : enabled(enabled) {}
  ~TerminalProgress() override;

  /// Starts a phase ("reading g.txt", "computing ...", "writing").
  void phase(const std::string& name);
  /// `done` of `total` units of the current phase.
  void update(std::size_t done, std::size_t total);
  /// Clears the status line.
  void finish();

  ProgressState progress(int step, int maxStep) override;
  void setComment(const std::string& text) override;

private:
  void show(const std::string& text, bool force);

  bool enabled;
  bool shown = false;
  std::string current;
  std::chrono::steady_clock::time_point last{};
};

} // namespace ymr

#endif // YELMORA_TOOLS_TERMINALPROGRESS_H
