#pragma once
#include <vector>

#include <wx/string.h>

#include "LxReporter.h"

/// Takes the errors that LxReporter shows on the UI thread while it exists
/// (on top of the messenger stack), instead of a message box nobody answers.
class LxRecordingMessenger : public LxMessenger
{
public:
    LxRecordingMessenger() { LxReporter::Instance()->PushMessenger(this); }
    ~LxRecordingMessenger() override { LxReporter::Instance()->PopMessenger(); }
    LxRecordingMessenger(const LxRecordingMessenger&) = delete;
    LxRecordingMessenger& operator=(const LxRecordingMessenger&) = delete;

    void ShowError(const wchar_t* text) override { m_errors.emplace_back(text); }

    /// The texts shown so far, in order.
    const std::vector<wxString>& Errors() const { return m_errors; }
    void Clear() { m_errors.clear(); }

private:
    std::vector<wxString> m_errors;
};
