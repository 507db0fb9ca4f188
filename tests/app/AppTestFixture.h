/*
 * Gives each application test a temporary game folder that the game is pointed at, a config home
 * inside it, a manual clock, and a message-box handler that records each request and returns
 * `answer`. SetUp and TearDown both destroy the same singletons in a fixed order, so no state
 * carries from one test to the next. TearDown first releases any live application, then clears the
 * box handler and the application factory. LogLines reads the first debug log with its timestamp
 * prefix removed, and Only filters those lines for exact comparison.
 */
#pragma once

// A temporary game folder, registry file and fake clock for application-frame tests, and the
// boxes the frame shows, recorded instead of displayed.

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/D3DApplication.h"
#include "log/DebugLog.h"
#include "log/ExternalDebug.h"
#include "app/FrameClock.h"
#include "data/GroupFile.h"
#include "data/Localisation.h"
#include "data/MessageQueue.h"
#include "data/Options.h"
#include "data/XmlCache.h"
#include "input/InputSystem.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "sound/MusicManager.h"
#include "support/TempFolder.h"
#include "support/XmlFixture.h"

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        game.PointGameHere();
        FileSystem::CreateFolder(game.Engine() + "\\DebugLogs");
        // The registry file lands under the temporary folder, where the tests look for
        // config/VoidLancer/Registry.ini.
        setenv("XDG_CONFIG_HOME", (game.Host() + "/config").c_str(), 1);
        // Runs before the handler and the time source are installed, so these go to fresh
        // instances rather than ones left by an earlier test.
        DestroySingletons();
        MessageBox::SetHandler([this](const MessageBox::tRequest& request) {
            boxes.push_back(request);
            return answer;
        });
        CFrameClock::GetInstance().SetTimeSource(&time);
        // Supplies the "Void Lancer" to "Lancier" translation that the tests expect as the title
        // of each box.
        WriteXmlAsLbm(
            game, "Localisation.xml",
            "<Localisation><Translator String=\"Void Lancer\" LocalString=\"Lancier\"/></Localisation>");
    }
    void TearDown() override {
        // The application is released before the singletons are destroyed, so its shutdown still
        // finds the objects it may use.
        if (CD3DApplication::Exists())
            CD3DApplication::GetInstance().ReleaseInstance();
        MessageBox::SetHandler({});
        DestroySingletons();
        CD3DApplication::SetFactory(nullptr);
    }
    static void DestroySingletons() {
        CFrameClock::DestroyInstance();
        ShutdownInput();
        CMusicManager::DestroyInstance();
        CMessagesBroker::DestroyInstance();
        CGroupFile::DestroyInstance();
        CLocalisation::DestroyInstance();
        CGlobalOptions::DestroyInstance();
        XmlCache::DestroyInstance();
        CExternalDebug::DestroyInstance();
        CDebugLog::DestroyInstance();
    }
    static tRunOptions Headless() {
        tRunOptions options;
        options.headless = true;
        return options;
    }
    // Options.xml beside the executable raising the log level, so progress lines show.
    void WriteOptionsLevel3() const {
        WriteXmlAsLbm(game, "Options.xml", "<Options><iDebugInfoLevel Value=\"3\"/></Options>");
    }
    [[nodiscard]] std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::istringstream in(game.ReadText("DebugLogs/Debug0000.log"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.size() > 21 ? line.substr(21) : line); // drop "0001 (hh:mm:ss.mmm): "
        return lines;
    }

    // The lines of `lines` that are in `wanted`, in log order.
    static std::vector<std::string> Only(const std::vector<std::string>& lines,
                                         const std::vector<std::string>& wanted) {
        std::vector<std::string> kept;
        // A line is kept once for each entry of `wanted` it equals, so a duplicate in `wanted`
        // makes the line appear twice.
        for (const std::string& line : lines)
            for (const std::string& w : wanted)
                if (line == w)
                    kept.push_back(line);
        return kept;
    }

    TempFolder game;
    CManualTimeSource time;
    std::vector<MessageBox::tRequest> boxes;
    // Returned by every recorded box; a test sets it to false to see what a No answer would do.
    bool answer = true;
};
