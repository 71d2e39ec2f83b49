// Built only by the refusal tests: each case must fail to compile.
#include <wx/string.h>

#include "LxCode.h"

void Refused(LxCode& code, const wxString& text)
{
#if defined(LX_REFUSE_SET)
    code.Set(2, L"Cannot read %s", text);
#elif defined(LX_REFUSE_APPEND)
    code.AppendMessage(L"Cannot read %s", text);
#endif
}
