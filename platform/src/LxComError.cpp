/*
 * Gives the system's errno text for codes whose upper half is 0x80070000, else empty.
 */
#include "LxComError.h"

#include "LxSystemError.h"

wxString LxHResultText(LxHRESULT code)
{
    const auto bits = static_cast<std::uint32_t>(code);
    if ((bits & 0xFFFF0000u) != 0x80070000u || (bits & 0xFFFFu) == 0)
        return wxString();
    return LxSystemErrorText(static_cast<int>(bits & 0xFFFFu));
}
