// A python3 peer process for network tests: runs a script with arguments,
// reads its first line of standard output (a port, "ready", ...) and kills
// it at the end of the scope. The system interpreter is preferred: wrappers
// on PATH may lack the packages a peer imports.
#pragma once

#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

class PythonPeer {
public:
    PythonPeer(const char *script, std::vector<std::string> args) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::string code = script;
        char python[] = "python3", dashC[] = "-c";
        std::vector<char *> argv = {python, dashC, code.data()};
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, Interpreter(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // The whole line: closing the pipe early would end the peer.
        char c = 0;
        while (m_line.size() < 64 && read(fds[0], &c, 1) == 1 && c != '\n')
            m_line += c;
        close(fds[0]);
    }
    ~PythonPeer() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    PythonPeer(const PythonPeer &) = delete;
    PythonPeer &operator=(const PythonPeer &) = delete;

    const std::string &FirstLine() const { return m_line; }
    static const char *Interpreter() {
        return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    }

private:
    pid_t m_pid = 0;
    std::string m_line;
};
