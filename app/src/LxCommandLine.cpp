/*
 * Turns the process's raw arguments into wide strings, skipping argv[0], and sorts them into a
 * directory to open, files to open, or nothing to do.
 */
#include "LxCommandLine.h"

#include "LxFileTools.h"

LxCommandLine LxCommandLine::Classify(const std::vector<wxString>& arguments,
                                      const std::function<bool(const wxString&)>& isDirectory)
{
    if (arguments.empty())
        return {};
    // Only the first argument is tested: when it is a directory, every later argument is dropped.
    if (isDirectory(arguments.front()))
        return {OPEN_DIRECTORY, {arguments.front()}};
    return {OPEN_FILES, arguments};
}

std::vector<wxString> LxCommandLine::FromBytes(int argc, const char* const* argv)
{
    std::vector<wxString> arguments;
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
        arguments.push_back(LxFileTools::FromFileSystem(argv[i]));
    return arguments;
}
