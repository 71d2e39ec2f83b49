/*
 * Tests LxDICOMUtilities::ConvertTime, which reads a study date and time pair from a DICOM file
 * into an LxDateTime. Each table row is written to its own file in a per-test folder, reopened as
 * an LxDICOMFile, and checked against the expected code and fields. Code 0 is a clean read, code 1
 * is a read with a message naming the file, and code 2 means nothing was read and the result is
 * left as it was. The same table is run a second time under a changed process locale.
 */
#include "LxDICOMUtilities.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>

#include "LxDICOMFile.h"
#include "LxDataTestSupport.h"
#include "LxTestDicom.h"

namespace
{
// One table row: the attribute texts to write, the code ConvertTime should return, and the fields
// expected in the result.
struct Case
{
    const char* name;
    const char* date; // null: no date attribute
    const char* time; // null: no time attribute
    int code;
    int year, month, day, hour, minute;
};

// "six digits" gives code 1 with the date fallen back to 1900-01-01 but the time still read
// (9:30); a missing or unreadable time gives midnight with code 0.
const std::vector<Case> kCases = {
    {"eight digits", "20071231", "142530", 0, 2007, 12, 31, 14, 25},
    {"separators", "2007.12.31", "093000", 0, 2007, 12, 31, 9, 30},
    {"old time form", "19930430", "11:27:24", 0, 1993, 4, 30, 11, 27},
    {"no time", "20071231", nullptr, 0, 2007, 12, 31, 0, 0},
    {"unreadable time", "20071231", "noon", 0, 2007, 12, 31, 0, 0},
    {"six digits", "071231", "093000", 1, 1900, 1, 1, 9, 30},
    {"no date", nullptr, "093000", 2, 0, 0, 0, 0, 0},
    {"empty date", "", "093000", 2, 0, 0, 0, 0, 0},
};

// Seed for every result, so code-2 cases can prove the output was not written; its seconds (6)
// also differ from the 0 expected elsewhere.
const LxDateTime kUntouched(1901, 2, 3, 4, 5, 6);

void Check(const Case& c, LxDICOMFile& file)
{
    LxDateTime result = kUntouched;
    const LxCode code = LxDICOMUtilities::ConvertTime(&file, DCM_StudyDate, DCM_StudyTime, result);
    EXPECT_EQ(code.GetCode(), c.code);
    if (c.code == 2)
    {
        EXPECT_EQ(result, kUntouched);
        EXPECT_EQ(code.GetMessageText(), nullptr);
        return;
    }
    ASSERT_TRUE(result.IsValid());
    EXPECT_EQ(result.GetYear(), c.year);
    EXPECT_EQ(result.GetMonth(), c.month);
    EXPECT_EQ(result.GetDay(), c.day);
    EXPECT_EQ(result.GetHour(), c.hour);
    EXPECT_EQ(result.GetMinute(), c.minute);
    // Seconds are expected to be 0 even for "142530", which gives 14:25.
    EXPECT_EQ(result.GetSecond(), 0);
    if (c.code == 1)
    {
        ASSERT_NE(code.GetMessageText(), nullptr);
        // The message carries the path of the file that was read.
        EXPECT_EQ(wxString(code.GetMessageText()), L"Unknown date format (" + file.GetPath() + L")");
    }
    else
    {
        EXPECT_EQ(code.GetMessageText(), nullptr);
    }
}

std::unique_ptr<LxDICOMFile> Write(const LxTestFolder& folder, const Case& c)
{
    LxTestDicom dicom;
    // Both attributes are removed first, so a null field leaves the attribute absent, while ""
    // writes an empty value (the "empty date" row).
    dicom.Remove(DCM_StudyDate).Remove(DCM_StudyTime);
    if (c.date)
        dicom.Set(DCM_StudyDate, c.date);
    if (c.time)
        dicom.Set(DCM_StudyTime, c.time);
    // The file is named after the case, so case names must differ within one folder.
    const auto path = folder / c.name;
    dicom.Save(path);
    return std::unique_ptr<LxDICOMFile>(LxDICOMFile::OpenFile(LxPathText(path).wc_str()));
}
} // namespace

TEST(LxDICOMUtilities, ConvertTime)
{
    LxTestFolder folder(LxTestName());
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        auto file = Write(folder, c);
        ASSERT_NE(file, nullptr);
        Check(c, *file);
    }

    LxDateTime result = kUntouched;
    // A null file gives code 2 and leaves the result untouched.
    EXPECT_EQ(LxDICOMUtilities::ConvertTime(nullptr, DCM_StudyDate, DCM_StudyTime, result).GetCode(), 2);
    EXPECT_EQ(result, kUntouched);
}

TEST(LxDICOMUtilities, ConvertTimeIgnoresTheProcessLocale)
{
    LxTestFolder folder(LxTestName());
    // The same rows must give the same results with the process locale changed.
    LX_ENTER_COMMA_LOCALE();
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        auto file = Write(folder, c);
        ASSERT_NE(file, nullptr);
        Check(c, *file);
    }
}

TEST(LxDICOMUtilities, DatesThatFormNoDayGiveAnInvalidResult)
{
    LxTestFolder folder(LxTestName());
    // Month 13 still gives code 0, but the result it builds is not a valid date.
    auto file = Write(folder, {"month 13", "20071331", "1200", 0, 0, 0, 0, 0, 0});
    ASSERT_NE(file, nullptr);
    LxDateTime result = kUntouched;
    EXPECT_EQ(LxDICOMUtilities::ConvertTime(file.get(), DCM_StudyDate, DCM_StudyTime, result).GetCode(), 0);
    EXPECT_FALSE(result.IsValid());
}
