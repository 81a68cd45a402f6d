// Running the built command as a user does, as a separate process: its
// arguments, environment, standard input and output (files, a pipe or a
// terminal), a file-size limit, and how it ended. The one harness of the command-level tests.
#ifndef YELMORA_TESTS_SUPPORT_COMMANDRUNNER_H
#define YELMORA_TESTS_SUPPORT_COMMANDRUNNER_H

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace ymr::test {

/// A new pseudo-terminal for a run, which becomes its controlling terminal.
struct TerminalSetup {
  termios mode{};
  unsigned short columns = 80;
  unsigned short rows = 24;
};

/// What a run is given besides its arguments.
struct CommandSetup {
  /// Standard input: a file (or FIFO) opened for reading; unused when `piped`
  /// or `terminal` is set.
  std::string input = "/dev/null";
  /// When set, standard input is a pipe instead (a stream: no size, no
  /// seeking), which the constructor fills with these bytes and closes. A
  /// command that stops reading early ends the filling; the test process
  /// ignores SIGPIPE from then on.
  std::optional<std::string> piped;
  /// Standard output: a file opened for writing; empty: one in the log folder,
  /// read back as the outcome's `out`, or the terminal when there is one.
  std::string output;
  /// When set, standard input, error and (unless `output` names a file)
  /// output are a new terminal, read and typed on through
  /// CommandRun::terminal(); nothing is then logged.
  std::optional<TerminalSetup> terminal;
  /// NAME=VALUE entries; each replaces an inherited entry of the same name.
  std::vector<std::string> environment;
  /// Names of inherited entries left out.
  std::vector<std::string> unset;
  /// RLIMIT_FSIZE of the command.
  rlim_t fileSizeLimit = RLIM_INFINITY;
};

/// How a run ended.
struct CommandOutcome {
  /// The exit code, or 128 + the number of the signal that ended it.
  int status = -1;
  /// Standard output when it went to the log folder, else empty.
  std::string out;
  std::string err;
};

/// One run of `program`, started by the constructor; standard error goes to a
/// file in `logs` (as does standard output unless the setup names a file or a
/// terminal), so runs sharing a log folder must not overlap. The destructor kills and reaps
/// a run that was not waited for. Throws std::runtime_error when the process
/// cannot be started.
class CommandRun {
public:
  CommandRun(const std::string& program, const std::vector<std::string>& args,
             const std::filesystem::path& logs, const CommandSetup& setup = {})
      : errPath(logs / "stderr.txt"),
        outPath(setup.output.empty() ? logs / "stdout.txt" : std::filesystem::path(setup.output)),
        outToLogs(setup.output.empty() && !setup.terminal) {
    // Everything the child needs is made before fork: it only opens, sets
    // its limit and executes.
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv)
      cargv.push_back(a.data());
    cargv.push_back(nullptr);

    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    const auto dropped = [&](const std::string& entry) {
      const std::string name = nameOf(entry);
      for (const std::string& added : setup.environment)
        if (nameOf(added) == name)
          return true;
      for (const std::string& gone : setup.unset)
        if (gone == name)
          return true;
      return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
      if (!dropped(*e))
        env.emplace_back(*e);
    env.insert(env.end(), setup.environment.begin(), setup.environment.end());
    std::vector<char*> cenv;
    for (std::string& e : env)
      cenv.push_back(e.data());
    cenv.push_back(nullptr);

    const std::string in = setup.input, out = outPath.string(), err = errPath.string();
    const rlim_t limit = setup.fileSizeLimit;
    // Close-on-exec, so that no other child holds the pipe open.
    int pipeFds[2] = {-1, -1};
    if (setup.piped && ::pipe2(pipeFds, O_CLOEXEC) != 0)
      throw std::runtime_error(std::string("pipe failed: ") + std::strerror(errno));
    int terminalFds[2] = {-1, -1}; // master, slave
    if (setup.terminal) {
      termios mode = setup.terminal->mode;
      winsize size{};
      size.ws_col = setup.terminal->columns;
      size.ws_row = setup.terminal->rows;
      if (::openpty(&terminalFds[0], &terminalFds[1], nullptr, &mode, &size) != 0) {
        closeBoth(pipeFds);
        throw std::runtime_error(std::string("openpty failed: ") + std::strerror(errno));
      }
      ::fcntl(terminalFds[0], F_SETFD, FD_CLOEXEC);
      ::fcntl(terminalFds[1], F_SETFD, FD_CLOEXEC);
    }
    pid = ::fork();
    if (pid < 0) {
      const int error = errno;
      closeBoth(pipeFds);
      closeBoth(terminalFds);
      throw std::runtime_error(std::string("fork failed: ") + std::strerror(error));
    }
    if (pid == 0) {
      // The command meets a closed pipe as a user's does, whatever the test
      // process chose for itself.
      struct sigaction byDefault {};
      byDefault.sa_handler = SIG_DFL;
      ::sigaction(SIGPIPE, &byDefault, nullptr);
      const int slave = terminalFds[1];
      if (slave >= 0 && (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) < 0))
        ::_exit(97);
      const int inFd = slave >= 0 ? slave : setup.piped ? pipeFds[0] : ::open(in.c_str(), O_RDONLY);
      const int outFd = slave >= 0 && setup.output.empty()
                            ? slave
                            : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int errFd =
          slave >= 0 ? slave : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (inFd < 0 || outFd < 0 || errFd < 0)
        ::_exit(99);
      ::dup2(inFd, STDIN_FILENO);
      ::dup2(outFd, STDOUT_FILENO);
      ::dup2(errFd, STDERR_FILENO);
      if (limit != RLIM_INFINITY) {
        const struct rlimit fileSize = {limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
      }
      ::execve(cargv[0], cargv.data(), cenv.data());
      ::_exit(98);
    }
    if (terminalFds[1] >= 0) {
      ::close(terminalFds[1]);
      master = terminalFds[0];
    }
    if (setup.piped) {
      ::close(pipeFds[0]);
      pipeFds[0] = -1;
      std::signal(SIGPIPE, SIG_IGN);
      const std::string& bytes = *setup.piped;
      for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t wrote = ::write(pipeFds[1], bytes.data() + at, bytes.size() - at);
        if (wrote < 0 && errno == EINTR)
          continue;
        if (wrote < 0)
          break;
        at += static_cast<std::size_t>(wrote);
      }
      closeBoth(pipeFds);
    }
  }
  ~CommandRun() {
    if (!waited && pid > 0) {
      ::kill(pid, SIGKILL);
      wait();
    }
    if (master >= 0)
      ::close(master);
  }
  CommandRun(const CommandRun&) = delete;
  CommandRun& operator=(const CommandRun&) = delete;

  pid_t processId() const { return pid; }
  /// The terminal's master side, to read what the run shows and to type; -1
  /// without a terminal. Reading gives EIO once the run has closed its side.
  int terminal() const { return master; }
  /// The wait status; waits on the first call only.
  int wait() {
    if (!waited) {
      while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
      }
      waited = true;
    }
    return waitStatus;
  }
  /// Stops the run with SIGSTOP and waits until it has stopped. False when
  /// it ended first; its status is then kept as wait() gives it.
  bool stop() {
    if (waited || ::kill(pid, SIGSTOP) != 0)
      return false;
    return waitUntilStopped();
  }
  /// Waits until the run stops (a SIGSTOP it raised or was sent). False when
  /// it ended first; its status is then kept as wait() gives it.
  bool waitUntilStopped() {
    if (waited)
      return false;
    int raw = 0;
    pid_t got = 0;
    while ((got = ::waitpid(pid, &raw, WUNTRACED)) < 0 && errno == EINTR) {
    }
    if (got == pid && WIFSTOPPED(raw))
      return true;
    if (got == pid) {
      waitStatus = raw;
      waited = true;
    }
    return false;
  }
  /// Lets a stopped run go on; signals sent meanwhile arrive first.
  void resume() { ::kill(pid, SIGCONT); }
  /// Whether the run has ended, without waiting.
  bool ended() {
    if (!waited && ::waitpid(pid, &waitStatus, WNOHANG) == pid)
      waited = true;
    return waited;
  }
  /// The exit code, or 128 + the signal that ended the run; waits.
  int status() {
    const int raw = wait();
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  }
  std::string err() const { return readAll(errPath); }
  /// Standard output when it went to the log folder, else empty.
  std::string out() const { return outToLogs ? readAll(outPath) : std::string(); }
  /// Waits, then gives the status and both texts.
  CommandOutcome finish() {
    CommandOutcome outcome;
    outcome.status = status();
    outcome.out = out();
    outcome.err = err();
    return outcome;
  }

private:
  static void closeBoth(int (&fds)[2]) {
    for (int& fd : fds)
      if (fd >= 0) {
        ::close(fd);
        fd = -1;
      }
  }
  static std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  pid_t pid = -1;
  int master = -1;
  int waitStatus = 0;
  bool waited = false;
  std::filesystem::path errPath;
  std::filesystem::path outPath;
  bool outToLogs;
};

} // namespace ymr::test

#endif // YELMORA_TESTS_SUPPORT_COMMANDRUNNER_H
