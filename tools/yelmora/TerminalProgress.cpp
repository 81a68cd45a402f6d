// Status line on a terminal: carriage return, text, erase to the end.
#include "TerminalProgress.h"

#include <cstdio>

namespace ymr {

TerminalProgress::~TerminalProgress() {
  finish();
}

void TerminalProgress::show(const std::string& text, bool force) {
  if (!enabled)
    return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - last < std::chrono::milliseconds(100))
    return;
  last = now;
  std::fprintf(stderr, "\ryelmora: %s\033[K", text.c_str());
  std::fflush(stderr);
  shown = true;
}

void TerminalProgress::phase(const std::string& name) {
  current = name;
  show(current + "...", true);
}

void TerminalProgress::update(std::size_t done, std::size_t total) {
  if (total == 0)
    return;
  const unsigned percent =
      static_cast<unsigned>(100.0 * static_cast<double>(done) / static_cast<double>(total));
  show(current + ": " + std::to_string(percent) + "%", false);
}

void TerminalProgress::finish() {
  if (enabled && shown) {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
  shown = false;
}

ProgressState TerminalProgress::progress(int step, int maxStep) {
  const ProgressState state = SimplePluginProgress::progress(step, maxStep);
  if (maxStep > 0)
    update(static_cast<std::size_t>(step), static_cast<std::size_t>(maxStep));
  return state;
}

void TerminalProgress::setComment(const std::string& text) {
  SimplePluginProgress::setComment(text);
  show(current + ": " + text, true);
}

} // namespace ymr
