#pragma once
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/string.h>

#include "LxFormat.h"
#include "LxLog.h"
#include "LxLogger.h"
#include "LxTestFolder.h"

/// A scratch folder named after the running test.
inline std::string CurrentTestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

/// The path as the wide text that Velmora passes around (UTF-8 on disk).
inline wxString PathText(const std::filesystem::path& path)
{
    return wxString::FromUTF8(path.string());
}

/// Collects what reaches the log while it exists.
class CapturedLog : public LxLogger
{
public:
    struct Line
    {
        Type type;
        wxString text;
    };

    CapturedLog() { LxLog::Instance()->AddLogger(this); }
    ~CapturedLog() override { LxLog::Instance()->RemoveLogger(this); }

    void LogMessage(Type type, int, int, const wchar_t* format, va_list args) override
    {
        lines.push_back({type, LxFormatV(format, args)});
    }
    bool IsAutoDelete() const override { return false; }

    std::vector<Line> lines;
};

/// Switches the process to a comma-decimal locale for the scope.
class CommaLocale
{
public:
    CommaLocale() : m_old(std::setlocale(LC_ALL, nullptr)) { m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr; }
    ~CommaLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    bool Active() const { return m_active; }

private:
    std::string m_old;
    bool m_active = false;
};

/// The folder of the real third-party test files (scripts/fetch-test-data.sh); empty when unset.
inline std::filesystem::path LxTestCorpus()
{
    const char* folder = std::getenv("VELMORA_TESTDATA");
    return folder != nullptr ? std::filesystem::path(folder) : std::filesystem::path();
}

#define LX_REQUIRE_CORPUS()                                                                                            \
    if (LxTestCorpus().empty() || !std::filesystem::is_directory(LxTestCorpus() / "pydicom"))                         \
    GTEST_SKIP() << "no test corpus: run scripts/fetch-test-data.sh and set VELMORA_TESTDATA"
