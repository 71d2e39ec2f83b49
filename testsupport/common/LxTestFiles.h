#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <wx/strconv.h>
#include <wx/string.h>

/// The path as the wide text that Velmora passes around (UTF-8 on disk; the
/// bytes of a name that is not UTF-8 kept, as LxFileTools::FromFileSystem does).
inline wxString LxPathText(const std::filesystem::path& path)
{
    return wxString(path.c_str(), wxMBConvUTF8(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA));
}

inline void LxWriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string LxReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The file's lines without their line ends.
inline std::vector<std::string> LxReadLines(const std::filesystem::path& path)
{
    std::vector<std::string> lines;
    std::istringstream in(LxReadFile(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/// The names of the entries of a folder.
inline std::set<std::string> LxFileNames(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}
