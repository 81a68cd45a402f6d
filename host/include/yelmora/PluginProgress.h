// PluginProgress: how a running algorithm reports its progress and learns
// that it should stop.
#ifndef YELMORA_PLUGINPROGRESS_H
#define YELMORA_PLUGINPROGRESS_H

#include <string>

namespace ymr {

/// What an algorithm should do next: go on, give up discarding its result
/// (cancel), or end early keeping what it has (stop).
enum ProgressState { YMR_CONTINUE, YMR_CANCEL, YMR_STOP };

/// The progress reporter an algorithm receives (possibly null: then it
/// reports nothing). The algorithm calls progress() now and then and returns
/// soon after it answers anything but YMR_CONTINUE; the caller, or the
/// reporter itself, asks for that with cancel() or stop(). An algorithm that
/// fails leaves its reason with setError(). Not owned by the algorithm.
class PluginProgress {
public:
  PluginProgress() = default;
  PluginProgress(const PluginProgress&) = delete;
  PluginProgress& operator=(const PluginProgress&) = delete;
  virtual ~PluginProgress();

  /// Reports that `step` of `maxStep` steps are done; answers state().
  virtual ProgressState progress(int step, int maxStep) = 0;
  /// A short text about the current phase of the work.
  virtual void setComment(const std::string& comment) = 0;
  virtual ProgressState state() const = 0;
  /// Asks the algorithm to give up; later progress() calls answer YMR_CANCEL.
  virtual void cancel() = 0;
  /// Asks the algorithm to end early; later progress() calls answer YMR_STOP.
  virtual void stop() = 0;
  virtual void setError(const std::string& message) = 0;
  virtual std::string getError() const = 0;
};

/// A PluginProgress that only records: the last step, comment, state and
/// error. Terminal or window reporters derive from it and override progress()
/// (calling this one first) or setComment() to show the state.
class SimplePluginProgress : public PluginProgress {
public:
  ProgressState progress(int step, int maxStep) override {
    lastStep = step;
    lastMaxStep = maxStep;
    return currentState;
  }
  void setComment(const std::string& text) override { lastComment = text; }
  ProgressState state() const override { return currentState; }
  void cancel() override { currentState = YMR_CANCEL; }
  void stop() override { currentState = YMR_STOP; }
  void setError(const std::string& message) override { errorMessage = message; }
  std::string getError() const override { return errorMessage; }

  int step() const { return lastStep; }
  int maxStep() const { return lastMaxStep; }
  const std::string& comment() const { return lastComment; }

private:
  ProgressState currentState = YMR_CONTINUE;
  int lastStep = 0;
  int lastMaxStep = 0;
  std::string lastComment;
  std::string errorMessage;
};

} // namespace ymr

#endif // YELMORA_PLUGINPROGRESS_H
