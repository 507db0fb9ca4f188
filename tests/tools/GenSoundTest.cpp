// Runs the built `vltool gensound` into a temporary game folder and plays what it made through
// the sound system, with the shipped sound table.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "log/DebugLog.h"
#include "data/GroupFile.h"
#include "data/Options.h"
#include "data/Xml.h"
#include "data/XmlCache.h"
#include "platform/FileSystem.h"
#include "sound/MusicManager.h"
#include "support/TempFolder.h"
#include "support/XmlFixture.h"

namespace {

namespace stdfs = std::filesystem;

int Vltool(const std::string& args) {
    const char* game = std::getenv("VL_GAME_DIR");
    const std::string tool =
        game ? (stdfs::path(game).parent_path() / "bin" / "vltool").string() : std::string("vltool");
    const std::string command = "'" + tool + "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads a whole file from the source tree as bytes. With VL_SOURCE_DIR unset, __FILE__
// (tests/tools/GenSoundTest.cpp) loses three components: tools, then tests, then the file name's
// folder chain up to the root. If the file cannot be read, the text is empty, and the later ASSERT
// on the parsed tree stops the test.
std::string SourceText(const std::string& relative) {
    // The source tree: from the environment, else three levels above this file.
    const char* source = std::getenv("VL_SOURCE_DIR");
    const stdfs::path root =
        source ? stdfs::path(source) : stdfs::path(__FILE__).parent_path().parent_path().parent_path();
    std::ifstream in(root / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class GenSoundTest : public ::testing::Test {
protected:
    // The log folder is made before anything logs, because the test later searches
    // DebugLogs/Debug0000.log for warnings and failures.
    void SetUp() override {
        game.PointGameHere();
        FileSystem::CreateFolder(game.Engine() + "\\DebugLogs");
        CGlobalOptions::GetInstance().iDebugInfoLevel = 3;
    }
    // Each singleton is dropped so the next test builds its sound, data and log state from
    // scratch.
    void TearDown() override {
        CMusicManager::DestroyInstance();
        CGroupFile::DestroyInstance();
        XmlCache::DestroyInstance();
        CGlobalOptions::DestroyInstance();
        CDebugLog::DestroyInstance();
    }
    TempFolder game;
};

// Mixes `frames` stereo frames (two floats each) and returns the root mean square over every
// sample. For example, 2205 frames gives 4410 samples. The buffer starts zeroed, so silence gives
// 0.
double MixedRms(int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    EXPECT_TRUE(Audio::Mix(out.data(), frames));
    double sum = 0.0;
    for (float v : out)
        sum += double(v) * v;
    return std::sqrt(sum / out.size());
}

TEST_F(GenSoundTest, EveryTableSoundAndEveryWorldsMusicLoadsAndIsAudible) {
    ASSERT_EQ(Vltool("gensound '" + game.Host() + "'"), 0);
    const std::string table = SourceText("content/Sound/AllSounds.xml");
    // The shipped table goes into the temporary game folder for the sound system to load. It is
    // also parsed here so the loop below walks exactly the same entries.
    WriteXmlAsLbm(game, "Sound/AllSounds.xml", table);
    const std::unique_ptr<enXml> tree = XmlFromText(table);
    ASSERT_NE(tree, nullptr);

    CMusicManager& sound = CMusicManager::GetInstance();
    // With manual output, nothing reaches a device: samples exist only when MixedRms calls
    // Audio::Mix.
    sound.InitAudio(Audio::EOutput::Manual);
    ASSERT_GT(sound.GetSoundCount(), 0u);
    // Loading the table with the generated files must log no warning.
    EXPECT_EQ(game.ReadText("DebugLogs/Debug0000.log").find("Warning"), std::string::npos);
    for (const enXml* entry = tree->GetFirstChild(); entry; entry = entry->GetNextSibling()) {
        std::string name;
        ASSERT_TRUE(entry->GetStringAttribute("Name", name));
        // Each entry is played, mixed and stopped before the next one, so every RMS figure
        // measures only that one sound.
        const CSoundChannel channel = sound.PlaySoundByName(name);
        EXPECT_TRUE(channel.IsPlaying()) << name;
        EXPECT_GT(MixedRms(2205), 0.01) << name;
        channel.Stop();
    }
    // The fixed names the game's code asks for.
    for (const char* name : {"Rocket Switch", "Laser Switch", "No Rockets", "Rocket Auto Switch",
                             "Health Alert", "Zevezodoz Lazer 1", "Button Click"})
        EXPECT_NE(sound.GetSoundByName(name), nullptr) << name;

    // Ten tracks, from action_world1.ogg to pad_world5.ogg. An instant switch puts each in music
    // slot 0 at once, and one louder threshold is checked over 44100 frames.
    for (int world = 1; world <= 5; ++world) {
        for (const char* kind : {"action_world", "pad_world"}) {
            const std::string file = kind + std::to_string(world) + ".ogg";
            sound.StartMusic(file, eMusicSwitch::Instant);
            EXPECT_TRUE(Audio::IsChannelPlaying(sound.GetMusicSlot(0).stream)) << file;
            EXPECT_GT(MixedRms(44100), 0.05) << file;
        }
    }
    // No load or playback across the whole run may have logged a failure.
    EXPECT_EQ(game.ReadText("DebugLogs/Debug0000.log").find("Failed"), std::string::npos);
}

} // namespace
