// vltool check, run as the content build runs it: on a small content folder that holds
// together, on copies of it with one fault each, on cut-off files, and on the shipped content.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/TempFolder.h"

namespace {

namespace stdfs = std::filesystem;

// One vltool check run: its exit code and everything it wrote to standard output.
struct tRun {
    // Stays -1 if the pipe cannot be opened or the child does not exit normally.
    int exitCode = -1;
    std::string output;
};

std::string VltoolPath() {
    // With VL_GAME_DIR set to "/b/game", the tool is "/b/bin/vltool"; without it, the shell looks
    // vltool up on PATH.
    const char* game = std::getenv("VL_GAME_DIR");
    return game ? (stdfs::path(game).parent_path() / "bin" / "vltool").string() : std::string("vltool");
}

tRun Check(const std::string& arguments) {
    tRun run;
    // The tool path is single-quoted, but the arguments are passed as given, so callers quote each
    // path themselves; standard error is discarded, so only report lines reach output.
    FILE* pipe = popen(("'" + VltoolPath() + "' check " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer;
    size_t read = 0;
    // Reads to end of file before pclose, so the whole report is captured and the child is not
    // left blocked on a full pipe.
    while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), read);
    const int status = pclose(pipe);
    // WEXITSTATUS is only meaningful after WIFEXITED, so a run killed by a signal reports -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A scene document whose entity list holds the given text, empty by default.
std::string Scene(const std::string& entities = "") {
    return "<Scene><AllEntities>" + entities + "</AllEntities></Scene>\n";
}

// A weapon with `levels` copies of the shot; the valid content uses five, the count the checker
// demands.
std::string Weapon(const std::string& shot, int levels) {
    std::string text = "<Weapon Name=\"Laser\">\n";
    for (int i = 0; i < levels; ++i)
        text += "  <Level>" + shot + "</Level>\n";
    return text + "</Weapon>\n";
}

std::string Level(const std::string& eggs) {
    return "<Level>\n<EggList>\n" + eggs + "</EggList>\n</Level>\n";
}

// Refers to the entity Bolt and the sound Click, which the valid content both defines.
constexpr const char* kShot = R"(<Shot sShotEntity="Bolt" iDelay="3" sPlaySound="Click"/>)";

// A content folder in which every reference leads somewhere, and the folder the build would
// generate beside it (sounds, fonts, X files).
std::map<std::string, std::string> ValidContent() {
    // Every file here passes the check; several faults in kFaults change one string in one of
    // these files.
    std::map<std::string, std::string> files = {
        {"AllEntities.xml", R"(<AllEntities>
    <Entity Name="Zevezodoz" FileName="Ship.xml"/>
    <Entity Name="Health Bar" FileName="Ship.xml"/>
    <Entity Name="Bolt" FileName="Ship.xml"/>
    <Entity Name="Scout" FileName="Scout.xml"/>
    <Entity Name="Menu Main" FileName="Menu\Main.xml"/>
</AllEntities>
)"},
        {"Entities/Ship.xml", R"(<Entity Name="Ship">
    <Model FileName="Ship.xml"/>
    <AIList><PrefixAIList><AI Name="CAIMoveY" fSpeed="2"/></PrefixAIList></AIList>
</Entity>
)"},
        {"Entities/Scout.xml", R"(<Entity Name="Scout" iHitPoints="10">
    <Model FileName="Ship.xml"/>
    <AIList>
        <PrefixAIList><AI Name="CAIFSM" sScriptSource="Scout.lua"/></PrefixAIList>
        <AILifeTime Name="CAIEnemyLifeTime" sDeathParticles="Bolt" sDeathSounds="Click"/>
    </AIList>
</Entity>
)"},
        {"Entities/Menu/Main.xml", R"(<Entity Name="Menu Main">
    <SubEntityList><SubEntity FileName="Play.xml"/></SubEntityList>
    <AIList><PrefixAIList><AI Name="CAIMainDialog" sID="Main"/></PrefixAIList></AIList>
</Entity>
)"},
        {"Entities/Menu/Play.xml", R"X(<Entity Name="Play" bTextLabel="true" sFontName="Menu">
    <sDefaultText Value="Play"/>
    <sDefaultText Value="Quillon" bUntranslated="true"/>
    <sDefaultText Value="1 - 2"/>
    <AIList><PrefixAIList>
        <AI Name="CAIButton" sID="Main\Play" sOwnerID="Main" sNextID="Main\Play" sButtonClickSound="Click">
            <sMessage Value="LoadScene(Game.xml)"/>
            <sMessage Value="LoadLevel(1,1)"/>
            <sMessage Value="MusicStart(action.ogg,CrossFade)"/>
        </AI>
    </PrefixAIList></AIList>
</Entity>
)X"},
        {"Models/Ship.xml", "<Model Name=\"Ship\"><FileName Value=\"Ship.x\"/></Model>\n"},
        {"Scripts/Scout.lua", "function CreateFSM(root)\n  GetMusicManager():PlaySoundByName(\"Click\")\nend\n"},
        {"Sound/AllSounds.xml", "<AllSounds><Sound Name=\"Click\" FileName=\"click.wav\"/></AllSounds>\n"},
        {"Fonts/AllFonts.xml", "<AllFonts><Font Name=\"Menu\" FileName=\"Menu.xml\"/></AllFonts>\n"},
        {"Options.xml", "<Options/>\n"},
        {"Weapons/Zevezodoz/Rocket.xml", Weapon(kShot, 5)},
    };
    std::string localisation = "<Localisation>\n";
    // Each text is its own translation; "Play" is what Play.xml's first sDefaultText needs, and
    // changing it is one of the faults.
    for (const char* text : {"Void Lancer", "Cadet", "Pilot", "Ace", "World %i Episode %i", "Completed", "%d Hz",
                             "On", "Off", "Play"})
        localisation += std::string("  <Translator String=\"") + text + "\" LocalString=\"" + text + "\"/>\n";
    files["Localisation.xml"] = localisation + "</Localisation>\n";
    // Scenes that need to exist but hold no entities.
    for (const char* scene : {"Intro", "Game", "WorldInvariants", "NewLevel", "Vendor", "GameFinish", "GameOver"})
        files[std::string("Scenes/") + scene + ".xml"] = Scene();
    // The start scene names Menu Main, which AllEntities.xml lists.
    files["Scenes/StartUp.xml"] = Scene("<Entity Name=\"Menu Main\"/>");
    for (int laser = 1; laser <= 5; ++laser)
        files["Weapons/Zevezodoz/" + std::to_string(laser) + ".xml"] = Weapon(kShot, 5);
    // Five worlds of ten episodes, each with its scenery and, after the first, its opening scene.
    for (int world = 1; world <= 5; ++world) {
        // For world 3 this gives "Levels/e3", which yields "Levels/e3l7.xml" and
        // "Levels/e3land_fog.xml".
        const std::string prefix = "Levels/e" + std::to_string(world);
        for (int episode = 1; episode <= 10; ++episode)
            files[prefix + "l" + std::to_string(episode) + ".xml"] =
                Level(R"(<Egg sEntityName="Scout" p3Position="0,-50,0" p3Rotation="0,0,0" sBonusName="Bolt"/>)" "\n");
        // Two eggs at different positions; one fault moves the second onto the first to trigger
        // the looping-list report.
        files[prefix + "land_fog.xml"] = Level(R"(<Egg sEntityName="Scout" p3Position="0,0,-3" p3Rotation="0,0,0"/>
<Egg sEntityName="Scout" p3Position="0,-20,-3" p3Rotation="0,0,0"/>
)");
        files[prefix + "land_planets.xml"] = Level("");
        // Worlds 2 to 5 get an opening scene, and MissingFilesAreNamed removes World4.
        if (world > 1)
            files["Scenes/World" + std::to_string(world) + ".xml"] = Scene();
    }
    return files;
}

// Written to the second folder of every run; the X file names Hull.tga as a texture, which
// MissingFilesAreNamed removes.
const std::map<std::string, std::string> kGenerated = {
    {"Sound/click.wav", "RIFF"},
    {"Music/action.ogg", "OggS"},
    {"Fonts/Menu.lbm", "font"},
    {"Models/Ship.x", "xof 0303txt 0032\nMaterial { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"Hull.tga\"; } }\n"},
    {"Models/Hull.tga", "tga"},
};

// Two temporary folders, one holding the sources and one holding kGenerated, written in full on
// construction.
struct tContent {
    TempFolder content;
    TempFolder generated;
    explicit tContent(const std::map<std::string, std::string>& sources) {
        for (const auto& [file, text] : sources)
            content.WriteText(file, text);
        for (const auto& [file, text] : kGenerated)
            generated.WriteText(file, text);
    }
    // Passes the content folder, then the generated folder, each single-quoted.
    tRun Run() const { return Check("'" + content.Host() + "' '" + generated.Host() + "'"); }
};

TEST(ContentCheck, ContentThatHoldsTogetherPasses) {
    const tRun run = tContent(ValidContent()).Run();
    // Passing means exit code 0 and not a single report line.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "");
}

// One fault each: the file, the text replaced in it (every occurrence), and what the report
// line says.
struct tFault {
    // Key into ValidContent's map; it must exist there, or files[] would insert an empty file.
    const char* file;
    const char* from;
    const char* to;
    // A substring the report must contain; some entries give only part of the line.
    const char* line;
};

// Each entry is applied alone to a fresh copy of the valid content, so each expected line comes
// from one change.
const tFault kFaults[] = {
    {"Models/Ship.xml", "Ship.x", "Hull.x", "Models/Ship.xml: FileName (line 1): X file \"Models/Hull.x\" does not exist"},
    {"Entities/Ship.xml", "Model FileName=\"Ship.xml\"", "Model FileName=\"Fighter.xml\"",
     "Entities/Ship.xml: Model (line 2): model \"Models/Fighter.xml\" does not exist"},
    {"Levels/e1l4.xml", "sEntityName=\"Scout\"", "sEntityName=\"Scuot\"",
     "Levels/e1l4.xml: Egg (line 3): entity \"Scuot\" is not in AllEntities.xml"},
    {"Entities/Menu/Play.xml", "sNextID=\"Main\\Play\"", "sNextID=\"Main\\Quit\"",
     "Entities/Menu/Play.xml: AI \"CAIButton\" (line 6): sNextID \"Main\\Quit\", a control ID that no dialog has"},
    {"Entities/Menu/Play.xml", "sOwnerID=\"Main\"", "sOwnerID=\"Mian\"",
     "Entities/Menu/Play.xml: AI \"CAIButton\" (line 6): sOwnerID \"Mian\", which no dialog entity defines"},
    {"Entities/Menu/Main.xml", "CAIMainDialog", "CAIExitDialog",
     "Entities/Menu/Main.xml: AI \"CAIExitDialog\" (line 3): CAIExitDialog looks up the control \"Exit\\Yes\", a "
     "control ID that no dialog has"},
    {"AllEntities.xml", "<Entity Name=\"Menu Main\"", "<Entity Name=\"scout\" FileName=\"Scout.xml\"/><Entity Name=\"X\"",
     "AllEntities.xml: Entity \"scout\" (line 6): duplicate entity name \"scout\"; the game keeps the first"},
    {"Weapons/Zevezodoz/3.xml", "  <Level><Shot sShotEntity=\"Bolt\" iDelay=\"3\" sPlaySound=\"Click\"/></Level>\n</Weapon>",
     "</Weapon>", "Weapons/Zevezodoz/3.xml: Weapon \"Laser\" (line 1): has 4 levels; a weapon has 5"},
    {"Weapons/Zevezodoz/Rocket.xml", "iDelay=\"3\"", "iDelay=\"0\"",
     "Weapons/Zevezodoz/Rocket.xml: Shot (line 2): iDelay \"0\": a rocket repeats after one tick or more"},
    {"Weapons/Zevezodoz/Rocket.xml", "iDelay=\"3\"", "iDelay=\"-1\"", "Shot (line 2): iDelay \"-1\": a rocket repeats"},
    {"Weapons/Zevezodoz/2.xml", "iDelay=\"3\"", "iDelay=\"0\"",
     "Weapons/Zevezodoz/2.xml: Shot (line 2): iDelay \"0\": a laser shot repeats after one tick or more, or is -1"},
    {"Levels/e1land_fog.xml", "0,-20,-3", "0,0,-3",
     "Levels/e1land_fog.xml: EggList (line 2): a looping list needs eggs at two or more distances"},
    {"Levels/e1l10.xml", "Level>", "Stage>", "Levels/e1l10.xml: Stage (line 1): the root must be Level"},
    {"Entities/Menu/Play.xml", "Value=\"Play\"", "Value=\"Plya\"",
     "Entities/Menu/Play.xml: sDefaultText (line 2): text \"Plya\" is not in Localisation.xml"},
    {"Entities/Menu/Play.xml", "sButtonClickSound=\"Click\"", "sButtonClickSound=\"Clack\"",
     "sButtonClickSound names sound \"Clack\", which Sound/AllSounds.xml lacks"},
    {"Entities/Menu/Play.xml", "sFontName=\"Menu\"", "sFontName=\"Title\"",
     "Entities/Menu/Play.xml: Entity \"Play\" (line 1): sFontName names font \"Title\", which Fonts/AllFonts.xml lacks"},
    {"Entities/Menu/Play.xml", "LoadScene(Game.xml)", "LoadScene(Gmae.xml)",
     "scene of message \"LoadScene(Gmae.xml)\": \"Scenes/Gmae.xml\" does not exist"},
    {"Entities/Menu/Play.xml", "LoadLevel(1,1)", "LoadLevel(6,1)", "level of message \"LoadLevel(6,1)\": \"Levels/e6l1.xml\""},
    {"Entities/Menu/Play.xml", "action.ogg", "battle.ogg", "music of message \"MusicStart(battle.ogg,CrossFade)\""},
    {"Entities/Menu/Play.xml", "LoadScene(Game.xml)", "LoadSecne(Game.xml)", "unknown message \"LoadSecne(Game.xml)\""},
    {"Entities/Scout.xml", "CAIFSM", "CAIFMS", "Entities/Scout.xml: AI \"CAIFMS\" (line 4): unregistered behaviour class"},
    {"Entities/Scout.xml", "Scout.lua", "Scuot.lua", "script \"Scripts/Scuot.lua\" does not exist"},
    {"Entities/Scout.xml", "sDeathSounds=\"Click\"", "sDeathSounds=\"Click;Boom\"", "names sound \"Boom\""},
    {"Scripts/Scout.lua", "end", "", "Scripts/Scout.lua: script: Scripts/Scout.lua:4: 'end' expected"},
    {"Scripts/Scout.lua", "\"Click\"", "\"Clock\"", "Scripts/Scout.lua: PlaySoundByName: sound \"Clock\" is not in"},
    {"Sound/AllSounds.xml", "click.wav", "clack.wav", "Sound/AllSounds.xml: Sound \"Click\" (line 1): file \"Sound/clack.wav\" does not exist"},
    {"Scenes/StartUp.xml", "Menu Main", "Menu Mian", "Scenes/StartUp.xml: Entity \"Menu Mian\" (line 1): entity"},
    {"Entities/Menu/Main.xml", "AIList>", "AILst>", "Entities/Menu/Main.xml: Entity \"Menu Main\" (line 1): no AIList"},
    {"Options.xml", "<Options/>", "<Options>", "Options.xml: document: not well-formed XML"},
};

TEST(ContentCheck, EachFaultIsOneClearLine) {
    for (const tFault& fault : kFaults) {
        std::map<std::string, std::string> files = ValidContent();
        std::string& text = files[fault.file];
        const std::string from = fault.from;
        // Stops the test if the table's `from` text is no longer in the file, since the
        // replacement would then do nothing and the check would prove nothing.
        ASSERT_NE(text.find(from), std::string::npos) << fault.file << ": " << from;
        // Resumes the search after the inserted text, so a `to` that contains `from` is not
        // replaced again; with an empty `to`, as for "end" in Scout.lua, the search restarts at
        // the same place.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + std::strlen(fault.to)))
            text.replace(at, from.size(), fault.to);
        const tRun run = tContent(files).Run();
        // Content faults give exit code 1, and usage errors give 2.
        EXPECT_EQ(run.exitCode, 1) << fault.line;
        EXPECT_NE(run.output.find(fault.line), std::string::npos) << "wanted: " << fault.line << "\ngot:\n" << run.output;
    }
}

TEST(ContentCheck, MissingFilesAreNamed) {
    // A game file, an episode, a world's opening scene, a generated sound and a texture an X file
    // names gone.
    std::map<std::string, std::string> files = ValidContent();
    // Removed from the map before tContent writes anything, so these files never exist.
    files.erase("Scenes/GameOver.xml");
    files.erase("Levels/e3l7.xml");
    files.erase("Scenes/World4.xml");
    tContent content(files);
    // Generated files are removed after the constructor has written all of kGenerated.
    stdfs::remove(content.generated.Host() + "/Sound/click.wav");
    stdfs::remove(content.generated.Host() + "/Models/Hull.tga");
    const tRun run = content.Run();
    EXPECT_EQ(run.exitCode, 1);
    for (const char* line : {"Scenes/GameOver.xml: document: missing; the game opens it by name",
                             "Levels/e3l7.xml: document: missing: world 3 needs episodes 1 to 10",
                             "Scenes/World4.xml: document: missing: world 4 needs the scene that opens it",
                             "Sound/AllSounds.xml: Sound \"Click\" (line 1): file \"Sound/click.wav\" does not exist",
                             "Models/Ship.xml: FileName (line 1): texture \"Hull.tga\" of Models/Ship.x does not exist"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\ngot:\n" << run.output;
}

TEST(ContentCheck, CutOffFilesAreReportedNeverCrash) {
    // Every file cut at a third and at two thirds of its length: a report, never a crash.
    for (const double cut : {1.0 / 3, 2.0 / 3}) {
        std::map<std::string, std::string> files = ValidContent();
        for (auto& [file, text] : files)
            text.resize(static_cast<size_t>(static_cast<double>(text.size()) * cut));
        const tRun run = tContent(files).Run();
        EXPECT_EQ(run.exitCode, 1) << "cut at " << cut;
        EXPECT_NE(run.output.find("not well-formed XML"), std::string::npos) << run.output;
    }
}

TEST(ContentCheck, BadUsageIsExitTwo) {
    // No arguments at all, and a content folder that does not exist, are both usage errors, not
    // content faults.
    EXPECT_EQ(Check("").exitCode, 2);
    EXPECT_EQ(Check("/nonexistent/content").exitCode, 2);
}

TEST(ContentCheck, ShippedContentPasses) {
    const char* source = std::getenv("VL_SOURCE_DIR");
    const char* game = std::getenv("VL_GAME_DIR");
    // The test needs both variables; without them it stops rather than checking a wrong path.
    ASSERT_TRUE(source && game);
    const stdfs::path build = stdfs::path(game).parent_path();
    // Three folders: the source content, the build's generated content under content/grp, and the
    // game folder itself.
    const tRun run = Check("'" + (stdfs::path(source) / "content").string() + "' '" +
                           (build / "content" / "grp").string() + "' '" + game + "'");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "");
}

} // namespace
