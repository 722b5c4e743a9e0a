// The program started without any display: it says so and ends with 1
// instead of running its dialog unseen.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// A status of -1 stands for a failed pipe, a failed start or a child ended by a signal.
struct Outcome {
  int status = -1;
  std::string errors;
};

Outcome RunWithEnvironment(std::vector<std::string> environment) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's error output goes into the pipe; its copy of the read end is closed.
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::string program = TARVENKO_PROGRAM;
  char* argv[] = {program.data(), nullptr};
  std::vector<char*> envp;
  // The pointers refer to the strings in the parameter, which must stay unchanged until the child
  // is spawned.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  Outcome outcome;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before reading: read returns 0 only when no write end is
  // open, so the loop would otherwise never end.
  close(pipe_ends[1]);
  char buffer[512];
  ssize_t n;
  while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0) outcome.errors.append(buffer, static_cast<size_t>(n));
  close(pipe_ends[0]);
  if (spawned != 0) return outcome;
  int status = 0;
  // Waiting comes after the pipe is drained; a child blocked on a full pipe could not exit.
  waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(ProgramStart, WithoutADisplayItSaysHowToRunItAndEndsWithOne) {
  const std::string home = vorlan_test::MakeTempDir("start");
  std::vector<std::string> environment = {"HOME=" + home, "XDG_CONFIG_HOME=" + home,
                                          "TMPDIR=" + home, "LANG=de_DE.UTF-8"};
  // The first entry adds nothing, so both variables are missing; the others set one of them to an
  // empty value.
  for (const char* empty : {"", "DISPLAY=", "WAYLAND_DISPLAY="}) {
    std::vector<std::string> with = environment;
    if (*empty) with.push_back(empty);
    Outcome outcome = RunWithEnvironment(with);
    EXPECT_EQ(outcome.status, 1) << empty;
    EXPECT_NE(outcome.errors.find("DISPLAY"), std::string::npos) << outcome.errors;
    EXPECT_NE(outcome.errors.find("xvfb-run"), std::string::npos) << outcome.errors;
  }
}

}  // namespace
