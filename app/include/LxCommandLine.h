#pragma once
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

/// What the command line asks the first document to open. Every argument is
/// a path, taken verbatim ("/x" and "-x" are paths too): when the first one
/// is a folder, that folder alone is opened; otherwise all are opened
/// together as files.
struct LxCommandLine
{
    enum Kind
    {
        OPEN_NOTHING,   ///< no argument
        OPEN_DIRECTORY, ///< paths holds the folder
        OPEN_FILES,     ///< paths holds every argument, in order
    };

    Kind kind = OPEN_NOTHING;
    std::vector<wxString> paths;

    bool operator==(const LxCommandLine&) const = default;

    /// Classifies the arguments; `isDirectory` tells whether a path names a
    /// folder. Pure.
    static LxCommandLine Classify(const std::vector<wxString>& arguments,
                                  const std::function<bool(const wxString&)>& isDirectory);

    /// The program's arguments (argv[1] on) as paths, taken as the system
    /// gives them: bytes that are not UTF-8 are kept as a folder's entries
    /// keep them (LxFileTools::FromFileSystem), so such a file opens too.
    static std::vector<wxString> FromBytes(int argc, const char* const* argv);
};
