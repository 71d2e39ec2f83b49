#include "LxSystemError.h"

#include <cstring>

wxString LxSystemErrorText(int error)
{
    char buf[256] = {0};
    // GNU strerror_r may answer a static text instead of filling buf.
    const char* text = strerror_r(error, buf, sizeof(buf));
    return wxString::FromUTF8(text != nullptr ? text : "");
}
