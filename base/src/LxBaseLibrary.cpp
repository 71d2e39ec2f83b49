#include "LxBaseLibrary.h"

#include <string>

#include "LxMessages.h"
#include "LxReporter.h"
#include "LxWorkingThread.h"

namespace
{
/// A message box is shown on the UI thread only; the posted lane (not the
/// sent one) keeps it out of the waits that pump sent messages.
void PostErrorToUiThread(const wxString& text)
{
    std::wstring shown(text.wc_str());
    LxPostToUiThread([shown = std::move(shown)] { LxReporter::Instance()->ShowError(shown.c_str()); });
}

// Initialises the library when it is loaded and terminates it when it is unloaded.
struct LibraryLifetime
{
    LibraryLifetime() { LxBaseInitialize(); }
    ~LibraryLifetime() { LxBaseTerminate(); }
} g_lifetime;
} // namespace

void LxBaseInitialize()
{
    LxSetWaitTurnHook(&LxPumpSentMessages);
    LxReporter::SetHandOff(&PostErrorToUiThread);
}

void LxBaseTerminate()
{
    LxSetWaitTurnHook(nullptr);
    LxReporter::SetHandOff(nullptr);
}
