#pragma once
#include <filesystem>
#include <string>

/// A fresh, empty scratch folder for one test, removed with the object:
/// <temp>/velmora-test-<process id>/<name>. Tests run as separate processes,
/// so folders of tests running at the same time never meet.
class LxTestFolder
{
public:
    explicit LxTestFolder(const std::string& name);
    ~LxTestFolder();
    LxTestFolder(const LxTestFolder&) = delete;
    LxTestFolder& operator=(const LxTestFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};
