#pragma once
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>
#include <unistd.h>

/// The running test as "Suite.Name", safe as a file name.
inline std::string LxTestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

/// A fresh, empty scratch folder for one test, removed with the object:
/// <temp>/velmora-test-<process id>/<name>. Tests run as separate processes,
/// so folders of tests running at the same time never meet.
class LxTestFolder
{
public:
    /// Named after the running test.
    LxTestFolder() : LxTestFolder(LxTestName()) {}
    explicit LxTestFolder(const std::string& name) : m_path(PathFor(name))
    {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~LxTestFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
        // The process folder goes with its last test folder.
        std::filesystem::remove(m_path.parent_path(), error);
    }
    LxTestFolder(const LxTestFolder&) = delete;
    LxTestFolder& operator=(const LxTestFolder&) = delete;

    /// Where the folder of that name lies (whether or not it exists).
    static std::filesystem::path PathFor(const std::string& name)
    {
        return std::filesystem::temp_directory_path() / ("velmora-test-" + std::to_string(::getpid())) / name;
    }

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};
