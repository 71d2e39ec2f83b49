#pragma once
#include <cstdint>
#include <utility>

#include <wx/string.h>

/// A Windows-style status code: negative means failure.
using LxHRESULT = std::int32_t;

/// The code that carries an errno value, in the Windows shape for system errors (0x8007xxxx).
constexpr LxHRESULT LxHResultFromErrno(int error)
{
    return error <= 0 ? LxHRESULT(error) : LxHRESULT((std::uint32_t(error) & 0xFFFFu) | 0x80070000u);
}

/// The system's text for a code: the errno text for codes made by
/// LxHResultFromErrno, empty for every other code.
wxString LxHResultText(LxHRESULT code);

/// A failed call reported with a status code and an optional description;
/// thrown by value where the design throws a COM error.
class LxComError
{
public:
    explicit LxComError(LxHRESULT code, wxString description = wxString()) :
        m_code(code), m_description(std::move(description))
    {
    }

    LxHRESULT Error() const { return m_code; }
    /// Empty when the failing call gave no description.
    const wxString& Description() const { return m_description; }

private:
    LxHRESULT m_code;
    wxString m_description;
};
