#pragma once
#include <wx/string.h>

/// The system's text for an errno value, in the calling thread (strerror_r).
wxString LxSystemErrorText(int error);
