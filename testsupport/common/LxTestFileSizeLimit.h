#pragma once
#include <csignal>

#include <sys/resource.h>

/// While it lives, this process writes no file beyond `bytes` (a full disk,
/// as a write sees it: it fails with EFBIG, and SIGXFSZ is ignored). Not for
/// tests whose other threads write files.
class LxTestFileSizeLimit
{
public:
    explicit LxTestFileSizeLimit(rlim_t bytes)
    {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        m_active = getrlimit(RLIMIT_FSIZE, &m_former) == 0;
        rlimit limited = m_former;
        limited.rlim_cur = bytes;
        m_active = m_active && setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~LxTestFileSizeLimit()
    {
        if (m_active)
            setrlimit(RLIMIT_FSIZE, &m_former);
        std::signal(SIGXFSZ, m_handler);
    }
    LxTestFileSizeLimit(const LxTestFileSizeLimit&) = delete;
    LxTestFileSizeLimit& operator=(const LxTestFileSizeLimit&) = delete;

    /// The limit is in force.
    bool Active() const { return m_active; }

private:
    rlimit m_former{};
    void (*m_handler)(int) = SIG_DFL;
    bool m_active = false;
};
