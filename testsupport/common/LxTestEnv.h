#pragma once
#include <cstdlib>
#include <optional>
#include <string>

/// Sets an environment variable for the scope (unsets it for null), and
/// restores the former value, or its absence, afterwards.
class LxScopedEnv
{
public:
    LxScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~LxScopedEnv()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    LxScopedEnv(const LxScopedEnv&) = delete;
    LxScopedEnv& operator=(const LxScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};
