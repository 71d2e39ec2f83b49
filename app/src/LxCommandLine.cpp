#include "LxCommandLine.h"

#include <cstring>

LxCommandLine LxCommandLine::Classify(const std::vector<wxString>& arguments,
                                      const std::function<bool(const wxString&)>& isDirectory)
{
    if (arguments.empty())
        return {};
    if (isDirectory(arguments.front()))
        return {OPEN_DIRECTORY, {arguments.front()}};
    return {OPEN_FILES, arguments};
}

std::vector<wxString> LxCommandLine::FromBytes(int argc, const char* const* argv, std::vector<wxString>& notUtf8)
{
    std::vector<wxString> arguments;
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
    {
        const std::size_t length = std::strlen(argv[i]);
        const wxString text = wxString::FromUTF8(argv[i], length);
        // An empty result for bytes that are there means they are not UTF-8.
        if (text.empty() && length > 0)
            notUtf8.push_back(wxString(argv[i], wxConvISO8859_1, length));
        else
            arguments.push_back(text);
    }
    return arguments;
}
