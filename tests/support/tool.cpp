/*
 * Starts an executable as a child process with its standard streams on files or on a
 * pseudo-terminal, and gathers what it wrote and how it ended. The argument and environment arrays
 * are complete before the fork, so the child only opens, redirects and executes. The parent then
 * holds the terminal conversation, waits for the child, and reads the output files after that,
 * when they are final. The shorter runTool fills in a ToolRun and takes the same path.
 */
#include "support/tool.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "support/ledger_fixture.h"

extern char** environ;

namespace fluxora::testing {

namespace {

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The test's environment with `changes` applied in turn: "NAME=value" sets, "NAME" removes.
std::vector<std::string> environment(const std::vector<std::string>& changes) {
  // Keyed by name, so a name appears once in the result and the last change to it wins: "A=1"
  // followed by "A" leaves no A.
  std::map<std::string, std::string> vars;
  // Cuts at the first '=', so a value may itself contain one.
  auto nameOf = [](const std::string& e) { return e.substr(0, e.find('=')); };
  for (char** e = environ; *e; ++e) vars[nameOf(*e)] = *e;
  for (const auto& c : changes) {
    if (c.find('=') == std::string::npos)
      vars.erase(c);
    else
      vars[nameOf(c)] = c;
  }
  std::vector<std::string> out;
  for (const auto& [name, entry] : vars) out.push_back(entry);
  return out;
}

// Answers the tool's prompts on the terminal's master side until the tool closes it: each typed
// line goes once the output so far ends in a prompt.
std::string converse(int master, const std::vector<std::string>& typed) {
  std::string transcript;
  // `answeredAt` is the transcript's length at the last answer. Until more output arrives, the
  // prompt still at its end is not answered a second time.
  size_t next = 0, answeredAt = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    pollfd p{master, POLLIN, 0};
    // Wakes every 100 ms at the latest, so the deadline below is checked even when the tool is
    // silent.
    const int ready = ::poll(&p, 1, 100);
    if (ready > 0) {
      char buf[4096];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;  // EIO: every copy of the terminal's slave side was closed
      transcript.append(buf, static_cast<size_t>(n));
    } else if (ready < 0 && errno != EINTR) {
      break;
    }
    if (next < typed.size() && transcript.size() > answeredAt && transcript.size() >= 2 &&
        transcript.compare(transcript.size() - 2, 2, ": ") == 0) {
      const std::string line = typed[next++] + "\n";
      if (::write(master, line.data(), line.size()) < 0) break;
      answeredAt = transcript.size();
    }
    if (std::chrono::steady_clock::now() > deadline) break;
  }
  return transcript;
}

}  // namespace

std::vector<std::string> ToolResult::lines() const {
  // A final line feed adds no empty line: "a\n\nb\n" gives "a", "" and "b".
  std::vector<std::string> v;
  std::stringstream ss(out);
  for (std::string l; std::getline(ss, l);) v.push_back(l);
  return v;
}

ToolResult runTool(const ToolRun& run) {
  TempDir io;
  {
    // The inner block closes the stream, which flushes the input before the child opens the file.
    std::ofstream in(io.file("in"), std::ios::binary);
    in << run.input;
  }
  std::vector<std::string> argvText = {run.program};
  argvText.insert(argvText.end(), run.args.begin(), run.args.end());
  // These pointers refer into `argvText`, which must not change from here until the exec.
  std::vector<char*> argv;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText = environment(run.env);
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  const bool atTerminal = !run.typed.empty() || run.inputAtTerminal || run.outputAtTerminal;
  int master = -1, slave = -1;
  if (atTerminal && ::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty falhou");
  const std::string in = io.file("in"), out = io.file("out"), err = io.file("err");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork falhou");
  if (pid == 0) {
    ::setsid();
    if (atTerminal) {
      // The slave side stays open in the tool: while the tool runs, the master never reads
      // as closed, also between this and the tool's own opening of /dev/tty.
      ::close(master);
      ::ioctl(slave, TIOCSCTTY, 0);
    }
    const int fin = ::open(in.c_str(), O_RDONLY);
    const int fout = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int ferr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // 126 marks a failed setup and 127 a failed exec.
    if (fin < 0 || fout < 0 || ferr < 0) ::_exit(126);
    ::dup2(run.inputAtTerminal ? slave : fin, 0);
    ::dup2(run.outputAtTerminal ? slave : fout, 1);
    ::dup2(ferr, 2);
    if (!run.cwd.empty() && ::chdir(run.cwd.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ToolResult r;
  if (atTerminal) {
    ::close(slave);
    // The parent's slave copy is closed first; otherwise the master would not report the end when
    // the tool exits.
    r.terminal = converse(master, run.typed);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (atTerminal) {
    termios t{};
    r.terminalEcho = ::tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO);
    ::close(master);
  }
  // A child ended by a signal has no exit code and is reported as -1.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

ToolResult runTool(const std::vector<std::string>& args, const std::string& input,
                   const std::vector<std::string>& env) {
  ToolRun run;
  run.args = args;
  run.input = input;
  run.env = env;
  return runTool(run);
}

}  // namespace fluxora::testing
