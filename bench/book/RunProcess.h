#pragma once
// Runs a program of the build tree (the runner, valgrind) from a measuring
// program and waits for it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace benchbook {

// Runs args (args[0] looked up on the PATH) with its output and errors going
// to the files `out` and `err` (one file when both name it); `setup` runs in
// the child first (its environment). The exit code, -1 when it did not exit.
inline int runProcess(const std::vector<std::string>& args, const std::string& out, const std::string& err,
                      void (*setup)()) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (FILE* f = std::fopen(out.c_str(), "w")) {
      dup2(fileno(f), 1);
      if (err == out) dup2(fileno(f), 2);
    }
    if (err != out)
      if (FILE* f = std::fopen(err.c_str(), "w")) dup2(fileno(f), 2);
    if (setup) setup();
    execvp(argv[0], argv.data());
    std::perror(argv[0]);
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace benchbook
