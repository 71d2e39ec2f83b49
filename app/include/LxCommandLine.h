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

    /// The program's arguments (argv[1] on) as paths: file names are UTF-8, so
    /// an argument that is not is left out and goes, shown as Latin-1, into
    /// `notUtf8` for the log.
    static std::vector<wxString> FromBytes(int argc, const char* const* argv, std::vector<wxString>& notUtf8);
};
