#include "LxDataMaster.h"

#include <mutex>

#include "LxDriverManager.h"
#include "LxImageHandler.h"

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
    return LxDriverManager::Instance()->TryAndOpenFiles(paths, handlers, mode, progress);
}
