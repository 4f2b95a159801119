// Runs the built program as a user or a scheduler does: a copy of it in a program folder
// (its settings and log files live beside it), its standard output and error captured, the
// console front-end, a clean environment, and a time limit after which it is killed by its
// id.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace tw::test {

struct ProgramResult {
    int status = -1;  // the exit status; -1 when it did not end by itself
    std::string out, err;
};

// Copies the program built with these tests into `folder` (once).
inline std::filesystem::path InstallProgram(const std::filesystem::path& folder) {
    std::filesystem::path program = folder / "tarveloweb";
    if (!std::filesystem::exists(program))
        std::filesystem::copy_file(TW_PROGRAM_FILE, program, std::filesystem::copy_options::overwrite_existing);
    return program;
}

// Runs the program of `folder` with `args`; `environment` is added to a clean one (PATH,
// LANG, HOME and XDG_CONFIG_HOME in the folder, the console front-end).
inline ProgramResult RunProgram(const std::filesystem::path& folder, const std::vector<std::string>& args,
                                const std::vector<std::string>& environment = {},
                                std::chrono::seconds limit = std::chrono::seconds(120)) {
    std::filesystem::path program = InstallProgram(folder);
    TempDir capture;  // outside the program folder: the tests look at every file in there
    std::string outFile = (capture / "stdout").string(), errFile = (capture / "stderr").string();

    std::vector<std::string> argText{program.string()};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<std::string> envText{"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "HOME=" + folder.string(),
                                     "XDG_CONFIG_HOME=" + folder.string(), "TARVELOWEB_UI=console"};
    envText.insert(envText.end(), environment.begin(), environment.end());
    auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> p;
        for (auto& t : texts) p.push_back(t.data());
        p.push_back(nullptr);
        return p;
    };
    std::vector<char*> argv = pointers(argText), envp = pointers(envText);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program.string());

    ProgramResult result;
    auto deadline = std::chrono::steady_clock::now() + limit;
    int wstatus = 0;
    while (waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            result.err = "(killed after " + std::to_string(limit.count()) + " s)";
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    result.out = ReadFile(outFile);
    result.err = ReadFile(errFile);
    return result;
}

}  // namespace tw::test
