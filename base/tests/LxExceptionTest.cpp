/*
 * Tests how LxException's static raisers turn their arguments into a description, details, a
 * source file and a line, and how GetMessageW joins these into one text. Catch runs a raiser and
 * returns what it threw, failing the test when nothing was thrown; Message reads the joined text.
 * A table covers null and empty texts, nested exceptions, error codes, standard exceptions, format
 * strings and source names in UTF-8 or Latin-1. Further tests cover type-only exceptions, copying,
 * PrependDescription and the structured-exception translator.
 */
#include "LxException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>

#include "LxSystemError.h"

namespace
{
// Returns by value because the caught reference ends with the handler; after a failure a default
// exception is returned, so callers still get an object to inspect.
LxException Catch(const std::function<void()>& raise)
{
    try
    {
        raise();
    }
    catch (const LxException& e)
    {
        return e;
    }
    ADD_FAILURE() << "nothing was thrown";
    return LxException();
}

wxString Message(const LxException& e)
{
    wxString text;
    e.GetMessageW(text);
    return text;
}
} // namespace

TEST(LxException, RaisersFillTheFields)
{
    struct Case
    {
        const char* name;
        std::function<void()> raise;
        const wchar_t* description;
        // nullptr in details stands for the platform's text for EACCES, which the loop works out,
        // rather than for an empty string.
        const wchar_t* details;
        const wchar_t* source;
        int line;
        // nullptr in message stands for Open, a Details line and the EACCES text.
        const wchar_t* message;
    };
    // Raised beforehand so a later case can nest it; its whole message becomes that case's
    // details.
    const LxException inner =
        Catch([] { LxException::RaiseError(L"Bad tag", nullptr, "LxDICOMFile.cpp", 3); });
    // The table shows these rules. Null texts become empty and a negative line becomes -1. The
    // message is the description, then Details: and the details only when both are non-empty, then
    // Source:file(line). or Source:file. when the line is -1. A nested error's or standard
    // exception's text is added to the description after a newline, unless that text is empty.
    // Format arguments are not parsed again. With every field empty the message is a fixed default
    // text.
    const std::vector<Case> cases = {
        {"all null", [] { LxException::RaiseError(nullptr, nullptr, nullptr, -5); }, L"", L"", L"", -1,
         L"Error occured"},
        {"four lines", [] { LxException::RaiseError(L"Cannot read slice", L"Access denied", "D:\\src\\Slide", 120); },
         L"Cannot read slice", L"Access denied", L"D:\\src\\Slide", 120,
         L"Cannot read slice\nDetails:\nAccess denied\nSource:D:\\src\\Slide(120)."},
        {"description only", [] { LxException::RaiseError(L"Cannot read slice", L"", nullptr, 4); },
         L"Cannot read slice", L"", L"", 4, L"Cannot read slice"},
        {"details only", [] { LxException::RaiseError(L"", L"x", nullptr, -1); }, L"", L"x", L"", -1, L"x"},
        {"source without line", [] { LxException::RaiseError(L"a", nullptr, "LxSlide.cpp", -1); }, L"a", L"",
         L"LxSlide.cpp", -1, L"a\nSource:LxSlide.cpp."},
        {"formatted", [] { LxException::RaiseError("LxSlide.cpp", 7, L"Slice %d of %s", 3, L"CT"); },
         L"Slice 3 of CT", L"", L"LxSlide.cpp", 7, L"Slice 3 of CT\nSource:LxSlide.cpp(7)."},
        {"percent in an argument", [] { LxException::RaiseError("f", 1, L"%s", L"100% %s sure"); },
         L"100% %s sure", L"", L"f", 1, L"100% %s sure\nSource:f(1)."},
        {"inner exception", [&] { LxException::RaiseError(inner, L"Loading failed", "LxData.cpp", 9); },
         L"Loading failed", L"Bad tag\nSource:LxDICOMFile.cpp(3).", L"LxData.cpp", 9,
         L"Loading failed\nDetails:\nBad tag\nSource:LxDICOMFile.cpp(3).\nSource:LxData.cpp(9)."},
        {"com error with description",
         [] { LxException::RaiseError(LxComError(LxHRESULT(0x80004005u), L"No interface"), L"Open", "Lynmar", -1); },
         L"Open\nNo interface", L"", L"Lynmar", -1, L"Open\nNo interface\nSource:Lynmar."},
        {"com error, no text",
         [] { LxException::RaiseError(LxComError(LxHRESULT(0x80004005u), L"No interface"), nullptr, nullptr, -1); },
         L"\nNo interface", L"", L"", -1, L"\nNo interface"},
        {"com error without description",
         [] { LxException::RaiseError(LxComError(LxHResultFromErrno(EACCES)), L"Open", nullptr, -1); }, L"Open",
         nullptr, L"", -1, nullptr},
        {"code without system text", [] { LxException::RaiseError(LxHRESULT(0x80004005u), L"Open", "x", 2); },
         L"Open", L"", L"x", 2, L"Open\nSource:x(2)."},
        {"standard exception",
         [] { LxException::RaiseError(std::runtime_error("disk full"), L"Saving", "InfoList", -1); },
         L"Saving\ndisk full", L"", L"InfoList", -1, L"Saving\ndisk full\nSource:InfoList."},
        {"standard exception, empty what", [] { LxException::RaiseError(std::runtime_error(""), L"Saving", nullptr, -1); },
         L"Saving", L"", L"", -1, L"Saving"},
        {"standard exception, no text",
         [] { LxException::RaiseError(std::runtime_error("disk full"), nullptr, nullptr, -1); }, L"\ndisk full", L"",
         L"", -1, L"\ndisk full"},
        {"UTF-8 source", [] { LxException::RaiseError(L"a", nullptr, "Bild\xC3\xA4.cpp", 1); }, L"a", L"",
         L"Bild\u00E4.cpp", 1, L"a\nSource:Bild\u00E4.cpp(1)."},
        {"Latin-1 source", [] { LxException::RaiseError(L"a", nullptr, "Bild\xE4.cpp", 1); }, L"a", L"",
         L"Bild\u00E4.cpp", 1, L"a\nSource:Bild\u00E4.cpp(1)."},
    };
    // Worked out once because the system's wording varies; a code that has system text puts it in
    // details, while the code used without text leaves details empty.
    const wxString accessDenied = LxSystemErrorText(EACCES);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const LxException e = Catch(c.raise);
        EXPECT_EQ(e.GetType(), LXEX_ERROR);
        EXPECT_EQ(e.GetDescription(), wxString(c.description));
        EXPECT_EQ(e.GetDetails(), c.details != nullptr ? wxString(c.details) : accessDenied);
        EXPECT_EQ(e.GetSourceFile(), wxString(c.source));
        EXPECT_EQ(e.GetLine(), c.line);
        EXPECT_EQ(Message(e), c.message != nullptr ? wxString(c.message) : L"Open\nDetails:\n" + accessDenied);
    }
}

TEST(LxException, RaiseExceptionCarriesOnlyTheType)
{
    // RaiseException sets only the type; every other field keeps the defaults that a
    // default-constructed exception also has.
    const LxException canceled = Catch([] { LxException::RaiseException(LXEX_CANCELED); });
    EXPECT_EQ(canceled.GetType(), LXEX_CANCELED);
    EXPECT_TRUE(canceled.GetDescription().empty());
    EXPECT_TRUE(canceled.GetSourceFile().empty());
    EXPECT_EQ(canceled.GetLine(), -1);
    EXPECT_EQ(Message(canceled), wxString(L"Error occured"));

    const LxException plain;
    EXPECT_EQ(plain.GetType(), LXEX_ERROR);
    EXPECT_EQ(plain.GetLine(), -1);
}

TEST(LxException, CopiesEveryField)
{
    LxException e = Catch([] { LxException::RaiseError(L"d", L"x", "s.cpp", 5); });
    LxException copy(LXEX_CANCELED);
    // Assigning over an exception of another type must take over the type as well as the texts.
    copy = e;
    const LxException constructed(e);
    for (const LxException* c : {static_cast<const LxException*>(&copy), &constructed})
    {
        EXPECT_EQ(c->GetType(), LXEX_ERROR);
        EXPECT_EQ(Message(*c), Message(e));
    }
}

TEST(LxException, PrependDescription)
{
    LxException e = Catch([] { LxException::RaiseError(L"Bad tag", nullptr, nullptr, -1); });
    e.PrependDescription(L"Loading failed");
    // Prepending joins the new text and the old description with a blank line. A null prefix is
    // ignored, and on an empty description the prefix stands alone.
    EXPECT_EQ(e.GetDescription(), wxString(L"Loading failed\n\nBad tag"));
    e.PrependDescription(nullptr);
    EXPECT_EQ(e.GetDescription(), wxString(L"Loading failed\n\nBad tag"));

    LxException empty;
    empty.PrependDescription(L"Only");
    EXPECT_EQ(empty.GetDescription(), wxString(L"Only"));
}

TEST(LxException, TranslatorRaisesTheCodesText)
{
    struct Case
    {
        unsigned code;
        const wchar_t* details;
    };
    // Each known code gets its own text, while an unknown code is reported with its value in
    // lowercase hexadecimal.
    const Case cases[] = {
        {0xC0000005u, L"Error. Memory access violation"},
        {0xC0000094u, L"Error. Integer dividing by zero"},
        {0xC0000096u, L"Error. Unrecognized exception code 0xc0000096"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        // The translator throws instead of returning; its second argument is passed as null.
        const LxException e = Catch([&] { StructuredExceptionsTranslator(c.code, nullptr); });
        EXPECT_EQ(e.GetType(), LXEX_ERROR);
        EXPECT_EQ(e.GetDescription(), wxString(L"Structured exception"));
        EXPECT_EQ(e.GetDetails(), wxString(c.details));
        EXPECT_TRUE(e.GetSourceFile().empty());
        EXPECT_EQ(e.GetLine(), -1);
    }
}
