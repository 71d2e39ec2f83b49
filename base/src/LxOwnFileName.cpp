#include "LxOwnFileName.h"

#include <cerrno>

#include "LxFileTools.h"
#include "LxOwnFile.h"
#include "LxPathText.h"

namespace
{
// Names tried before the search gives up; each costs one lstat.
constexpr int kMaxNames = 100;

/// Counts `path` up while `tryName` (path → LxOwnFileRefusal) passes it
/// over; false when every name was. `passedOver` tells why the first was.
template <class Try>
bool SearchNames(wxString& path, wxString& passedOver, Try tryName)
{
    passedOver.clear();
    for (int name = 0; name < kMaxNames; ++name)
    {
        const LxOwnFileRefusal refusal = tryName(LxToFs(path).c_str());
        if (refusal == LxOwnFileRefusal::None)
            return true;
        if (passedOver.empty())
            passedOver = wxString::FromUTF8(LxOwnFileRefusalText(refusal));
        LxFileTools::IncrementFileName(path);
    }
    return false;
}
} // namespace

LxOwnFileOpening LxOpenOwnFileOrNext(const wxString& path, int flags)
{
    LxOwnFileOpening opening;
    opening.path = path;
    opening.noName = !SearchNames(opening.path, opening.passedOver, [&](const char* name) {
        LxOwnFileRefusal refusal = LxOwnFileRefusal::None;
        opening.fd = LxOpenOwnFile(name, flags, refusal);
        return refusal;
    });
    if (opening.noName)
        errno = EEXIST;
    return opening;
}

wxString LxFindOwnFileName(const wxString& path, wxString& passedOver)
{
    wxString name = path;
    return SearchNames(name, passedOver, LxCheckOwnFileName) ? name : wxString();
}
