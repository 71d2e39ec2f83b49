#include "LxSettingsStore.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LxTestEnv.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestLog.h"

namespace
{
class LxSettingsStoreTest : public ::testing::Test
{
protected:
    std::filesystem::path File() const { return m_folder / "config" / "Velmora" / "Velmora.2.3.conf"; }

    LxTestFolder m_folder;
    LxScopedEnv m_config{"XDG_CONFIG_HOME", (m_folder / "config").c_str()};
};
} // namespace

TEST_F(LxSettingsStoreTest, OneFileInTheXdgConfigFolder)
{
    EXPECT_EQ(LxSettingsStore::GetFilePath(), LxPathText(File()));
    {
        const LxScopedEnv home("HOME", m_folder.Path().c_str());
        const LxScopedEnv unset("XDG_CONFIG_HOME", "relative");
        EXPECT_EQ(LxSettingsStore::GetFilePath(), LxPathText(m_folder / ".config" / "Velmora" / "Velmora.2.3.conf"));
    }

    // Reading creates nothing; the first write creates the folder and the file.
    LxSettingsStore store(L"LxDialog");
    wxString text;
    EXPECT_FALSE(store.Read(L"LastDir", text));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "config"));
    EXPECT_TRUE(store.Write(L"LastDir", L"/data"));
    EXPECT_TRUE(std::filesystem::is_regular_file(File()));
    EXPECT_EQ(std::filesystem::status(File()).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
}

TEST_F(LxSettingsStoreTest, ARectangleIsSixteenLittleEndianBytes)
{
    EXPECT_TRUE(LxSettingsStore(L"TestDlg").Write(L"DialogRect", LxRect(10, 20, 410, 320)));
    EXPECT_TRUE(LxSettingsStore(L"Other").Write(L"DialogRect", LxRect(-5, 0, 1, 2)));

    const LxSettingsStore store(L"TestDlg");
    LxRect rect;
    ASSERT_TRUE(store.Read(L"DialogRect", rect));
    EXPECT_EQ(rect, LxRect(10, 20, 410, 320));
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(store.ReadBinary(L"DialogRect", bytes));
    EXPECT_EQ(bytes, (std::vector<unsigned char>{10, 0, 0, 0, 20, 0, 0, 0, 0x9a, 1, 0, 0, 0x40, 1, 0, 0}));

    const LxSettingsStore other(L"Other");
    ASSERT_TRUE(other.ReadBinary(L"DialogRect", bytes));
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4), (std::vector<unsigned char>{0xfb, 0xff, 0xff, 0xff}));

    // A binary value of another length is no rectangle.
    LxSettingsStore(L"TestDlg").WriteBinary(L"DialogRect", {1, 2, 3});
    rect = LxRect(1, 1, 2, 2);
    EXPECT_FALSE(LxSettingsStore(L"TestDlg").Read(L"DialogRect", rect));
    EXPECT_EQ(rect, LxRect(1, 1, 2, 2));
}

TEST_F(LxSettingsStoreTest, TextsComeBackAsWrittenAndListsInOrder)
{
    const wxString odd = wxString::FromUTF8(" $HOME/Größe\\%d \"x\" ");
    {
        LxSettingsStore store(L"LxOpenDir");
        EXPECT_TRUE(store.Write(L"LastDir", odd));
        EXPECT_TRUE(store.Write(L"LastDirs", std::vector<wxString>{L"/c", L"/a", L"/b"}));
        EXPECT_TRUE(store.Write(L"Count", 42));
    }
    LxSettingsStore store(L"LxOpenDir");
    wxString text;
    ASSERT_TRUE(store.Read(L"LastDir", text));
    EXPECT_EQ(text, odd);
    std::vector<wxString> list;
    ASSERT_TRUE(store.Read(L"LastDirs", list));
    EXPECT_EQ(list, (std::vector<wxString>{L"/c", L"/a", L"/b"}));
    int number = 0;
    ASSERT_TRUE(store.Read(L"Count", number));
    EXPECT_EQ(number, 42);
    EXPECT_FALSE(store.Read(L"LastDir", number));
    EXPECT_EQ(number, 42);

    // A shorter list replaces the longer one whole; the file names the keys 0, 1, ….
    EXPECT_TRUE(store.Write(L"LastDirs", std::vector<wxString>{L"/z", L"/y"}));
    ASSERT_TRUE(LxSettingsStore(L"LxOpenDir").Read(L"LastDirs", list));
    EXPECT_EQ(list, (std::vector<wxString>{L"/z", L"/y"}));
    const std::string file = LxReadFile(File());
    EXPECT_NE(file.find("[LxOpenDir/LastDirs]\n0=/z\n1=/y\n"), std::string::npos) << file;
}

TEST_F(LxSettingsStoreTest, StoresAliveTogetherKeepEachOthersValues)
{
    LxSettingsStore dialog(L"LxDialog");
    LxSettingsStore derived(L"LxOpenDir");
    EXPECT_TRUE(dialog.Write(L"DialogRect", LxRect(1, 2, 3, 4)));
    EXPECT_TRUE(derived.Write(L"LastDir", L"/data"));
    EXPECT_TRUE(dialog.Write(L"Other", 5));

    LxRect rect;
    EXPECT_TRUE(LxSettingsStore(L"LxDialog").Read(L"DialogRect", rect));
    wxString text;
    EXPECT_TRUE(LxSettingsStore(L"LxOpenDir").Read(L"LastDir", text));
    EXPECT_EQ(text, L"/data");
}

TEST_F(LxSettingsStoreTest, AFileThatCannotBeWrittenIsLoggedAndReported)
{
    // A file where the folder should be.
    LxWriteFile(m_folder / "config", "x");
    const LxCapturedLog log;
    LxSettingsStore store(L"LxDialog");
    EXPECT_FALSE(store.Write(L"DialogRect", LxRect(0, 0, 1, 1)));
    EXPECT_TRUE(log.Contains(LxLogger::LOG_WARNING, L"window state could not be saved"));
}

TEST_F(LxSettingsStoreTest, ASectionIsTheGivenOneOrTheClassesOwn)
{
    EXPECT_EQ(LxSettingsStore::SectionName(nullptr, L"LxDialog"), L"LxDialog");
    EXPECT_EQ(LxSettingsStore::SectionName(L"", L"LxDialog"), L"LxDialog");
    EXPECT_EQ(LxSettingsStore::SectionName(L"LxOpenDir", L"LxDialog"), L"LxOpenDir");
}
