#include "LxXmlFile.h"

#include <cstdio>

#include <sys/stat.h>
#include <tinyxml.h>

#include "LxTools.h"

std::string LxXmlUtf8(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

wxString LxXmlText(const char* utf8)
{
    return utf8 != nullptr ? wxString::FromUTF8(utf8) : wxString();
}

bool LxXmlIntAttribute(const TiXmlElement& element, const char* name, int& value)
{
    const char* text = element.Attribute(name);
    if (text == nullptr)
        return false;
    value = LxTools::FromString(LxXmlText(text), 0);
    return true;
}

bool LxReadXmlFile(const wxString& path, TiXmlDocument& doc)
{
    // Only a regular file: a folder gives TinyXML a bogus length to allocate,
    // and a pipe or device would block or never end.
    const std::string fsPath = LxXmlUtf8(path);
    struct stat st;
    if (fsPath.empty() || stat(fsPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    FILE* file = std::fopen(fsPath.c_str(), "rb");
    if (file == nullptr)
        return false;
    const bool ok = doc.LoadFile(file, TIXML_ENCODING_UTF8);
    std::fclose(file);
    return ok;
}

bool LxWriteXmlFile(const wxString& path, const TiXmlDocument& doc)
{
    const std::string fsPath = LxXmlUtf8(path);
    FILE* file = fsPath.empty() ? nullptr : std::fopen(fsPath.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = doc.SaveFile(file);
    ok = std::fflush(file) == 0 && std::ferror(file) == 0 && ok;
    return std::fclose(file) == 0 && ok;
}
