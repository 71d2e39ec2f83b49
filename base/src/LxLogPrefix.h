#pragma once
#include <wx/string.h>

#include "LxLogger.h"

/// The line prefix for a given local time: "[dd.mm.yy hh:mm:ss.mmm]" and the type's tag.
wxString LxFormatLogPrefix(LxLogger::Type type, int day, int month, int year, int hour, int minute, int second,
                           int millisecond);
