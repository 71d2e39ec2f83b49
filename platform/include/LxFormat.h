#pragma once
#include <cstdarg>

#include <wx/string.h>

/// printf-style formatting with the wide conventions of the Windows design:
/// %s and %c take wide text (wchar_t*, wchar_t), %S, %hs and %hc narrow text;
/// %I64d and %I64u are 64-bit. The buffer grows until the text fits.
/// Pass wxString arguments as .wc_str(); outside text (paths, DICOM values)
/// always goes in as an argument, never as the format.
wxString LxFormat(const wchar_t* format, ...);

/// The va_list form of LxFormat; `args` is left untouched (copied internally).
wxString LxFormatV(const wchar_t* format, va_list args);

/// Rewrites a Windows wide format into the glibc wide format (exposed for tests).
std::wstring LxTranslateFormat(const wchar_t* format);
