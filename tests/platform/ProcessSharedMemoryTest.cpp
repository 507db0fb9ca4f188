/*
 * Checks the platform helpers for POSIX shared memory, command-line splitting, termination
 * signals, detached process start and message boxes. The shared-memory test maps the block a
 * second time with shm_open and mmap to see the bytes the object wrote, then checks the name is
 * gone once the object is destroyed. The message-box test swaps in a handler and switches boxes
 * off, restoring both at the end so later tests see the normal behaviour.
 */
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/SharedMemory.h"
#include "support/TempFolder.h"

namespace {

TEST(SharedMemory, AnotherMappingSeesTheBlockAndItIsRemovedAfterwards) {
    std::string hostName;
    {
        CSharedMemory memory;
        // The process id makes the name unique, so concurrent runs of the test do not share a
        // block.
        ASSERT_TRUE(memory.Create("VLTestBlock" + std::to_string(getpid()), 1000 * 104));
        hostName = memory.GetHostName();
        ASSERT_EQ(memory.GetSize(), 104000u);
        const auto* bytes = static_cast<const uint8_t*>(memory.GetData());
        EXPECT_TRUE(std::all_of(bytes, bytes + memory.GetSize(), [](uint8_t b) { return b == 0; }));
        std::memcpy(memory.GetData(), "Counter", 8);

        // GetHostName gives the name shm_open uses, checked here by opening it independently and
        // read-only.
        const int fd = shm_open(hostName.c_str(), O_RDONLY, 0);
        ASSERT_GE(fd, 0);
        void* view = mmap(nullptr, 104000, PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        ASSERT_NE(view, MAP_FAILED);
        EXPECT_STREQ(static_cast<const char*>(view), "Counter");
        munmap(view, 104000);
    }
    // Leaving the scope destroyed the object, which removes the name, so opening it again fails.
    EXPECT_LT(shm_open(hostName.c_str(), O_RDONLY, 0), 0);
}

TEST(SharedMemory, BadNamesAndSizesFail) {
    CSharedMemory memory;
    EXPECT_FALSE(memory.Create("", 16));
    EXPECT_FALSE(memory.Create("a/b", 16));
    EXPECT_FALSE(memory.Create("VLTestZero", 0));
    // After the failed Create calls there is no mapping.
    EXPECT_EQ(memory.GetData(), nullptr);
}

TEST(Process, SplitKeepsQuotedTextAndDropsEmptyWords) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Process::SplitCommandLine(""), V{});
    EXPECT_EQ(Process::SplitCommandLine("   "), V{});
    EXPECT_EQ(Process::SplitCommandLine(" ExternalDebug1f 1f"), (V{"ExternalDebug1f", "1f"}));
    EXPECT_EQ(Process::SplitCommandLine("/scene \"My Scene.xml\"  x"), (V{"/scene", "My Scene.xml", "x"}));
    // An empty quoted word is dropped, quotes inside a word join its parts with the space kept,
    // and an unclosed quote runs to the end of the line.
    EXPECT_EQ(Process::SplitCommandLine("\"\" a\"b c\"d \"open"), (V{"ab cd", "open"}));
}

TEST(Process, ATerminationSignalIsNotedOnceAndASecondEndsTheProcess) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Process::CatchTerminationSignals();
        EXPECT_FALSE(Process::TakeTerminationRequest());
        std::raise(signal);
        // TakeTerminationRequest reports the request once and clears it.
        EXPECT_TRUE(Process::TakeTerminationRequest());
        EXPECT_FALSE(Process::TakeTerminationRequest());
        // In the death-test child the second raise must end the process by that signal before
        // exit(0) is reached.
        EXPECT_EXIT(
            {
                Process::CatchTerminationSignals();
                std::raise(signal);
                std::raise(signal);
                std::exit(0);
            },
            ::testing::KilledBySignal(signal), "");
    }
}

TEST(Process, StartDetachedRunsTheProgramWithItsArguments) {
    TempFolder folder;
    const std::string marker = folder.Host() + "/ran";
    // sh -c sets $0 and $1 from the words after the script, so the marker file should read "one
    // two".
    ASSERT_TRUE(Process::StartDetached("/bin/sh", {"-c", "echo \"$0 $1\" > " + marker, "one", "two"}));
    // Polls for up to 200 x 10 ms, two seconds, because the program runs detached and the call
    // returns before it writes.
    for (int i = 0; i < 200 && folder.ReadText("ran").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(folder.ReadText("ran"), "one two\n");
}

TEST(Process, StartDetachedReportsAProgramThatCannotRun) {
    TempFolder folder;
    EXPECT_FALSE(Process::StartDetached(folder.Host() + "/missing", {}));
    folder.WriteText("notexecutable", "#!/bin/sh\n");
    // A file without execute permission also fails.
    EXPECT_FALSE(Process::StartDetached(folder.HostFile("notexecutable"), {}));
}

TEST(MessageBox, HandlerAnswersInPlaceOfTheDisplayAndDisabledBoxesNeverWait) {
    std::vector<MessageBox::tRequest> seen;
    MessageBox::SetHandler([&](const MessageBox::tRequest& r) {
        seen.push_back(r);
        return false;
    });
    MessageBox::Show(MessageBox::Kind::Error, "Title", "Text");
    // The handler's false answers the question even though the default is true.
    EXPECT_FALSE(MessageBox::AskYesNo("Q", "Sure?", true));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, MessageBox::Kind::Error);
    EXPECT_FALSE(seen[0].question);
    EXPECT_TRUE(seen[1].question);
    // An empty handler restores the display path.
    MessageBox::SetHandler({});

    // Switched off, a question takes the given answer at once (no display is asked).
    MessageBox::SetEnabled(false);
    EXPECT_TRUE(MessageBox::AskYesNo("Q", "Sure?", true));
    EXPECT_FALSE(MessageBox::AskYesNo("Q", "Sure?", false));
    MessageBox::SetEnabled(true);
}

} // namespace
