/*
 * Gives each test a fresh, empty folder inside a per-process folder, named by process ID, under
 * the system temp folder; the destructor deletes it, and the process folder too once it is empty.
 */
#include "LxTestFolder.h"

#include <system_error>

#include <unistd.h>

LxTestFolder::LxTestFolder(const std::string& name)
    : m_path(std::filesystem::temp_directory_path() / ("velmora-test-" + std::to_string(::getpid())) / name)
{
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

LxTestFolder::~LxTestFolder()
{
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
    // The process folder goes with its last test folder.
    std::filesystem::remove(m_path.parent_path(), error);
}
