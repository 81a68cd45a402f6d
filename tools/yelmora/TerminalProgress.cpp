// Status line on a terminal: carriage return, text cut to the width, erase
// to the end of the line; a display thread keeps the clock moving.
#include "TerminalProgress.h"

#include <yelmora/io/MessageText.h>

#include <atomic>
#include <csignal>
#include <cstdio>

#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ymr {

namespace {

// Keeps one line of text current on standard error. phase, update and setComment store the text
// and draw it, while the ticker thread redraws twice a second so that the clock moves. An object's
// mutex guards its text and its drawing; the signal handlers cannot take a lock, so they work on
// flags and the saved actions alone. finish ends the drawing for good and joins the ticker, and
// the destructor runs it too.
TerminalProgress* active = nullptr;
// Guards `active`. The static functions take it before the object's own mutex, and that order must
// be kept. The destructor takes it too, so an object cannot go away while one of them uses it.
std::mutex activeMutex;

// Set by SIGWINCH; the next draw reads the width again.
volatile std::sig_atomic_t widthChanged = 1;
// Whether a status line is on the screen, for the termination handler.
volatile std::sig_atomic_t lineShown = 0;
// The termination handler's line clearing against the threads that draw: a
// draw first says that it is drawing and then looks whether the process is
// ending; the handler first says that it is ending and then waits for a
// draw under way. So a line is never drawn after the handler cleared it.
std::atomic<int> drawing{0};
std::atomic<int> ending{0};
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");
std::size_t columns = 80;

// Filled by the constructor, with the same index as ENDING_SIGNALS.
struct sigaction previous[3];
constexpr int ENDING_SIGNALS[3] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onWindowChange(int) {
  widthChanged = 1;
}

// Clears the line, then hands the signal to the handler that was there
// before (the one that removes a pending output file and exits).
extern "C" void onTermination(int signo) {
  ending.store(1);
  // The drawing thread keeps these signals blocked while it draws, so the
  // draw this waits for is another thread's and ends.
  while (drawing.load() != 0) {
  }
  if (lineShown != 0) {
    static const char clear[] = "\r\033[K";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, clear, sizeof clear - 1);
    lineShown = 0;
  }
  for (int i = 0; i < 3; ++i) {
    if (ENDING_SIGNALS[i] != signo)
      continue;
    const struct sigaction& before = previous[i];
    if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler != SIG_DFL &&
        before.sa_handler != SIG_IGN && before.sa_handler != nullptr) {
      before.sa_handler(signo);
      return;
    }
  }
  std::signal(signo, SIG_DFL);
  std::raise(signo);
}

// Blocks the ending signals on the calling thread while it draws (see
// `drawing`).
class EndingSignalsBlocked {
public:
  EndingSignalsBlocked() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signo : ENDING_SIGNALS)
      sigaddset(&blocked, signo);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &before);
  }
  ~EndingSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &before, nullptr); }
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

private:
  sigset_t before{};
};

std::size_t terminalColumns() {
  if (widthChanged != 0) {
    // Reset before the width is read: a resize arriving in between sets the flag again and is
    // picked up by the next draw.
    widthChanged = 0;
    struct winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
      columns = size.ws_col;
  }
  return columns;
}

// Truncates to tenths: 59960 ms gives "59.9 s", 75300 ms gives "1 min 15 s".
std::string seconds(std::chrono::steady_clock::duration elapsed) {
  const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
  if (tenths < 600)
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
  const auto whole = tenths / 10;
  return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
}

} // namespace

TerminalProgress::TerminalProgress(bool enabled) : enabled(enabled) {
  if (!enabled)
    return;
  {
    std::lock_guard<std::mutex> lock(activeMutex);
    active = this;
  }
  struct sigaction action {};
  action.sa_handler = onWindowChange;
  sigemptyset(&action.sa_mask);
  // Restarts interrupted system calls, so that resizing the window does not make a blocking read
  // fail with EINTR.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &action, nullptr);
  action.sa_handler = onTermination;
  action.sa_flags = 0;
  for (int i = 0; i < 3; ++i)
    ::sigaction(ENDING_SIGNALS[i], &action, &previous[i]);
  phaseStart = std::chrono::steady_clock::now();
  ticker = std::thread([this] { tick(); });
}

TerminalProgress::~TerminalProgress() {
  finish();
  if (!enabled)
    return;
  std::lock_guard<std::mutex> lock(activeMutex);
  if (active == this)
    active = nullptr;
}

void TerminalProgress::tick() {
  std::unique_lock<std::mutex> lock(mutex);
  while (!finished) {
    // Releases the mutex while waiting. `finished` is set under that mutex, so finish cannot slip
    // its wake-up in between the test and the wait.
    wake.wait_for(lock, std::chrono::milliseconds(500));
    if (!finished && !current.empty())
      draw(true);
  }
}

// Called with `mutex` held.
void TerminalProgress::draw(bool force) {
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - lastDraw < std::chrono::milliseconds(100))
    return;
  lastDraw = now;
  // The percentage and the clock stay in view; the phase's name gives way.
  std::string tail = (detail.empty() ? "" : ": " + detail) + " (" + seconds(now - phaseStart) + ")";
  // One column short of the width: a full line would wrap on some terminals.
  const std::size_t terminal = terminalColumns();
  const std::size_t width = terminal > 1 ? terminal - 1 : 1;
  const std::size_t tailWidth = fitted(tail, width).size() == tail.size() ? tail.size() : width;
  std::string text = "yelmora: " + current;
  if (tailWidth + 12 <= width)
    text = fitted(text, width - tailWidth) + tail;
  else
    text = fitted(text + tail, width);
  const EndingSignalsBlocked blocked;
  drawing.store(1);
  if (ending.load() == 0) {
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    std::fflush(stderr);
    shown = true;
    lineShown = 1;
  }
  drawing.store(0);
}

// The caller holds `mutex`.
void TerminalProgress::clearLocked() {
  if (shown) {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
  shown = false;
  lineShown = 0;
}

void TerminalProgress::phase(const std::string& name) {
  if (!enabled)
    return;
  std::lock_guard<std::mutex> lock(mutex);
  if (finished)
    return;
  current = io::safeLine(name);
  detail.clear();
  phaseStart = std::chrono::steady_clock::now();
  draw(true);
}

void TerminalProgress::update(std::size_t done, std::size_t total) {
  if (!enabled || total == 0)
    return;
  std::lock_guard<std::mutex> lock(mutex);
  if (finished)
    return;
  // Multiplying as double avoids integer overflow; 2 of 3 gives 66.
  const unsigned percent =
      static_cast<unsigned>(100.0 * static_cast<double>(done) / static_cast<double>(total));
  detail = std::to_string(percent) + "%";
  draw(false);
}

void TerminalProgress::finish() {
  if (!enabled)
    return;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (finished)
      return;
    finished = true;
    clearLocked();
  }
  // The mutex is free by now; the ticker needs it to leave its wait, so joining under it would
  // deadlock.
  wake.notify_all();
  if (ticker.joinable())
    ticker.join();
}

ProgressState TerminalProgress::progress(int step, int maxStep) {
  const ProgressState state = SimplePluginProgress::progress(step, maxStep);
  // A negative maxStep would turn into a huge unsigned total.
  if (maxStep > 0)
    update(static_cast<std::size_t>(step), static_cast<std::size_t>(maxStep));
  return state;
}

void TerminalProgress::setComment(const std::string& text) {
  SimplePluginProgress::setComment(text);
  if (!enabled)
    return;
  std::lock_guard<std::mutex> lock(mutex);
  if (finished)
    return;
  detail = io::safeLine(text);
  draw(true);
}

void TerminalProgress::clearLine() {
  std::lock_guard<std::mutex> guard(activeMutex);
  if (active == nullptr)
    return;
  std::lock_guard<std::mutex> lock(active->mutex);
  active->clearLocked();
}

void TerminalProgress::printLine(const std::string& text) {
  std::lock_guard<std::mutex> guard(activeMutex);
  if (active == nullptr) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  // Held from clearing to redrawing, so the ticker cannot draw into the middle of the message.
  std::lock_guard<std::mutex> lock(active->mutex);
  active->clearLocked();
  std::fprintf(stderr, "%s\n", text.c_str());
  if (!active->finished && !active->current.empty())
    active->draw(true);
}

std::string TerminalProgress::fitted(const std::string& text, std::size_t width) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Count the first byte of each UTF-8 character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Cuts only where a character starts, never inside one: "aéb" at width 2 keeps 3 bytes,
      // "aé".
      if (characters == width)
        return text.substr(0, i);
      ++characters;
    }
  }
  return text;
}

} // namespace ymr
