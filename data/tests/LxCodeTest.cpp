/*
 * Checks LxCode, a numeric result code with an optional message. It starts as 0 with no message.
 * Set formats its message from a format and arguments, a null format keeps the old text, and empty
 * text is stored as no message at all. AppendMessage adds non-empty text on a new line, and Merge
 * keeps the higher code and joins the messages of equal codes. Copies read the same message buffer
 * until one of them changes it.
 */
#include "LxCode.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace
{
wxString Message(const LxCode& code)
{
    return code.GetMessageText() ? wxString(code.GetMessageText()) : wxString(L"<none>");
}
} // namespace

TEST(LxCode, StartsAsSuccessWithoutMessage)
{
    const LxCode code;
    EXPECT_EQ(code.GetCode(), 0);
    EXPECT_EQ(code.GetMessageText(), nullptr);
}

TEST(LxCode, SetFormatsTheMessageAndANullFormatKeepsIt)
{
    LxCode code;
    code.Set(1, L"%s has %d slices (%.1f mm)", L"Series", 12, 2.5);
    EXPECT_EQ(code.GetCode(), 1);
    EXPECT_EQ(Message(code), L"Series has 12 slices (2.5 mm)");

    // A null format changes only the code; the message from the previous call stays.
    code.Set(2, nullptr);
    EXPECT_EQ(code.GetCode(), 2);
    EXPECT_EQ(Message(code), L"Series has 12 slices (2.5 mm)");

    // An empty format clears the message, leaving null rather than an empty string.
    code.Set(0, L"");
    EXPECT_EQ(code.GetCode(), 0);
    EXPECT_EQ(code.GetMessageText(), nullptr);
}

TEST(LxCode, SetMessageTakesACopyAndEmptyTextDropsIt)
{
    LxCode code;
    wchar_t text[] = L"first";
    code.SetMessage(text);
    // Changing the caller's buffer after SetMessage does not reach the stored text, so the text
    // was copied.
    text[0] = L'F';
    EXPECT_EQ(Message(code), L"first");
    code.SetMessage(L"");
    EXPECT_EQ(code.GetMessageText(), nullptr);
    code.SetMessage(L"again");
    code.SetMessage(nullptr);
    EXPECT_EQ(code.GetMessageText(), nullptr);
}

TEST(LxCode, AppendMessageAddsLines)
{
    LxCode code;
    // Neither a null format nor one that expands to empty text adds anything, so the message stays
    // null.
    code.AppendMessage(nullptr);
    code.AppendMessage(L"%s", L"");
    EXPECT_EQ(code.GetMessageText(), nullptr);

    code.AppendMessage(L"a");
    EXPECT_EQ(Message(code), L"a");
    code.AppendMessage(L"%s", L"");
    EXPECT_EQ(Message(code), L"a");
    code.AppendMessage(L"%c", L'b');
    // Each further non-empty piece goes on its own line. Appending never changes the code, which
    // stays 0.
    EXPECT_EQ(Message(code), L"a\nb");
    EXPECT_EQ(code.GetCode(), 0);
}

TEST(LxCode, MergeKeepsTheMostSevereAndJoinsEqualOnes)
{
    LxCode total;
    LxCode x;
    x.Set(1, L"x");
    LxCode y;
    y.Set(1, L"y");
    LxCode success;
    success.Set(0, L"ignored");

    // Merging into a success takes the first failure's code and message.
    total.Merge(x);
    EXPECT_EQ(total.GetCode(), 1);
    EXPECT_EQ(Message(total), L"x");
    total.Merge(y);
    EXPECT_EQ(Message(total), L"x\ny");
    // A lower code, here a success, is ignored along with its message.
    total.Merge(success);
    EXPECT_EQ(total.GetCode(), 1);
    EXPECT_EQ(Message(total), L"x\ny");
    EXPECT_EQ(Message(x), L"x"); // the merged values are untouched

    LxCode failure;
    failure.Set(2, nullptr);
    total.Merge(failure);
    EXPECT_EQ(total.GetCode(), 2);
    EXPECT_EQ(total.GetMessageText(), nullptr); // the more severe result brings its own (no) message

    LxCode noMessage;
    noMessage.Set(2, nullptr);
    LxCode withMessage;
    withMessage.Set(2, L"kept");
    // Between equal codes, a missing message adds nothing and the existing one is kept.
    withMessage.Merge(noMessage);
    EXPECT_EQ(Message(withMessage), L"kept");
}

TEST(LxCode, CopiesShareTheMessageUntilOneChangesIt)
{
    LxCode first;
    first.Set(1, L"shared");
    LxCode copy(first);
    EXPECT_EQ(copy.GetCode(), 1);
    // The pointers are equal, so the copy shares the message buffer.
    EXPECT_EQ(copy.GetMessageText(), first.GetMessageText());

    copy.SetMessage(L"changed");
    EXPECT_EQ(Message(first), L"shared");
    copy.AppendMessage(L"more");
    EXPECT_EQ(Message(first), L"shared");

    LxCode assigned;
    // Assignment shares the buffer the same way, and appending to the assigned value separates it
    // from the source.
    assigned = first;
    assigned.AppendMessage(L"line");
    EXPECT_EQ(Message(assigned), L"shared\nline");
    EXPECT_EQ(Message(first), L"shared");

    LxCode merged;
    merged.Set(1, L"own");
    LxCode other;
    other.Set(1, L"other");
    merged.Merge(other);
    EXPECT_EQ(Message(other), L"other");
}

TEST(LxCode, PercentSignsSurviveMerge)
{
    LxCode a;
    a.Set(1, L"%s", L"50% done");
    LxCode b;
    b.Set(1, L"%s", L"100%s %d");
    a.Merge(b);
    // Merged text is joined literally: '%' sequences in either message are not expanded again.
    EXPECT_EQ(Message(a), L"50% done\n100%s %d");

    LxCode empty;
    empty.Merge(b);
    EXPECT_EQ(Message(empty), L"100%s %d");
}
