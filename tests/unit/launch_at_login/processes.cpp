/*
 * Forks a child, either to exec a program with its output captured through a pipe or to call a
 * function, and turns the wait status into an exit code.
 */
#include "processes.hpp"

#include <array>
#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace login_item_test {
namespace {

int exit_code_of(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    // A signal can interrupt the wait, which is then retried; other errors give -1.
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProgramRun run_program(const std::vector<std::string>& argv) {
  std::array<int, 2> pipe_ends{};
  if (pipe(pipe_ends.data()) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    dup2(pipe_ends[1], STDERR_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    std::vector<char*> arguments;
    arguments.reserve(argv.size() + 1);
    for (const std::string& argument : argv)
      arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    execvp(arguments[0], arguments.data());
    // Reached only when exec fails; 127 is also the shell's code for a command not found.
    _exit(127);
  }
  // While the parent holds a write end, the read loop would never see end of file.
  close(pipe_ends[1]);
  ProgramRun run;
  std::array<char, 4096> chunk{};
  for (;;) {
    const ssize_t got = read(pipe_ends[0], chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    run.output.append(chunk.data(), static_cast<std::size_t>(got));
  }
  close(pipe_ends[0]);
  if (child < 0) return {};
  // Waiting comes after draining the pipe, because a child blocked on a full pipe would never
  // exit.
  run.exit_code = exit_code_of(child);
  return run;
}

int run_in_child(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) _exit(body());
  return exit_code_of(child);
}

}  // namespace login_item_test
