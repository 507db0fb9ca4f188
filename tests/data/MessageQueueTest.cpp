/*
 * Tests CMessagesBroker. It parses text of the form Name(arguments) into a tMessage holding a type
 * and the raw argument text. It also queues posted messages for delivery. Each DeliverNext
 * replaces the current set with the next pending message, or empties it when nothing is pending.
 * The fixture raises iDebugInfoLevel to 2 so parse warnings reach Debug0000.log, where
 * WarningCount counts them.
 */
#include "data/MessageQueue.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "log/DebugLog.h"
#include "data/Options.h"
#include "data/Xml.h"
#include "platform/FileSystem.h"
#include "support/TempFolder.h"

namespace {

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        game.PointGameHere();
        FileSystem::CreateFolder(game.Engine() + "\\DebugLogs");
        CDebugLog::DestroyInstance();
        CMessagesBroker::DestroyInstance();
        CGlobalOptions::GetInstance().iDebugInfoLevel = 2; // parse warnings are level 2
    }
    void TearDown() override {
        CMessagesBroker::DestroyInstance();
        CGlobalOptions::DestroyInstance();
        CDebugLog::DestroyInstance();
    }
    // Counts the warnings in the whole log. The log accumulates over a test, so callers compare
    // the result against a running total.
    int WarningCount() const {
        const std::string log = game.ReadText("DebugLogs/Debug0000.log");
        int n = 0;
        for (size_t at = log.find("WARNING! Failed to parse"); at != std::string::npos;
             at = log.find("WARNING! Failed to parse", at + 1))
            ++n;
        return n;
    }
    static CMessagesBroker& Queue() { return CMessagesBroker::GetInstance(); }

    TempFolder game;
};

TEST_F(MessageQueueTest, ParsesNameAndArguments) {
    const struct {
        const char* text;
        eMessageType type;
        const char* arguments;
        bool warns;
    } cases[] = {
        {"LoadScene(StartUp.xml)", eMessageType::LoadScene, "StartUp.xml", false},
        {"loadscene(StartUp.xml)", eMessageType::LoadScene, "StartUp.xml", false},
        {"LoadLevel(1,1)", eMessageType::LoadLevel, "1,1", false},
        {"MusicStart( action.ogg , CrossFade )", eMessageType::MusicStart, " action.ogg , CrossFade ", false},
        {"ExitApplication", eMessageType::ExitApplication, "", false},
        {"ExitApplication()", eMessageType::ExitApplication, "", false},
        {"BonusModificator(2)", eMessageType::BonusModificator, "2", false},
        {"", eMessageType::Unknown, "", false},
        {" LoadScene(StartUp.xml)", eMessageType::Unknown, "", true}, // spaces around the name
        {"LoadScene (StartUp.xml)", eMessageType::Unknown, "", true},
        {"LoadScene(a)(b)", eMessageType::Unknown, "", true}, // three components
        {"NoSuchMessage(1)", eMessageType::Unknown, "", true},
        {"()", eMessageType::Unknown, "", true},
    };
    int expectedWarnings = 0;
    for (const auto& c : cases) {
        const tMessage m = CMessagesBroker::ParseMessage(c.text);
        EXPECT_EQ(m.type, c.type) << '"' << c.text << '"';
        EXPECT_EQ(m.arguments, c.arguments) << '"' << c.text << '"';
        expectedWarnings += c.warns ? 1 : 0;
        // Checking after every case ties each warning to the text that produced it.
        EXPECT_EQ(WarningCount(), expectedWarnings) << '"' << c.text << '"';
    }
    EXPECT_NE(game.ReadText("DebugLogs/Debug0000.log")
                  .find("WARNING! Failed to parse the following message: \"LoadScene(a)(b)\""),
              std::string::npos);
}

TEST_F(MessageQueueTest, DeliversOneMessagePerTickInPostingOrder) {
    Queue().PostText("FrontendSwitchDialog(HighScores)");
    // Text, message lists and ready messages all join one queue in posting order, and unparsable
    // text still takes a slot as Unknown.
    Queue().PostText("Bogus(1)"); // still takes its turn
    tMessageList pair;
    pair.push_back(CMessagesBroker::ParseMessage("MusicStop"));
    pair.push_back(CMessagesBroker::ParseMessage("LoadLevel(1,2)"));
    Queue().PostMessages(pair);
    Queue().PostMessage({eMessageType::StopGame, ""});

    const std::vector<eMessageType> expected = {eMessageType::FrontendSwitchDialog, eMessageType::Unknown,
                                                eMessageType::MusicStop, eMessageType::LoadLevel,
                                                eMessageType::StopGame};
    for (eMessageType type : expected) {
        Queue().DeliverNext();
        ASSERT_EQ(Queue().GetCurrentMessages().size(), 1u);
        EXPECT_EQ(Queue().GetCurrentMessages().front().type, type);
    }
    EXPECT_EQ(Queue().GetPendingCount(), 0u);
    Queue().DeliverNext(); // a tick without messages clears the current set
    EXPECT_TRUE(Queue().GetCurrentMessages().empty());

    // Posted during a tick: visible from the next delivery on, not in the current set.
    Queue().PostText("ClearLevel");
    // The message waits in the pending queue, so the current set stays empty until the next
    // delivery.
    EXPECT_TRUE(Queue().GetCurrentMessages().empty());
    Queue().DeliverNext();
    EXPECT_EQ(Queue().GetCurrentMessages().front().type, eMessageType::ClearLevel);
}

TEST_F(MessageQueueTest, ReadsMessageListsInDocumentOrder) {
    enXml behaviour("AI");
    behaviour.AddChild("sDeathMessage")->SetStringAttribute("Value", "BonusLife");
    behaviour.AddChild("sOther")->SetStringAttribute("Value", "ExitApplication");
    behaviour.AddChild("SDEATHMESSAGE")->SetStringAttribute("Value", "TextMessage(Well done)");
    behaviour.AddChild("sDeathMessage"); // no Value: Unknown, silently
    tMessageList list;
    // Children whose names match case-insensitively contribute their Value in document order, and
    // other names are skipped.
    CMessagesBroker::ReadMessageList(behaviour, "sdeathmessage", list);
    ASSERT_EQ(list.size(), 3u);
    auto it = list.begin();
    EXPECT_EQ(it->type, eMessageType::BonusLife);
    ++it;
    EXPECT_EQ(it->type, eMessageType::TextMessage);
    EXPECT_EQ(it->arguments, "Well done");
    ++it;
    // The child without a Value adds an Unknown message and logs no warning.
    EXPECT_EQ(it->type, eMessageType::Unknown);
    EXPECT_EQ(WarningCount(), 0);
}

} // namespace
