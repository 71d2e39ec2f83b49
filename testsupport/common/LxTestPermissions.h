#pragma once
#include <cstdint>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

/// While it exists, the file permissions hold for the calling thread also
/// when it runs as root: its effective CAP_DAC_OVERRIDE and
/// CAP_DAC_READ_SEARCH are dropped, and given back at the end (they stay
/// permitted). Capabilities belong to a thread: only the creating thread is
/// held to the permissions. Nothing changes for a thread without them.
class LxFilePermissionsHold
{
public:
    LxFilePermissionsHold()
    {
        m_valid = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        if (!m_valid)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((std::uint32_t(1) << CAP_DAC_OVERRIDE) | (std::uint32_t(1) << CAP_DAC_READ_SEARCH));
        m_header.pid = 0;
        ::syscall(SYS_capset, &m_header, reduced);
    }
    ~LxFilePermissionsHold()
    {
        if (!m_valid)
            return;
        m_header.pid = 0;
        ::syscall(SYS_capset, &m_header, m_saved);
    }
    LxFilePermissionsHold(const LxFilePermissionsHold&) = delete;
    LxFilePermissionsHold& operator=(const LxFilePermissionsHold&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_valid = false;
};
