#include "LxOwnFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestOtherUser.h"
#include "LxTestSpecialFiles.h"

namespace fs = std::filesystem;

namespace
{
/// Opens `path` as LxOpenOwnFile does for a log, writes "new" and closes;
/// waiting on `pipe` counts as a failure.
struct Opened
{
    bool returned = false;
    int fd = -1;
    int error = 0;
    LxOwnFileRefusal refusal = LxOwnFileRefusal::None;
};

Opened OpenAndWrite(const fs::path& path, const fs::path& pipe)
{
    Opened opened;
    opened.returned = LxReturnsWithoutWaitingOn(pipe, [&] {
        opened.fd = LxOpenOwnFile(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, opened.refusal);
        opened.error = errno;
        if (opened.fd >= 0)
        {
            EXPECT_EQ(write(opened.fd, "new", 3), 3);
            close(opened.fd);
        }
    });
    return opened;
}
} // namespace

// A log in a shared temporary folder followed a link planted at its name,
// and waited on a pipe there for good.
TEST(LxOwnFile, OnlyTheUsersOwnRegularFileIsOpenedAndNothingWaits)
{
    const LxTestFolder scratch;
    const fs::path dir = scratch.Path();
    const fs::path other = dir / "other";
    const fs::path pipe = other / "pipe";
    const fs::path at = dir / "Velmora.qorlog";
    struct Case
    {
        LxTestPlant plant;
        const char* content; // of the name afterwards; null: what was there stays
    };
    std::vector<Case> cases = {
        {{"nothing", [](const fs::path&) {}, ""}, "new"},
        {{"the user's own file", [](const fs::path& name) { LxWriteFile(name, "former"); }, ""}, "formernew"},
    };
    for (const LxTestPlant& plant : LxTestPlants(other))
        cases.push_back({plant, nullptr});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.plant.name);
        fs::remove(at);
        c.plant.make(at);
        const fs::file_type type = fs::symlink_status(at).type();
        EXPECT_STREQ(LxOwnFileRefusalText(LxCheckOwnFileName(at.c_str())), c.plant.why);

        const Opened opened = OpenAndWrite(at, fs::is_fifo(at) ? at : pipe);
        EXPECT_TRUE(opened.returned) << "the open waited";
        EXPECT_STREQ(LxOwnFileRefusalText(opened.refusal), c.plant.why);
        EXPECT_EQ(opened.fd >= 0, c.content != nullptr);
        if (c.content != nullptr)
            EXPECT_EQ(LxReadFile(at), c.content);
        else
            EXPECT_EQ(fs::symlink_status(at).type(), type);
    }
    // What the links led to is as it was.
    EXPECT_EQ(LxReadFile(other / "mine"), "mine\n");
    EXPECT_FALSE(fs::exists(other / "none"));
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_STREQ(LxOwnFileRefusalText(LxOwnFileRefusal::None), "");
    EXPECT_STREQ(LxOwnFileRefusalText(LxOwnFileRefusal::OtherOwner), "it belongs to another user");
}

// A pipe that has a reader opens without waiting, and is no file all the same.
TEST(LxOwnFile, APipeWithAReaderIsPassedOverToo)
{
    const LxTestFolder scratch;
    const fs::path pipe = scratch / "Velmora.qorlog";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const Opened opened = OpenAndWrite(pipe, pipe);
    char byte = 0;
    EXPECT_EQ(read(reader, &byte, 1), 0) << "something was written into the pipe";
    close(reader);
    EXPECT_TRUE(opened.returned);
    EXPECT_EQ(opened.fd, -1);
    EXPECT_EQ(opened.refusal, LxOwnFileRefusal::NotRegularFile);
}

// A folder at the name is no file to pass over: the open fails as opens do.
TEST(LxOwnFile, AFolderFailsTheOpen)
{
    const LxTestFolder scratch;
    fs::create_directory(scratch / "Velmora.qorlog");
    const Opened opened = OpenAndWrite(scratch / "Velmora.qorlog", scratch / "unused");
    EXPECT_EQ(opened.fd, -1);
    EXPECT_EQ(opened.refusal, LxOwnFileRefusal::None);
    EXPECT_EQ(opened.error, EISDIR);
}

// Root appended its log to a file of another user's planted at the name.
TEST(LxOwnFile, AFileOfAnotherUserIsNotWritten)
{
    const LxTestFolder scratch;
    const fs::path file = scratch / "Velmora.qorlog";
    LxWriteFile(file, "theirs");
    if (!LxTestGiveOwnership(file, {kLxTestOtherUid, kLxTestOtherGid, 0666}))
        GTEST_SKIP() << "only root may give a file to another user";
    EXPECT_EQ(LxCheckOwnFileName(file.c_str()), LxOwnFileRefusal::OtherOwner);
    const Opened opened = OpenAndWrite(file, scratch / "unused");
    EXPECT_EQ(opened.fd, -1);
    EXPECT_EQ(opened.refusal, LxOwnFileRefusal::OtherOwner);
    EXPECT_EQ(LxReadFile(file), "theirs");
}
