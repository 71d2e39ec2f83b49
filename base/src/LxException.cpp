/*
 * Builds, formats, reports and throws LxException. Each RaiseError overload turns its source
 * (another LxException, a COM-style error, a standard exception or a result code) into description
 * and details text. Each then ends in the wide-text form, which throws an LXEX_ERROR. GetMessageW
 * joins those parts back into one message for reporting.
 */
#include "LxException.h"

#include <cstdarg>

#include "LxFaultSignals.h"
#include "LxFormat.h"
#include "LxReporter.h"

namespace
{
/// Narrow text from source names and the C++ library: UTF-8, else Latin-1.
wxString FromNarrow(const char* text)
{
    // Null and empty give an empty string. Text that is not valid UTF-8 converts to empty and is
    // read as Latin-1 instead, where every byte maps to a character.
    if (text == nullptr || *text == 0)
        return wxString();
    const wxString utf8 = wxString::FromUTF8(text);
    return utf8.empty() ? wxString(text, wxConvISO8859_1) : utf8;
}

const wchar_t* OrEmpty(const wchar_t* text)
{
    return text != nullptr ? text : L"";
}
} // namespace

void LxException::GetMessageW(wxString& out) const
{
    // For example, the description "Load failed" with the details "no disk" gives "Load
    // failed\nDetails:\nno disk". Details alone appear without the heading, and neither gives the
    // fixed fallback text. A line of -1 leaves the number out of the source suffix.
    out = m_description;
    if (!out.empty() && !m_details.empty())
        out += L"\nDetails:\n";
    out += m_details;
    if (out.empty())
        out = L"Error occured";
    if (!m_sourceFile.empty())
    {
        if (m_line < 0)
            out += LxFormat(L"\nSource:%s.", m_sourceFile.wc_str());
        else
            out += LxFormat(L"\nSource:%s(%d).", m_sourceFile.wc_str(), m_line);
    }
}

void LxException::ReportError() const
{
    wxString text;
    GetMessageW(text);
    if (!text.empty())
        LxReporter::Instance()->ReportError(text.wc_str());
}

void LxException::PrependDescription(const wchar_t* text)
{
    if (text == nullptr)
        return;
    if (m_description.empty())
        m_description = text;
    else
        m_description = wxString(text) + L"\n\n" + m_description;
}

void LxException::RaiseException(LXEX_TYPE type)
{
    throw LxException(type);
}

void LxException::RaiseError(const wchar_t* description, const wchar_t* details, const char* sourceFile, int line)
{
    LxException error(LXEX_ERROR);
    error.m_description = OrEmpty(description);
    error.m_details = OrEmpty(details);
    error.m_sourceFile = FromNarrow(sourceFile);
    // Any negative line is stored as -1, which GetMessageW reads as having no line.
    error.m_line = line < 0 ? -1 : line;
    throw error;
}

void LxException::_RaiseFormatted(const char* sourceFile, int line, const wchar_t* format, ...)
{
    wxString text;
    if (format != nullptr)
    {
        va_list args;
        va_start(args, format);
        text = LxFormatV(format, args);
        va_end(args);
    }
    RaiseError(text.wc_str(), nullptr, sourceFile, line);
}

void LxException::RaiseError(const LxException& inner, const wchar_t* text, const char* sourceFile, int line)
{
    wxString details;
    inner.GetMessageW(details);
    RaiseError(text, details.wc_str(), sourceFile, line);
}

void LxException::RaiseError(const LxComError& error, const wchar_t* text, const char* sourceFile, int line)
{
    // Without a description, the error is raised from its code instead. That call throws, so the
    // lines below run only when a description exists.
    if (error.Description().empty())
        RaiseError(error.Error(), text, sourceFile, line);
    const wxString description = wxString(OrEmpty(text)) + L"\n" + error.Description();
    RaiseError(description.wc_str(), nullptr, sourceFile, line);
}

void LxException::RaiseError(const std::exception& error, const wchar_t* text, const char* sourceFile, int line)
{
    wxString description = OrEmpty(text);
    const char* what = error.what();
    if (what != nullptr && *what != 0)
        description += L"\n" + FromNarrow(what);
    RaiseError(description.wc_str(), nullptr, sourceFile, line);
}

void LxException::RaiseError(LxHRESULT code, const wchar_t* text, const char* sourceFile, int line)
{
    // No thread-held error object exists here: the details are the system's text for the code.
    const wxString details = LxHResultText(code);
    RaiseError(text, details.wc_str(), sourceFile, line);
}

// A fault code becomes a thrown LxException, with the system's text for the code as its details
// and no source.
void StructuredExceptionsTranslator(unsigned code, void*)
{
    char text[160];
    LxFaultCodeText(code, text, sizeof(text));
    LxException::RaiseError(L"Structured exception", wxString::FromUTF8(text).wc_str(), nullptr, -1);
}
