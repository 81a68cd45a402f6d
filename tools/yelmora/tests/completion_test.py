#!/usr/bin/python3
"""Bash completion of yelmora as a user meets it: an interactive bash on a
pseudo-terminal, keys typed into it, and the edited line read back.

A scripted compgen call sees COMPREPLY but not what readline then makes of it
(its quoting of each candidate, the common prefix it inserts), which is where
measure names with blanks used to break. So each case types keys, then a key
bound to print readline's line buffer between markers, and waits for that
print: readline handles the keys in order, so the print shows the line exactly
as the completion left it, with no sleeping.

Usage: completion_test.py COMPLETION_SCRIPT YELMORA_BINARY_FOLDER EXAMPLE_GRAPH
"""

import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile

# Only a last guard against a bash that never answers; every wait ends on a
# marker long before.
GUARD_SECONDS = 120
SHOW_LINE = b"\x18\x10"  # Ctrl-X Ctrl-P, bound below to print the line
KILL_LINE = b"\x15"  # Ctrl-U, readline's unix-line-discard
PROMPT = "yelmora-test$ "


class Shell:
    """An interactive bash on a pseudo-terminal, with the completion loaded."""

    def __init__(self, completion, bin_dir, home):
        env = {
            "PATH": bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "TERM": "dumb",
            "INPUTRC": os.devnull,
            "LC_ALL": "C.UTF-8",
            "PS1": PROMPT,
        }
        for key in ("YELMORA_BUILD_DIR", "LD_LIBRARY_PATH"):
            if key in os.environ:
                env[key] = os.environ[key]
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(home)
            os.execve("/bin/bash", ["bash", "--norc", "--noprofile", "-i"], env)
        self.out = b""
        # Wide enough that readline never wraps the line while redrawing it.
        self.send(b"stty cols 500 -echo; PS1='" + PROMPT.encode() + b"'\r")
        self.send(b"bind -x '\"\\C-x\\C-p\": printf \"\\n<<<%s>>>\\n\" \"$READLINE_LINE\"'\r")
        self.send(b"bind 'set bell-style none'; bind 'set show-all-if-ambiguous off'\r")
        self.send(b". '" + completion.encode() + b"'; echo loaded-$((6*7))\r")
        self.wait_for(rb"loaded-42")

    def send(self, data):
        os.write(self.fd, data)

    def wait_for(self, pattern):
        """Reads until `pattern` matches the output read since the last match;
        returns the match and drops the output up to its end."""
        regex = re.compile(pattern, re.S)
        while True:
            found = regex.search(self.out)
            if found:
                self.out = self.out[found.end():]
                return found
            ready, _, _ = select.select([self.fd], [], [], GUARD_SECONDS)
            if not ready:
                raise AssertionError(
                    "bash gave no %r within the %d s guard; output so far: %r"
                    % (pattern, GUARD_SECONDS, self.out))
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                raise AssertionError("bash ended; output so far: %r" % self.out)
            self.out += chunk

    def line_after(self, keys):
        """The line readline holds after `keys` were typed on an empty line."""
        self.send(KILL_LINE + keys + SHOW_LINE)
        return self.wait_for(rb"<<<(.*?)>>>").group(1).decode()

    def run(self, keys):
        """Types `keys` and Enter; returns what the command printed."""
        marker = "done-%d" % len(keys)
        self.send(KILL_LINE + keys + b"; echo " + marker.encode() + b"-$?\r")
        found = self.wait_for(rb"(.*)" + marker.encode() + rb"-(\d+)\r?\n")
        return found.group(1).decode(), int(found.group(2))

    def close(self):
        self.send(b"\x15exit\r")
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def main():
    completion, bin_dir, graph = sys.argv[1:4]
    home = tempfile.mkdtemp(prefix="yelmora-completion-")
    failures = []
    try:
        shutil.copy(graph, os.path.join(home, "graph.txt"))
        shell = Shell(os.path.abspath(completion), os.path.abspath(bin_dir), home)
        tab = b"\t"
        cases = [
            # keys typed, the line readline should hold afterwards
            (b"yelmora r" + tab, "yelmora run "),
            (b"yelmora he" + tab, "yelmora help "),
            (b"yelmora help d" + tab, "yelmora help draw "),
            (b"yelmora run Conn" + tab, "yelmora run Connected\\ "),
            (b"yelmora run Conn" + tab + tab, "yelmora run Connected\\ "),
            (b"yelmora run Conn" + tab + b"T" + tab, "yelmora run Connected\\ Tree\\ Component "),
            (b"yelmora run Connected\\ C" + tab, "yelmora run Connected\\ Component "),
            (b'yelmora run "Connected T' + tab, 'yelmora run "Connected Tree Component" '),
            (b"yelmora run 'Connected C" + tab, "yelmora run 'Connected Component' "),
            (b"yelmora run --quiet Conn" + tab + b"T" + tab,
             "yelmora run --quiet Connected\\ Tree\\ Component "),
            (b"yelmora run ctc gra" + tab, "yelmora run ctc graph.txt "),
            (b"yelmora run ctc graph.txt --output-f" + tab, "yelmora run ctc graph.txt --output-format "),
            (b"yelmora run ctc graph.txt --output-format js" + tab,
             "yelmora run ctc graph.txt --output-format json "),
        ]
        for keys, expected in cases:
            got = shell.line_after(keys)
            if got != expected:
                failures.append("%r: the line is %r, expected %r" % (keys, got, expected))

        # What completion gives runs: the command sees the one measure name.
        want = subprocess.run([os.path.join(bin_dir, "yelmora"), "run",
                               "Connected Tree Component", os.path.join(home, "graph.txt")],
                              check=True, capture_output=True, text=True).stdout
        for keys in (b"yelmora run Conn" + tab + b"T" + tab + b"graph.txt",
                     b'yelmora run "Connected T' + tab + b"graph.txt"):
            out, status = shell.run(keys)
            out = out.replace("\r\n", "\n")
            if status != 0 or not out.endswith(want):
                failures.append("%r ran with status %d and printed %r, expected %r"
                                % (keys, status, out, want))
        shell.close()
    finally:
        shutil.rmtree(home, ignore_errors=True)
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        sys.exit(1)
    print("bash completion: all cases pass")


if __name__ == "__main__":
    main()
