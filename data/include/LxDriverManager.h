#pragma once
#include <memory>
#include <mutex>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "LxOpenMode.h"
#include "LxOpenRefusal.h"

class ILxProgress;
class LxDriver;
class LxImageHandler;

/// The registered image-source drivers (the DICOM driver only) and the
/// wrapping of each image they open into an initialised image handler.
/// A process-wide singleton; opening runs on the caller's thread.
class LxDriverManager
{
public:
    /// The manager with its drivers, created on first use.
    static LxDriverManager* Instance();
    /// Deletes the drivers and the manager.
    static void DeleteInstance();

protected:
    /// Each driver in turn, while paths are left, opens what it can; every
    /// image becomes a handler appended to `handlers`. Answers how many.
    /// `refusals`, when given, gets the drivers' reasons for the paths refused.
    int TryAndOpenFiles(std::vector<wxString>& paths, std::vector<boost::intrusive_ptr<LxImageHandler>>& handlers,
                        LxOpenMode mode, ILxProgress* progress, LxOpenRefusals* refusals = nullptr);

private:
    friend class LxDataMaster;

    struct AutoDelete
    {
        ~AutoDelete();
    };

    LxDriverManager();
    ~LxDriverManager();

    std::vector<std::unique_ptr<LxDriver>> m_drivers;
    std::mutex m_mutex;

    static LxDriverManager* m_pSingleInstance;
    static AutoDelete m_autoDelete;
};
