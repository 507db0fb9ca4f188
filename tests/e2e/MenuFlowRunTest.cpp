// The built game driven by the keyboard alone, its input replayed from a recording made of key
// presses and typed text: the intro is skipped, the main menu opens New Game, a name is typed
// with a typo put right by Backspace, the difficulty is changed and Ok starts the game. A key
// bound to the laser in the keyboard configuration screen fires it in the game, after a restart.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/GameRun.h"

namespace {

// Scan codes of the keys the recording uses.
constexpr int kBackspace = 14, kEnter = 28, kSpace = 57, kUp = 200, kDown = 208, kF = 33, kLeftControl = 29;

void Put(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Frame steps of keyboard input: each step holds some keys down and may carry typed text.
class Recording {
public:
    // `count` steps with nothing pressed.
    Recording& Wait(int count) {
        for (int i = 0; i < count; ++i)
            Frame({}, "");
        return *this;
    }
    // A key pressed for one step (with the window's key-down message and its typed text), then
    // released for `after` steps.
    Recording& Tap(int scanCode, const std::string& typed = "", int after = 3) {
        Frame({scanCode}, typed);
        return Wait(after);
    }
    // A key held down for `count` steps.
    Recording& Hold(int scanCode, int count) {
        for (int i = 0; i < count; ++i)
            Frame({scanCode}, "");
        return *this;
    }
    // Each character typed as a key press of its own.
    Recording& Type(const std::string& text) {
        for (const char c : text)
            Tap(kSpace + 100, std::string(1, c), 1); // a key the menus do not use
        return *this;
    }
    void Save(const std::string& path) const { std::ofstream(path, std::ios::binary) << m_bytes; }

private:
    void Frame(const std::vector<int>& keys, const std::string& typed) {
        m_bytes.push_back(keys.empty() ? 0 : 1); // key-down message; no pointer over the window
        for (int i = 0; i < 4; ++i)
            Put(m_bytes, 0, 4);
        Put(m_bytes, static_cast<uint32_t>(typed.size()), 2);
        m_bytes += typed;
        Put(m_bytes, static_cast<uint32_t>(keys.size()), 2);
        for (const int key : keys) {
            Put(m_bytes, static_cast<uint32_t>(key), 2);
            Put(m_bytes, 0x80, 1);
        }
        Put(m_bytes, 0, 2); // mouse
        Put(m_bytes, 0, 2); // joystick
    }

    std::string m_bytes = "VLINPUT1";
};

class MenuFlowRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        WriteUserOptions(R"(<Options><iDebugInfoLevel Value="3"/></Options>)");
    }
    // Skips the intro clip and both pictures, then waits for the main menu to fade in.
    static Recording ToMainMenu() {
        Recording r;
        r.Wait(10).Tap(kSpace, "", 10).Tap(kSpace, "", 10).Tap(kSpace, "", 10).Wait(40);
        return r;
    }
    // The run's whole log (it goes on in a new file every 1000 lines).
    std::string RunLog(const std::string& arguments) {
        EXPECT_EQ(Run(arguments), 0) << game.ReadText("out.txt");
        return ReadAllLogs();
    }
};

TEST_F(MenuFlowRun, KeyboardAloneGoesFromTheIntroToANewGame) {
    Recording r = ToMainMenu();
    r.Tap(kEnter, "\r", 20)                        // New Game
        .Type("Pilox")
        .Tap(kBackspace, "\b", 1)
        .Type("t")
        .Wait(5)
        .Tap(kUp, "", 3)                           // the focus was on Ok: up to the difficulty
        .Tap(kEnter, "\r", 3)                      // Pilot -> Ace
        .Tap(kDown, "", 3)
        .Tap(kEnter, "\r", 30);                    // Ok
    r.Save(game.HostFile("flow.vlin"));
    const std::string log = RunLog("--headless --fixed-step --ticks 330 --replay flow.vlin");
    ExpectInOrder(log, {"Load scene: Intro.xml.", "Load scene: StartUp.xml.",
                        "[NewGame]: New game for \"Pilot\" at difficulty 2.", "Reset scene.",
                        "Load scene: Game.xml.", "Load scene: WorldInvariants.xml."});
    EXPECT_EQ(log.find("Failed to create"), std::string::npos) << log;
}

size_t Count(const std::string& log, const std::string& text) {
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

TEST_F(MenuFlowRun, AKeyBoundInTheKeyboardScreenFiresTheLaserAfterARestart) {
    WriteUserOptions(R"(<Options><iDebugInfoLevel Value="5"/></Options>)"); // shots' ends are logged
    Recording bind = ToMainMenu();
    bind.Tap(kDown).Tap(kDown).Tap(kEnter, "\r", 20) // Options, the focus on the music volume
        .Tap(kUp).Tap(kUp).Tap(kEnter, "\r", 20)      // up past Apply to Keyboard
        .Tap(kDown).Tap(kDown).Tap(kDown).Tap(kDown)   // from Left down to Fire laser
        .Tap(kEnter, "\r", 5)                         // pick ...
        .Tap(kF, "f", 5)                               // ... F
        .Tap(kDown).Tap(kDown).Tap(kDown).Tap(kDown).Tap(kDown)
        .Tap(kEnter, "\r", 20);                       // Ok
    bind.Save(game.HostFile("bind.vlin"));
    ASSERT_EQ(Run("--headless --fixed-step --ticks 220 --replay bind.vlin"), 0) << game.ReadText("out.txt");

    // Started again straight into a game, each trigger held for two seconds: the new key fires the
    // laser, the old one no longer does.
    const struct {
        int key;
        bool fires;
    } triggers[] = {{kF, true}, {kLeftControl, false}};
    for (const auto& trigger : triggers) {
        Recording flight;
        flight.Wait(30).Hold(trigger.key, 60);
        flight.Save(game.HostFile("flight.vlin"));
        const std::string log = RunLog("--headless --fixed-step --ticks 90 --replay flight.vlin /scene Game.xml");
        const size_t bolts = Count(log, "Entity \"Laser Bolt 1\" was killed.");
        if (trigger.fires)
            EXPECT_GT(bolts, 2u) << "key " << trigger.key;
        else
            EXPECT_EQ(bolts, 0u) << "key " << trigger.key;
    }
}

} // namespace
