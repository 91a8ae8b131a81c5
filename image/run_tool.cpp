/*
 * Starts a program with posix_spawnp, optionally redirecting its standard streams to files, and
 * blocks until it ends. The redirections are queued as file actions that take effect in the child,
 * so the caller's own descriptors stay as they are. A failed start, a failed wait and an
 * unsuccessful end each leave their own message in error, which success does not touch.
 */
#include "run_tool.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

bool run_tool(const std::vector<std::string>& argv, const tool_redirect& redirect,
              std::string& error)
{
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        // The spawn call wants char* without const. The pointers borrow argv's strings, which
        // outlive the call.
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!redirect.stdin_path.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, redirect.stdin_path.c_str(),
                                         O_RDONLY, 0);
    }
    if (!redirect.stdout_path.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                         redirect.stdout_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (!redirect.stderr_path.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO,
                                         redirect.stderr_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }

    pid_t pid = 0;
    // A failure comes back as the result, not through errno.
    int spawn_error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawn_error != 0) {
        error = "cannot run " + argv[0] + ": " + std::strerror(spawn_error);
        return false;
    }
    int status = 0;
    // A signal handled in this process can interrupt the wait while the child still runs, so EINTR
    // means wait again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = "cannot wait for " + argv[0] + ": " + std::strerror(errno);
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return true;
    }
    if (WIFEXITED(status)) {
        error = argv[0] + " failed with exit status " + std::to_string(WEXITSTATUS(status));
    } else {
        error = argv[0] + " was stopped by signal " + std::to_string(WTERMSIG(status));
    }
    return false;
}
