// What the command line asks the first document to open, as pure functions.
#include "LxCommandLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "LxFileTools.h"

// Lets gtest print an LxCommandLine in failure messages: the kind, then each path quoted in UTF-8.
void PrintTo(const LxCommandLine& opening, std::ostream* out)
{
    *out << "{kind " << opening.kind << ":";
    for (const wxString& path : opening.paths)
        *out << " \"" << path.utf8_string() << "\"";
    *out << "}";
}

namespace
{
using Paths = std::vector<wxString>;
} // namespace

TEST(LxCommandLine, AFolderFirstOpensThatFolderAloneElseEveryArgumentIsAFile)
{
    const std::set<wxString> folders{L"/data/ct", L"/x"};
    const auto isDirectory = [&folders](const wxString& path) { return folders.count(path) != 0; };
    struct Case
    {
        const char* what;
        Paths arguments;
        LxCommandLine expected;
    };
    // Only the first argument decides the kind. A folder first opens that folder alone and drops
    // the rest; otherwise every argument becomes a file path, including folders, switches and
    // empty strings.
    const std::vector<Case> cases{
        {"no argument", {}, {LxCommandLine::OPEN_NOTHING, {}}},
        {"a folder first, then others", {L"/data/ct", L"/data/a.dcm", L"/data/mr"},
         {LxCommandLine::OPEN_DIRECTORY, {L"/data/ct"}}},
        {"a file, then a folder", {L"/data/a.dcm", L"/data/ct"},
         {LxCommandLine::OPEN_FILES, {L"/data/a.dcm", L"/data/ct"}}},
        {"a switch is a path", {L"-x", L"/data/ct"}, {LxCommandLine::OPEN_FILES, {L"-x", L"/data/ct"}}},
        {"a slash switch naming a folder is that folder", {L"/x", L"a.dcm"}, {LxCommandLine::OPEN_DIRECTORY, {L"/x"}}},
        {"an empty argument", {L""}, {LxCommandLine::OPEN_FILES, {L""}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LxCommandLine::Classify(c.arguments, isDirectory), c.expected);
    }
}

TEST(LxCommandLine, ArgumentsAreTakenVerbatimAndThoseNotInUtf8KeepTheirBytes)
{
    // argv[0] is skipped, so seven entries give six arguments. The empty argument is kept.
    const char* argv[] = {"Velmora", "-x", "/x", "a b.dcm", "", "\xC3\xA9t\xC3\xA9.dcm", "bad\xFF.dcm", nullptr};
    const Paths arguments = LxCommandLine::FromBytes(7, argv);
    ASSERT_EQ(arguments.size(), 6u);
    EXPECT_EQ(Paths(arguments.begin(), arguments.begin() + 5), (Paths{L"-x", L"/x", L"a b.dcm", L"", L"\u00E9t\u00E9.dcm"}));
    // The name that is not UTF-8 reaches the system as the bytes it came as.
    EXPECT_EQ(LxFileTools::ToFileSystem(arguments[5]), "bad\xFF.dcm");
    EXPECT_EQ(LxFileTools::GetDisplayName(arguments[5]), L"bad\u00FF.dcm");

    // An argc of 1 (only the program name) and an argc of 0 with a null argv both give no
    // arguments.
    EXPECT_TRUE(LxCommandLine::FromBytes(1, argv).empty());
    EXPECT_TRUE(LxCommandLine::FromBytes(0, nullptr).empty());
}
