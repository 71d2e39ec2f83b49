#pragma once
#include <exception>

#include <wx/string.h>

#include "LxComError.h"
#include "LxFormat.h"

enum LXEX_TYPE
{
    LXEX_ERROR = 1,   ///< an error to report
    LXEX_CANCELED = 2 ///< an operation cancelled by the user; handlers do not report it
};

/// The one exception type of the system, thrown and caught by value. Source
/// file texts are narrow (__FILE__), every other text is wide; texts that
/// come from outside are never used as formats.
class LxException
{
public:
    explicit LxException(LXEX_TYPE type = LXEX_ERROR) : m_type(type) {}
    virtual ~LxException() = default;
    LxException(const LxException&) = default;
    LxException& operator=(const LxException&) = default;

    LXEX_TYPE GetType() const { return m_type; }
    const wxString& GetSourceFile() const { return m_sourceFile; }
    /// −1 when none was given.
    int GetLine() const { return m_line; }
    const wxString& GetDescription() const { return m_description; }
    const wxString& GetDetails() const { return m_details; }

    /// The text shown to the user: description, "\nDetails:\n" and details,
    /// "\nSource:file(line)."; never empty ("Error occured" stands in).
    void GetMessageW(wxString& out) const;
    /// Shows GetMessageW through LxReporter.
    void ReportError() const;
    /// Puts the text and an empty line before the description (null: nothing).
    void PrependDescription(const wchar_t* text);

    [[noreturn]] static void RaiseException(LXEX_TYPE type);
    /// Null texts and a null source file count as empty; a negative line as −1.
    [[noreturn]] static void RaiseError(const wchar_t* description, const wchar_t* details, const char* sourceFile,
                                        int line);
    /// The description is the formatted text (LxFormat conventions; pass
    /// wxString arguments as .wc_str()).
    template <class... Args>
    [[noreturn]] static void RaiseError(const char* sourceFile, int line, const wchar_t* format, Args... args)
    {
        LxCheckFormatArgs<Args...>();
        _RaiseFormatted(sourceFile, line, format, args...);
    }
    /// Description `text`, details the inner exception's message.
    [[noreturn]] static void RaiseError(const LxException& inner, const wchar_t* text, const char* sourceFile,
                                        int line);
    /// Description `text`, "\n" and the error's description; without one,
    /// as the code overload.
    [[noreturn]] static void RaiseError(const LxComError& error, const wchar_t* text, const char* sourceFile,
                                        int line);
    /// Description `text`, then "\n" and what() when it is not empty.
    [[noreturn]] static void RaiseError(const std::exception& error, const wchar_t* text, const char* sourceFile,
                                        int line);
    /// Description `text`, details the system's text for the code (may be empty).
    [[noreturn]] static void RaiseError(LxHRESULT code, const wchar_t* text, const char* sourceFile, int line);

private:
    [[noreturn]] static void _RaiseFormatted(const char* sourceFile, int line, const wchar_t* format, ...);

    wxString m_sourceFile;
    int m_line = -1;
    wxString m_description;
    wxString m_details;
    LXEX_TYPE m_type;
};

/// Raises the LxException of a hardware-exception code: description
/// "Structured exception", details the code's text, no source, line −1.
/// Faults themselves cannot become exceptions on this platform; the fault
/// signal handlers (LxFaultSignals.h) log the same text and end the process.
[[noreturn]] void StructuredExceptionsTranslator(unsigned code, void* exceptionPointers);
