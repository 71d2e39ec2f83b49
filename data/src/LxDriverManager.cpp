/*
 * Keeps a single, lazily created manager whose driver list is built with one DICOM driver. Opening
 * offers the shared list of paths to each driver in turn and wraps every instance a driver returns
 * in a new, initialised image handler. A static AutoDelete member deletes the manager when static
 * objects are destroyed.
 */
#include "LxDriverManager.h"

#include "LxDICOMDriver.h"
#include "LxImageHandler.h"

namespace
{
std::mutex g_driverManagerMutex;
} // namespace

LxDriverManager* LxDriverManager::m_pSingleInstance = nullptr;
LxDriverManager::AutoDelete LxDriverManager::m_autoDelete;

LxDriverManager::AutoDelete::~AutoDelete()
{
    LxDriverManager::DeleteInstance();
}

LxDriverManager::LxDriverManager()
{
    m_drivers.push_back(std::make_unique<LxDICOMDriver>());
}

LxDriverManager::~LxDriverManager() = default;

LxDriverManager* LxDriverManager::Instance()
{
    // Creation happens under the mutex, so concurrent first calls build only one manager.
    std::lock_guard lock(g_driverManagerMutex);
    if (m_pSingleInstance == nullptr)
        m_pSingleInstance = new LxDriverManager;
    return m_pSingleInstance;
}

void LxDriverManager::DeleteInstance()
{
    // Resetting the pointer lets a later Instance() call build a fresh manager.
    delete m_pSingleInstance;
    m_pSingleInstance = nullptr;
}

int LxDriverManager::TryAndOpenFiles(std::vector<wxString>& paths,
                                     std::vector<boost::intrusive_ptr<LxImageHandler>>& handlers, LxOpenMode mode,
                                     ILxProgress* progress, LxOpenRefusals* refusals)
{
    int result = 0;
    for (const std::unique_ptr<LxDriver>& driver : m_drivers)
    {
        // Each driver gets `paths` by reference; once it is empty, the remaining drivers are not
        // asked.
        if (paths.empty())
            break;
        std::vector<boost::intrusive_ptr<LxDriverInstance>> instances;
        const int n = driver->TryAndOpenFiles(paths, instances, mode, progress, refusals);
        // A negative count means this driver opened nothing, and the next driver is tried.
        if (n < 0)
            continue;
        // Handlers are made for at most n instances and never past the end of `instances`,
        // whichever bound is smaller.
        for (int i = 0; i < n && static_cast<size_t>(i) < instances.size(); ++i)
        {
            boost::intrusive_ptr<LxImageHandler> handler = LxImageHandler::New();
            handler->SetDriverInstance(instances[static_cast<size_t>(i)]);
            handler->Initialize();
            handlers.push_back(handler);
            ++result;
        }
    }
    // Counts only the handlers appended by this call, not any already in `handlers`.
    return result;
}
