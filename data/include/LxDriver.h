#pragma once
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "LxDriverInstance.h"
#include "LxOpenMode.h"
#include "LxOpenRefusal.h"

class ILxProgress;

/// An image source: recognises files and opens them as images, one driver
/// instance per image. Drivers are owned by the driver manager and called on
/// the thread that opens files.
class LxDriver
{
public:
    virtual ~LxDriver() = default;

protected:
    /// A new, empty instance of this driver, owned by the caller until it is
    /// put into an intrusive_ptr.
    virtual LxDriverInstance* CreateNewInstance() = 0;
    virtual const wchar_t* DriverName() = 0;
    virtual bool IsFileSupported(const wxString& path) const = 0;
    virtual bool AreFilesSupported(const std::vector<wxString>& paths) const = 0;
    /// Opens what it can of `paths` as new instances appended to `instances`;
    /// answers how many it appended. `progress` may be null. `refusals`, when
    /// given, gets why each of `paths` that gave no image was refused (a
    /// cancelled read gives no entry).
    virtual int TryAndOpenFiles(std::vector<wxString>& paths,
                                std::vector<boost::intrusive_ptr<LxDriverInstance>>& instances, LxOpenMode mode,
                                ILxProgress* progress, LxOpenRefusals* refusals) = 0;

    friend class LxDriverManager;
};
