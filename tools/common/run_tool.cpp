/*
 * Starts a program with its input and outputs tied to files, waits for it and returns what it
 * wrote. tool_output builds on run_tool and turns a non-zero exit status into an exception.
 */
#include "run_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "files.h"

namespace {

pid_t spawn(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
            const std::string& err)
{
    std::vector<char*> args;
    // The pointers borrow from argv, which outlives the call; the cast is there only because
    // posix_spawnp takes char* entries.
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT,
                                     0600);
    pid_t pid = 0;
    // posix_spawnp returns the error number instead of setting errno.
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "cannot run " + argv[0]);
    return pid;
}

std::string in_one_line(std::string text)
{
    // For text of newlines only, or none, find_last_not_of yields npos; npos + 1 wraps to 0 and
    // everything is erased.
    text.erase(text.find_last_not_of('\n') + 1);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

} // namespace

tool_run run_tool(const std::vector<std::string>& argv, const std::string& stdin_path)
{
    // Files rather than pipes take the output, so the child cannot block on a full pipe while
    // waitpid waits. The folder lives until both files are read.
    const scratch_dir work;
    const pid_t pid = spawn(argv, stdin_path, work.path("out"), work.path("err"));
    int status = 0;
    // A signal handled here can interrupt the wait; EINTR just means waiting again.
    while (waitpid(pid, &status, 0) < 0) {
        if (const int error = errno; error != EINTR)
            throw std::system_error(error, std::generic_category(), "cannot wait for " + argv[0]);
    }
    // WEXITSTATUS has a meaning only after a normal exit, so a death by signal has to leave before
    // it.
    if (!WIFEXITED(status)) {
        throw std::runtime_error(argv[0] + " was stopped by signal " +
                                 std::to_string(WTERMSIG(status)));
    }
    return {WEXITSTATUS(status), read_text(work.path("out")), read_text(work.path("err"))};
}

std::string tool_output(const std::vector<std::string>& argv, const std::string& stdin_path)
{
    const tool_run run = run_tool(argv, stdin_path);
    if (run.status != 0) {
        throw std::runtime_error(argv[0] + " failed with exit status " +
                                 std::to_string(run.status) + ": " + in_one_line(run.err));
    }
    return run.out;
}
