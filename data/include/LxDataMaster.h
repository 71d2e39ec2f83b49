#pragma once
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "LxOpenMode.h"
#include "LxOpenRefusal.h"

class ILxProgress;
class LxImageHandler;

/// The entry that turns a list of paths into opened images, one image handler
/// each (caching already started). A process-wide singleton without data;
/// opening runs on the caller's thread.
class LxDataMaster
{
public:
    /// The data master, created on first use.
    static LxDataMaster* Instance();
    static void DeleteInstance();

    /// Opens what the drivers take of `paths` and appends one handler per image
    /// to `handlers`; answers how many were appended. In mode LxOpenFiles
    /// `paths` keeps only the paths that no driver took. `progress` may be null.
    /// `refusals`, when given, gets why each of the given paths that gave no
    /// image was refused, as the readers found it.
    int TryAndOpenFiles(std::vector<wxString>& paths, std::vector<boost::intrusive_ptr<LxImageHandler>>& handlers,
                        LxOpenMode mode, ILxProgress* progress, LxOpenRefusals* refusals = nullptr);

private:
    struct AutoDelete
    {
        ~AutoDelete();
    };

    LxDataMaster() = default;
    ~LxDataMaster() = default;

    static LxDataMaster* m_pSingleInstance;
    static AutoDelete m_autoDelete;
};
