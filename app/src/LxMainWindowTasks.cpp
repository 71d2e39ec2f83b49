/*
 * Starts a silent background rescan of the recent-series folder, loads the patient index from the
 * common data folder, and cancels every pooled worker. When the index load reports failure, an
 * existing file is renamed aside and the log says where it went or why it stayed. Cancelling
 * repeats until the pool agrees, keeping this thread's sent messages handled between tries.
 */
#include "LxMainWindowTasks.h"

#include <chrono>
#include <thread>

#include "LxApp.h"
#include "LxCode.h"
#include "LxFileTools.h"
#include "LxLog.h"
#include "LxMessages.h"
#include "LxRep.h"
#include "LxScanThread.h"
#include "LxThreadPool.h"
#include "LxXmlFile.h"

namespace
{
// Load codes below this value count as success; this value and above sends the index aside.
constexpr int kTaskFailed = 2;
// Pause between cancel attempts while the pool still has workers running.
constexpr std::chrono::milliseconds kCancelTurn{10};

/// A file that failed to load yet is still there would be replaced by the
/// rebuilt index at exit: keep it for the user.
void KeepUnreadIndexAside(const wxString& path, const LxCode& load)
{
    if (!LxFileTools::FileExists(path))
        return;
    // The load may give no message text, in which case the report carries no reason line.
    const wchar_t* why = load.GetMessageText() != nullptr ? load.GetMessageText() : L"";
    // An empty result means no rename happened; the two branches below tell a path that is not a
    // regular file apart from a failed rename.
    const wxString kept = LxKeepFileAside(path);
    if (!kept.empty())
        LxLog::Instance()->ReportWarning(L"%s\nThe patient index is kept as %s", why, kept.wc_str());
    else if (!LxFileTools::IsRegularFile(path))
        LxLog::Instance()->ReportError(L"%s\nThe patient index %s is left as it is: it is not a regular file, and the "
                                       L"index is not saved there",
                                       why, path.wc_str());
    else
        LxLog::Instance()->ReportError(L"%s\nThe patient index %s cannot be renamed aside: it will be replaced at exit",
                                       why, path.wc_str());
}

} // namespace

void LxStartPatientIndexRebuild(const LxApp& app)
{
    auto* scan = new LxScanThread(true);
    scan->SetPath(LxPath(app.GetAppDataSubDir(L"Recent Series")), false);
    scan->SetSilent(true);
    if (!scan->Start())
        delete scan; // never ran, so it cannot delete itself
}

bool LxLoadPatientIndex(const LxApp& app)
{
    const wxString path = LxFileTools::CombinePath(app.GetAppDataSubDir(L"Common Data"), L"Patients.xml");
    const LxCode load = LxRep::Instance()->Load(path.wc_str());
    // For example, codes 0 and 1 return true at once; 2 or more reaches the aside step.
    if (load.GetCode() < kTaskFailed)
        return true;
    KeepUnreadIndexAside(path, load);
    return false;
}

void LxCancelAllWorkers()
{
    LxThreadPool* pool = LxThreadPool::Instance();
    // CancelAll(false) is retried until it returns true, pumping sent messages each turn so calls
    // sent to this thread are still answered.
    while (!pool->CancelAll(false))
    {
        LxPumpSentMessages();
        std::this_thread::sleep_for(kCancelTurn);
    }
}
