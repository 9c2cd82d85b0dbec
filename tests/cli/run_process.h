// A `fluxora run` process driven through its standard input and output, the way a host drives
// the automation interface: one request line in, one response line out.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace fluxora::testing {

class RunProcess {
 public:
  // Starts `binary run db`. `env` entries ("NAME=value") are added to the environment, replacing
  // a variable of the same name ("NAME" alone removes it); standard error goes to `stderrPath`
  // (appended).
  RunProcess(const std::string& binary, const std::string& db,
             const std::vector<std::string>& env = {},
             const std::string& stderrPath = "/dev/null") {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe2: " + std::string(std::strerror(errno)));
    std::vector<std::string> envText = mergedEnvironment(env);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string bin = binary, cmd = "run", path = db;
    char* argv[] = {bin.data(), cmd.data(), path.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    const int rc = posix_spawn(&pid_, bin.c_str(), &actions, &attr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    if (rc != 0) {
      closeFds();
      throw std::runtime_error("posix_spawn: " + std::string(std::strerror(rc)));
    }
    // A write to a process that died must fail with EPIPE, not end the driving process.
    signal(SIGPIPE, SIG_IGN);
  }

  ~RunProcess() { finish(); }
  RunProcess(const RunProcess&) = delete;
  RunProcess& operator=(const RunProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Writes one request line; false when the process no longer reads.
  bool send(const std::string& line) { return write(line + "\n"); }

  // Writes bytes as they are (part of a line, or several).
  bool write(const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::write(toChild_, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // The next response line, or nullopt when none arrived within `timeoutMs` or the process
  // closed its output.
  std::optional<std::string> receive(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left < 0 || fromChild_ < 0) return std::nullopt;
      pollfd p{fromChild_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return std::nullopt;
      char chunk[65536];
      const ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  std::optional<std::string> request(const std::string& line, int timeoutMs = 120000) {
    if (!send(line)) return std::nullopt;
    return receive(timeoutMs);
  }

  // Ends the process at once, as a crash or a power cut of the workstation would.
  void kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    finish();
  }

  // Closes the input (end of requests) and waits for the process; returns its exit status, or
  // -1 when it did not exit normally.
  int finish() {
    if (toChild_ >= 0) {
      ::close(toChild_);
      toChild_ = -1;
    }
    int status = 0;
    if (pid_ > 0) {
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    closeFds();
    return exitStatus_;
  }

 private:
  static std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> out;
    auto nameOf = [](const std::string& e) { return e.substr(0, e.find('=')); };
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      bool replaced = false;
      for (const auto& x : extra) replaced |= nameOf(x) == nameOf(entry);
      if (!replaced) out.push_back(entry);
    }
    for (const auto& x : extra)
      if (x.find('=') != std::string::npos) out.push_back(x);
    return out;
  }

  void closeFds() {
    if (toChild_ >= 0) ::close(toChild_);
    if (fromChild_ >= 0) ::close(fromChild_);
    toChild_ = fromChild_ = -1;
  }

  pid_t pid_ = -1;
  int toChild_ = -1, fromChild_ = -1;
  int exitStatus_ = -1;
  std::string buffer_;
};

}  // namespace fluxora::testing
