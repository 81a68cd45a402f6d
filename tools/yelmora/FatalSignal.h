// FatalSignal: a last line naming what the command was doing when it crashed.
#ifndef YELMORA_TOOLS_FATALSIGNAL_H
#define YELMORA_TOOLS_FATALSIGNAL_H

#include <string>

namespace ymr {

/// Installs handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT that
/// write one line to standard error, "yelmora: fatal: signal 11
/// (Segmentation fault) while loading plug-in library FILE" (the activity of
/// the innermost live FatalSignalActivity, if any), then call the handler
/// that was installed before (the sanitizers install their own), then
/// restore the default action and raise the signal again, so that the
/// process still dies by it. The handler makes async-signal-safe calls only
/// and runs on an alternate stack, so a stack overflow is reported too.
///
/// A SIGBUS in the mapping of an input file (cut short while it was read) is
/// no crash: "yelmora: error: FILE: the file changed while it was read", the
/// pending temporary output file removed, and status 1.
///
/// For the command only: a library must not take these signals from the
/// program that loads it. Call once, early in main().
void installFatalSignalHandlers();

/// While it lives, a fatal signal names `activity` ("loading plug-in library
/// FILE", "running measure NAME on FILE"); the text is copied (cut at 4 KiB)
/// into a buffer the handler reads. Scopes nest: the outer activity is named
/// again when an inner one ends. Costs one copy of the text; main thread only.
class FatalSignalActivity {
public:
  explicit FatalSignalActivity(const std::string& activity);
  ~FatalSignalActivity();
  FatalSignalActivity(const FatalSignalActivity&) = delete;
  FatalSignalActivity& operator=(const FatalSignalActivity&) = delete;

private:
  std::string outer;
  bool hadOuter;
};

/// While it lives, a call of exit() (by a plug-in, say) does not end the
/// process with the status it was given: "yelmora: error: `what`" is written
/// to standard error, a pending temporary output file is removed, and the
/// process ends with status 1. Main thread only; scopes do not nest.
class ExitDuringWork {
public:
  explicit ExitDuringWork(const std::string& what);
  ~ExitDuringWork();
  ExitDuringWork(const ExitDuringWork&) = delete;
  ExitDuringWork& operator=(const ExitDuringWork&) = delete;
};

} // namespace ymr

#endif // YELMORA_TOOLS_FATALSIGNAL_H
