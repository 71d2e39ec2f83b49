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
                                  ILxProgress* progress)
{
    if (paths.empty())
        return 0;
    const std::size_t before = handlers.size();
    try
    {
        return LxDriverManager::Instance()->TryAndOpenFiles(paths, handlers, mode, progress);
    }
    catch (const std::exception& error)
    {
        LxLog::Instance()->ReportError(L"Opening %d files failed: %S", static_cast<int>(paths.size()), error.what());
    }
    catch (const LxException& error)
    {
        wxString text;
        error.GetMessageW(text);
        LxLog::Instance()->ReportError(L"Opening %d files failed: %s", static_cast<int>(paths.size()), text.wc_str());
    }
    // The images opened before the failure stay open.
    return static_cast<int>(handlers.size() - before);
}
