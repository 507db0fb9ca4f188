/*
 * Checks the singleton that launches a viewer program, VLDebug.exe, from the current folder and
 * shares a memory block with it. The fixture changes into a temporary folder and destroys the
 * singleton around each test, then returns to the saved folder afterwards. When Start fails,
 * IsStarted stays false and GetBlock returns null. When Start succeeds, the block's first entry
 * holds the text "Counter" and a counter of 1. The viewer receives the block name and the process
 * id as its arguments.
 */
#include "log/ExternalDebug.h"

#include <chrono>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "support/TempFolder.h"

namespace {

// Runs a test from inside a temporary folder: the viewer is looked for in the current folder.
class ExternalDebugTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved so TearDown can return to it; the buffer is 4096 bytes, and getcwd fails on longer
        // paths.
        ASSERT_NE(getcwd(m_oldFolder, sizeof m_oldFolder), nullptr);
        ASSERT_EQ(chdir(folder.Host().c_str()), 0);
        CExternalDebug::DestroyInstance();
    }
    void TearDown() override {
        CExternalDebug::DestroyInstance();
        EXPECT_EQ(chdir(m_oldFolder), 0);
    }
    TempFolder folder;
    char m_oldFolder[4096] = {};
};

TEST_F(ExternalDebugTest, MissingViewerFailsAndLeavesNothing) {
    CExternalDebug& debug = CExternalDebug::GetInstance();
    EXPECT_FALSE(debug.Start());
    EXPECT_FALSE(debug.IsStarted());
    EXPECT_EQ(debug.GetBlock(), nullptr);
}

// The block name is "ExternalDebug" followed by this process id in hex, and that name is the
// viewer's first argument.
TEST_F(ExternalDebugTest, ViewerGetsTheBlockNameAndProcessIdAndSeesTheCounter) {
    // A stand-in viewer: writes its arguments down.
    folder.WriteText("VLDebug.exe", "#!/bin/sh\necho \"$#:$1:$2\" > args.tmp && mv args.tmp args.txt\n");
    ASSERT_EQ(chmod(folder.HostFile("VLDebug.exe").c_str(), 0755), 0);

    CExternalDebug& debug = CExternalDebug::GetInstance();
    char name[32];
    std::snprintf(name, sizeof name, "ExternalDebug%x", static_cast<unsigned>(getpid()));
    EXPECT_EQ(debug.GetName(), name);
    ASSERT_TRUE(debug.Start());
    ASSERT_TRUE(debug.IsStarted());

    const uint8_t* block = debug.GetBlock();
    ASSERT_NE(block, nullptr);
    // The first entry holds a name string, followed at offset kTextSize by a 32-bit counter that
    // is read with memcpy to avoid an unaligned access.
    EXPECT_STREQ(reinterpret_cast<const char*>(block), "Counter");
    int32_t counter = 0;
    std::memcpy(&counter, block + CExternalDebug::kTextSize, sizeof counter);
    EXPECT_EQ(counter, 1);
    // The entry that follows, at kEntrySize, starts with a zero byte.
    EXPECT_EQ(block[CExternalDebug::kEntrySize], 0) << "only the first entry is marked";

    // The viewer runs on its own, so the test polls up to 300 times 10 ms; the script renames
    // args.tmp into place so it never reads a half-written file.
    for (int i = 0; i < 300 && !folder.Has("args.txt"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    char expected[64];
    // "$#" is 2: the name and then the process id in hex.
    std::snprintf(expected, sizeof expected, "2:%s:%x\n", name, static_cast<unsigned>(getpid()));
    EXPECT_EQ(folder.ReadText("args.txt"), expected);
}

TEST_F(ExternalDebugTest, ViewerThatCannotRunFails) {
    folder.WriteText("VLDebug.exe", "not a program");
    // Mode 0644 leaves the file without execute permission, so the launch itself fails.
    ASSERT_EQ(chmod(folder.HostFile("VLDebug.exe").c_str(), 0644), 0);
    EXPECT_FALSE(CExternalDebug::GetInstance().Start());
    EXPECT_EQ(CExternalDebug::GetInstance().GetBlock(), nullptr);
}

} // namespace
