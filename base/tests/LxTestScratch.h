/*
 * Helpers that give each test its own empty scratch folder and read and write whole files there,
 * so a test can set up input files and check output files by bytes or by lines.
 */
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <string>

#include <gtest/gtest.h>
#include <wx/string.h>

// A fresh scratch folder named after the running test (tests run as separate processes).
inline std::filesystem::path LxScratchDir()
{
    // Reads the running test's info, so this may only be called from inside a test body; outside
    // one the pointer is null and is dereferenced.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterized tests have a '/' in their names, so it is replaced to keep the name a single
    // path component.
    for (char& c : name)
        if (c == '/')
            c = '_';
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "velmora-base" / name;
    // Clears anything an earlier run left behind, so the folder is always empty when it is
    // returned.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline wxString LxWx(const std::filesystem::path& path) { return wxString::FromUTF8(path.string()); }

inline void LxWriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string LxReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // If the file cannot be opened, the stream yields no characters and the result is an empty
    // string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The file's lines without their line ends.
inline std::vector<std::string> LxReadLines(const std::filesystem::path& path)
{
    std::vector<std::string> lines;
    std::istringstream in(LxReadFile(path));
    // getline drops each '\n', and a final newline adds no empty line, so "a\nb\n" gives {"a",
    // "b"}.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
