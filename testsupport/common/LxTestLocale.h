#pragma once
#include <clocale>
#include <string>

#include <gtest/gtest.h>

/// Switches the process to a locale for the scope, and back.
class LxLocaleScope
{
public:
    explicit LxLocaleScope(const char* name) : m_old(std::setlocale(LC_ALL, nullptr))
    {
        m_active = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LxLocaleScope() { std::setlocale(LC_ALL, m_old.c_str()); }
    LxLocaleScope(const LxLocaleScope&) = delete;
    LxLocaleScope& operator=(const LxLocaleScope&) = delete;
    bool Active() const { return m_active; }

private:
    std::string m_old;
    bool m_active = false;
};

/// The comma-decimal locale of the locale tests.
class LxCommaLocale : public LxLocaleScope
{
public:
    LxCommaLocale() : LxLocaleScope("de_DE.UTF-8") {}
};

/// Enters the comma-decimal locale for the rest of the scope. scripts/install-deps.sh
/// generates it, so a missing locale fails the test instead of passing it unchecked.
#define LX_ENTER_COMMA_LOCALE()                                                                                        \
    const LxCommaLocale lxCommaLocale;                                                                                 \
    ASSERT_TRUE(lxCommaLocale.Active()) << "de_DE.UTF-8 is missing: run scripts/install-deps.sh"
