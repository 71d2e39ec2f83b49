#pragma once
#include <utility>

#include <wx/string.h>

/// An exception of the class library the design builds on (memory, file,
/// resource failures): a code and a message. Thrown by value; top-level
/// handlers catch it beside LxComError and std::exception.
class LxPlatformException
{
public:
    LxPlatformException(int code, wxString message) : m_code(code), m_message(std::move(message)) {}

    int GetCode() const { return m_code; }
    const wxString& GetErrorMessage() const { return m_message; }

private:
    int m_code;
    wxString m_message;
};
