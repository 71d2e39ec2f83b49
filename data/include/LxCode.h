#pragma once
#include <cwchar>

#include <boost/shared_array.hpp>
#include <wx/string.h>

#include "LxFormat.h"

/// A result: a severity code (0 success, 1 success with a warning worth
/// showing, 2 failure; callers test code > 1 for failure) and an optional
/// message. Copies share the message text; changing the message of one value
/// never changes the text another value sees. Value type: one thread at a time.
class LxCode
{
public:
    LxCode() = default;
    LxCode(const LxCode&) = default;
    LxCode& operator=(const LxCode&) = default;

    /// Sets the code; a non-null `format` also replaces the message with the
    /// formatted text (LxFormat conventions: wxString goes in as .wc_str()).
    /// A null `format` keeps the message.
    template <class... Args>
    void Set(int code, const wchar_t* format, Args... args)
    {
        LxCheckFormatArgs<Args...>();
        m_code = code;
        if (format == nullptr)
            return;
        SetMessage(LxFormat(format, args...).wc_str());
    }

    /// Replaces the message with a copy of `text`; null or empty leaves none.
    void SetMessage(const wchar_t* text)
    {
        m_message.reset();
        if (text != nullptr && *text != L'\0')
            m_message = Copy(text, nullptr);
    }

    /// Adds the formatted text as a new line of the message (or as the message
    /// when there is none). An empty text changes nothing.
    template <class... Args>
    void AppendMessage(const wchar_t* format, Args... args)
    {
        LxCheckFormatArgs<Args...>();
        if (format == nullptr)
            return;
        AppendText(LxFormat(format, args...).wc_str());
    }

    /// Folds `other` in: the more severe code wins with its message; equal
    /// codes join the messages line by line.
    void Merge(const LxCode& other)
    {
        if (m_code < other.m_code)
        {
            m_code = other.m_code;
            m_message = other.m_message;
        }
        else if (m_code == other.m_code && other.m_message)
        {
            AppendText(other.m_message.get());
        }
    }

    int GetCode() const { return m_code; }
    /// The message; null when there is none.
    const wchar_t* GetMessageText() const { return m_message.get(); }

private:
    // The text as a message line, never as a format: a '%' in it stays as it is.
    void AppendText(const wchar_t* text)
    {
        if (*text == L'\0')
            return;
        m_message = m_message ? Copy(m_message.get(), text) : Copy(text, nullptr);
    }

    // A new array with `first`, and when given a line feed and `second`.
    static boost::shared_array<wchar_t> Copy(const wchar_t* first, const wchar_t* second)
    {
        const size_t firstLength = std::wcslen(first);
        const size_t secondLength = second ? std::wcslen(second) : 0;
        const size_t length = firstLength + (second ? 1 + secondLength : 0);
        boost::shared_array<wchar_t> copy(new wchar_t[length + 1]);
        std::wmemcpy(copy.get(), first, firstLength);
        if (second)
        {
            copy[firstLength] = L'\n';
            std::wmemcpy(copy.get() + firstLength + 1, second, secondLength);
        }
        copy[length] = L'\0';
        return copy;
    }

    int m_code = 0;
    boost::shared_array<wchar_t> m_message;
};
