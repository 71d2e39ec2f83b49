/*
 * Keeps one process-wide LxDataMaster, created on first request under a mutex and deleted at exit
 * by a static member's destructor. It opens files by handing them to LxDriverManager and turns any
 * exception from it into a log entry and per-path refusals.
 */
#include "LxDataMaster.h"

#include <exception>
#include <mutex>

#include "LxDriverManager.h"
#include "LxException.h"
#include "LxImageHandler.h"
#include "LxLog.h"

namespace
{
std::mutex g_dataMasterMutex;
} // namespace

LxDataMaster* LxDataMaster::m_pSingleInstance = nullptr;
LxDataMaster::AutoDelete LxDataMaster::m_autoDelete;

LxDataMaster::AutoDelete::~AutoDelete()
{
    LxDataMaster::DeleteInstance();
}

LxDataMaster* LxDataMaster::Instance()
{
    std::lock_guard lock(g_dataMasterMutex);
    // After DeleteInstance, a later call builds a fresh instance.
    if (m_pSingleInstance == nullptr)
        m_pSingleInstance = new LxDataMaster;
    return m_pSingleInstance;
}

void LxDataMaster::DeleteInstance()
{
    std::lock_guard lock(g_dataMasterMutex);
    delete m_pSingleInstance;
    m_pSingleInstance = nullptr;
}

int LxDataMaster::TryAndOpenFiles(std::vector<wxString>& paths,
                                  std::vector<boost::intrusive_ptr<LxImageHandler>>& handlers, LxOpenMode mode,
                                  ILxProgress* progress, LxOpenRefusals* refusals)
{
    if (paths.empty())
        return 0;
    // Kept so that, after an exception, the return counts only the handlers appended by this call:
    // 3 before and 5 after gives 2.
    const std::size_t before = handlers.size();
    wxString why;
    try
    {
        return LxDriverManager::Instance()->TryAndOpenFiles(paths, handlers, mode, progress, refusals);
    }
    catch (const std::exception& error)
    {
        why = wxString::FromUTF8(error.what());
    }
    catch (const LxException& error)
    {
        error.GetMessageW(why);
    }
    // Both catch paths end here with why holding the message; a successful open has already
    // returned above.
    LxLog::Instance()->ReportError(L"Opening %d files failed: %s", static_cast<int>(paths.size()), why.wc_str());
    // Said for them all: the routine that opens them adds nothing.
    if (refusals != nullptr)
        for (const wxString& path : paths)
            refusals->push_back(LxOpenRefusal{path, why, true});
    // The images opened before the failure stay open.
    return static_cast<int>(handlers.size() - before);
}
