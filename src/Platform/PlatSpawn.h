// Spawn attributes every child of the program starts with. The program
// ignores SIGPIPE once it shows windows (a write to a lost display must fail
// and reach the lost-display path, not end the process by a signal); a child
// (a browser, the mailer, the new program after an update) starts with the
// default action, as it expects.
#pragma once

#include <csignal>
#include <spawn.h>

class PlatSpawnAttr {
public:
    PlatSpawnAttr() {
        m_ok = posix_spawnattr_init(&m_attr) == 0;
        if (!m_ok)
            return;
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&m_attr, &defaults);
        posix_spawnattr_setflags(&m_attr, POSIX_SPAWN_SETSIGDEF);
    }
    ~PlatSpawnAttr() {
        if (m_ok)
            posix_spawnattr_destroy(&m_attr);
    }
    PlatSpawnAttr(const PlatSpawnAttr &) = delete;
    PlatSpawnAttr &operator=(const PlatSpawnAttr &) = delete;
    const posix_spawnattr_t *Get() const { return m_ok ? &m_attr : nullptr; }

private:
    posix_spawnattr_t m_attr;
    bool m_ok = false;
};
