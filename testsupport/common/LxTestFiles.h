#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <wx/string.h>

/// The path as the wide text that Velmora passes around (UTF-8 on disk).
inline wxString LxPathText(const std::filesystem::path& path) { return wxString::FromUTF8(path.string()); }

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
