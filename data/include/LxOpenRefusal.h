#pragma once
#include <vector>

#include <wx/string.h>

/// Why a path given to an open gave no image, as the reader found it: the
/// opening routine shows it unless the reader has shown it already.
struct LxOpenRefusal
{
    /// The path as it was given.
    wxString path;
    /// In the program's words: "no such file or folder", "permission denied",
    /// "not a regular file", "not a DICOM file", "no Rows or Columns", ...
    wxString reason;
    /// The reader has logged it as a warning, which the user has seen.
    bool logged = false;
};

/// The refusals of one open, in the order of the paths.
using LxOpenRefusals = std::vector<LxOpenRefusal>;
