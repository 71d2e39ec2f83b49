// Built only by the refusal tests: each case must fail to compile.
#include <wx/string.h>

#include "LxFormat.h"

wxString Refused(const wxString& text)
{
#if defined(LX_REFUSE_WXSTRING)
    return LxFormat(L"%s", text);
#elif defined(LX_REFUSE_STRUCT)
    struct Point
    {
        int x, y;
    };
    return LxFormat(L"%d", Point{1, 2});
#else
    return text;
#endif
}
