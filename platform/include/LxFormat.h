#pragma once
#include <cstdarg>
#include <type_traits>

#include <wx/string.h>

/// Refuses, at compile time, an argument that cannot travel through C
/// varargs to the formatter: only plain values (numbers, characters,
/// pointers, enumerations) may. Every printf-style front end calls it.
template <class... Args>
constexpr void LxCheckFormatArgs()
{
    static_assert((std::is_scalar_v<Args> && ...),
                  "format arguments are plain values (numbers, pointers); pass wxString as .wc_str()");
}

/// The C-varargs formatter behind LxFormat; call LxFormat instead.
wxString LxFormatArgs(const wchar_t* format, ...);

/// printf-style formatting with the wide conventions of the Windows design:
/// %s and %c take wide text (wchar_t*, wchar_t), %S, %hs and %hc narrow text;
/// %I64d and %I64u are 64-bit. Numbers take the "C" form whatever the
/// process locale ("1.5", never "1,5"). Narrow text is decoded in the
/// calling thread's locale; a byte it cannot decode stands for itself
/// (Latin-1). Texts of any length fit.
/// Pass wxString arguments as .wc_str() (anything else does not compile);
/// outside text (paths, DICOM values) always goes in as an argument, never
/// as the format.
template <class... Args>
wxString LxFormat(const wchar_t* format, Args... args)
{
    LxCheckFormatArgs<Args...>();
    return LxFormatArgs(format, args...);
}

/// The va_list form of LxFormat; `args` is left untouched (copied internally).
wxString LxFormatV(const wchar_t* format, va_list args);
