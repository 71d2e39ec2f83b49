#pragma once
#include <cstdarg>

#include <wx/string.h>

/// printf-style formatting with the wide conventions of the Windows design:
/// %s and %c take wide text (wchar_t*, wchar_t), %S, %hs and %hc narrow text;
/// %I64d and %I64u are 64-bit. Numbers take the "C" form whatever the
/// process locale ("1.5", never "1,5"). Narrow text is decoded in the calling
/// thread's locale; a byte it cannot decode stands for itself (Latin-1).
/// Texts of any length fit.
/// Pass wxString arguments as .wc_str(); outside text (paths, DICOM values)
/// always goes in as an argument, never as the format.
wxString LxFormat(const wchar_t* format, ...);

/// The va_list form of LxFormat; `args` is left untouched (copied internally).
wxString LxFormatV(const wchar_t* format, va_list args);
