// The rules of the content check for each kind of file: entities and their behaviours, scenes,
// levels, weapons, models, scripts, and the files and menu IDs the game itself asks for.

#include <cmath>
#include <cstdlib>
#include <regex>
#include <set>

#include <lua.hpp>

#include "CheckPaths.h"
#include "ContentCheck.h"
#include "entities/AIFactory.h"

namespace {

// Control and dialog IDs each menu class looks up by name: the data must define them.
struct tDialogNeeds {
    // Compared exactly, case included, with an AI element's Name in CheckAI.
    const char* dialogClass;
    // Looked up lower-cased in m_controls, so "NewGame\\Ok" also matches an sID written
    // "newgame\\ok".
    std::vector<const char*> controls;
    std::vector<const char*> dialogs;
};

// CheckAI turns each listed control and dialog of a matching class into a tIdReference. Only
// ResolveIds tests them, after every document has registered its IDs, so a dialog may name IDs
// defined in a file that is read later.
const tDialogNeeds kDialogNeeds[] = {
    {"CAINewGameDialog", {"NewGame\\Ok", "NewGame\\Difficulty"}, {"ReplaceProfile"}},
    {"CAILoadGameDialog", {"LoadGame\\ListBox", "LoadGame\\Load"}, {}},
    {"CAIHighScoresDialog", {"HighScores\\ListBox"}, {}},
    {"CAIGameOverDialog", {"GameOver\\Yes", "GameOver\\No"}, {"HighScores"}},
    {"CAIExitDialog", {"Exit\\Yes", "Exit\\No"}, {}},
    {"CAIOptionsDialog",
     {"Options\\Resolution", "Options\\Frequency", "Options\\FullScreen", "Options\\RenderShadows",
      "Options\\ActivateJoystick", "Options\\Keyboard", "Options\\Mouse", "Options\\Joystick", "Options\\Back",
      "Options\\Apply", "Options\\MusicVolume", "Options\\SoundVolume"},
     {"Main"}},
    {"CAIConfigureKeyboardDialog",
     {"ConfigKeyboard\\Back", "ConfigKeyboard\\Ok", "ConfigKeyboard\\Reset", "ConfigKeyboard\\Sensivity"},
     {"Options"}},
    {"CAIConfigureMouseDialog", {"ConfigMouse\\Back", "ConfigMouse\\Ok", "ConfigMouse\\Reset", "ConfigMouse\\Sensivity"},
     {"Options"}},
    {"CAIConfigureJoystickDialog",
     {"ConfigJoystick\\Back", "ConfigJoystick\\Ok", "ConfigJoystick\\Reset", "ConfigJoystick\\Sensivity"},
     {"Options"}},
};

// Files the game opens by name.
constexpr const char* kGameFiles[] = {
    "AllEntities.xml",          "Localisation.xml",         "Options.xml",
    "Fonts/AllFonts.xml",       "Sound/AllSounds.xml",      "Scenes/Intro.xml",
    "Scenes/StartUp.xml",       "Scenes/Game.xml",          "Scenes/WorldInvariants.xml",
    "Scenes/NewLevel.xml",      "Scenes/Vendor.xml",        "Scenes/GameFinish.xml",
    "Scenes/GameOver.xml",      "Weapons/Zevezodoz/1.xml",  "Weapons/Zevezodoz/2.xml",
    "Weapons/Zevezodoz/3.xml",  "Weapons/Zevezodoz/4.xml",  "Weapons/Zevezodoz/5.xml",
    "Weapons/Zevezodoz/Rocket.xml",
};
// Catalogue entities the game creates by name.
constexpr const char* kGameEntities[] = {"Zevezodoz", "Health Bar"};
// Texts the game's own code shows through the localisation table.
constexpr const char* kGameTexts[] = {"Void Lancer", "Cadet", "Pilot", "Ace", "World %i Episode %i",
                                      "Completed", "%d Hz", "On", "Off"};

// CheckLevelSet expects kWorlds * kEpisodesPerWorld = 50 level files, plus two scenery files for
// each world.
constexpr int kWorlds = 5;
constexpr int kEpisodesPerWorld = 10;
// Used as the count of levels per laser and of rocket types, the minimum of armour and battery
// levels, and the exact count of Level elements in a weapon file.
constexpr int kWeaponLevels = 5;
// The exact number of LaserN children each shop difficulty must offer.
constexpr int kLasers = 5;

// Decides whether an sID goes to m_dialogs or m_controls. Any class name ending in "Dialog"
// counts, CAIShopDialog included, so its sID is a dialog ID.
bool IsDialogClass(const std::string& name) {
    return EndsWith(name, "Dialog");
}

// A linear, case-sensitive search of the behaviour factory's entries, run once for each AI
// element.
bool IsRegisteredBehaviour(const std::string& name) {
    for (int i = 0; i < GetAIFactorySize(); ++i) {
        if (name == GetAIFactoryEntry(i).name)
            return true;
    }
    return false;
}

// Accepts "x, y, z": three finite floats with a comma after each of the first two and nothing
// after the third. For example, "1, 2.5,-3" passes, while "1 2 3" and "1,2,3," fail. On failure
// `values` may be partly written.
bool ParseVector(const char* text, float (&values)[3]) {
    char* end = nullptr;
    const char* cursor = text;
    for (int i = 0; i < 3; ++i) {
        values[i] = std::strtof(cursor, &end);
        // end == cursor means no number was read; isfinite rejects the "inf" and "nan" that strtof
        // accepts.
        if (end == cursor || !std::isfinite(values[i]))
            return false;
        cursor = end;
        // Only plain spaces are skipped before a comma. strtof skips leading whitespace on its
        // own, so "1\t,2,3" fails but "1,\t2,3" passes.
        while (*cursor == ' ')
            ++cursor;
        // The short-circuit means the increment consumes a comma only after the first two numbers.
        if (i < 2 && *cursor++ != ',')
            return false;
    }
    // Anything but spaces after the third number makes the vector invalid.
    return *cursor == '\0';
}

} // namespace

void CContentCheck::CheckEntityFile(const tDocument& document) {
    const std::string& file = document.relative;
    const pugi::xml_node root = document.xml.document_element();
    // Unlike the other roots, this tag is compared case-sensitively.
    if (std::string(root.name()) != "Entity") {
        Report(file, root, "the root must be Entity (exactly): the game makes no entity of this file");
        return;
    }
    // An absent or empty sClassID is accepted.
    const std::string classId = root.attribute("sClassID").value();
    if (!classId.empty() && classId != "CEntity" && classId != "CVLEntity")
        Report(file, root, "unknown sClassID \"" + classId + "\"");
    // Because of the else-if, a text label's Model child is never checked, and an entity with
    // neither a label nor a Model gets no report here.
    if (root.attribute("bTextLabel").as_bool()) {
        if (!root.attribute("sFontName"))
            Report(file, root, "a text label without sFontName is never drawn");
        for (const pugi::xml_node& line : root.children("sDefaultText"))
            CheckText(file, line, line.attribute("Value").value());
    } else if (const pugi::xml_node model = root.child("Model")) {
        if (!model.attribute("FileName"))
            Report(file, model, "no FileName: the game refuses the entity");
        else
            RequireFile(file, model, JoinPath("Models", model.attribute("FileName").value()), "model");
    }
    // A missing SubEntityList yields no children, so the loop does nothing; comments and text
    // nodes are skipped.
    for (const pugi::xml_node& sub : root.child("SubEntityList").children()) {
        if (sub.type() != pugi::node_element)
            continue;
        if (std::string(sub.name()) != "SubEntity" || !sub.attribute("FileName"))
            Report(file, sub, "not a SubEntity with a FileName; the game skips it");
        else
            RequireFile(file, sub, ResolveBeside(file, sub.attribute("FileName").value()), "sub-entity");
    }
    // The model and the sub-entities have already been checked when this early return stops the
    // behaviour checks.
    const pugi::xml_node list = root.child("AIList");
    if (!list) {
        Report(file, root, "no AIList: the game refuses the entity");
        return;
    }
    // Elements in these two lists must be tagged AI. AIPhysics and AILifeTime are single children
    // found by their own tag and checked directly.
    for (const char* group : {"PrefixAIList", "SuffixAIList"}) {
        for (const pugi::xml_node& ai : list.child(group).children()) {
            if (ai.type() != pugi::node_element)
                continue;
            if (std::string(ai.name()) != "AI")
                Report(file, ai, std::string("not an AI; the game skips it in ") + group);
            else
                CheckAI(document, ai);
        }
    }
    for (const char* single : {"AIPhysics", "AILifeTime"}) {
        if (const pugi::xml_node ai = list.child(single))
            CheckAI(document, ai);
    }
}

void CContentCheck::CheckAI(const tDocument& document, const pugi::xml_node& ai) {
    const std::string& file = document.relative;
    const std::string name = ai.attribute("Name").value();
    // Returning here also means an sID on a nameless behaviour is never registered, so references
    // to it later fail in ResolveIds.
    if (name.empty()) {
        Report(file, ai, "a behaviour without a class Name is skipped");
        return;
    }
    // Its IDs still count, so one bad class name is one line.
    if (!IsRegisteredBehaviour(name))
        Report(file, ai, "unregistered behaviour class \"" + name + "\"");
    // IDs are keyed lower-cased, so "Main" and "main" collide.
    const std::string id = ai.attribute("sID").value();
    if (!id.empty()) {
        auto& registry = IsDialogClass(name) ? m_dialogs : m_controls;
        // emplace keeps the first registration. The duplicate report names that earlier file,
        // which depends on the order in which documents are checked.
        const auto [it, added] = registry.emplace(Lower(id), file);
        if (!added)
            Report(file, ai, "ID \"" + id + "\" is also given in " + it->second + "; the game keeps one");
    }
    if (name == "CAIShopDialog")
        CheckShopCatalogue(file, ai);
    // Class names in kDialogNeeds are distinct, so a behaviour matches at most one entry.
    for (const tDialogNeeds& needs : kDialogNeeds) {
        if (name != needs.dialogClass)
            continue;
        const std::string what = name + " looks up the ";
        for (const char* control : needs.controls)
            m_idReferences.push_back({false, control, file, Describe(file, ai), what + "control "});
        for (const char* dialog : needs.dialogs)
            m_idReferences.push_back({true, dialog, file, Describe(file, ai), what + "dialog "});
    }
}

// Counts LaserN-style children from 1 up to the first missing number. With Laser1, Laser2 and
// Laser4 the count is 2, and Laser4 is reported as coming after a gap. A null parent yields 0 with
// no reports.
int CContentCheck::CheckNumbered(const std::string& file, const pugi::xml_node& parent, const std::string& prefix) {
    int count = 0;
    while (parent.child((prefix + std::to_string(count + 1)).c_str()))
        ++count;
    std::set<std::string> seen;
    for (const pugi::xml_node& child : parent.children()) {
        const std::string name = child.name();
        int number = 0;
        // Children whose name lacks the prefix, or whose suffix ParseInt rejects, are ignored.
        if (name.compare(0, prefix.size(), prefix) != 0 || !ParseInt(name.substr(prefix.size()), number))
            continue;
        // The set is keyed by the full tag, so the first copy passes and each later copy is
        // reported.
        if (!seen.insert(name).second)
            Report(file, child, "given twice; the shop reads the first");
        else if (number < 1 || number > count)
            Report(file, child, "comes after a gap in the numbering; the shop never reads it");
    }
    return count;
}

void CContentCheck::CheckShopCatalogue(const std::string& file, const pugi::xml_node& shop) {
    // One catalogue per difficulty: a laser and a rocket type for each the ship carries, five
    // levels per laser, and at least five armour and battery levels to grow into.
    const auto expect = [&](const pugi::xml_node& at, int count, bool exact, int wanted, const std::string& what) {
        // Exact counts must match; others only need to reach `wanted`. For example, 4 armour
        // levels gives "offers 4 armour levels; at least 5 wanted".
        if (exact ? count != wanted : count < wanted)
            Report(file, at, "offers " + std::to_string(count) + " " + what + "; " + (exact ? "" : "at least ") +
                                 std::to_string(wanted) + " wanted");
    };
    // Section tags are matched case-sensitively; a missing section skips every count for that
    // difficulty.
    for (const char* difficulty : {"Easy", "Normal", "High"}) {
        const pugi::xml_node section = shop.child(difficulty);
        if (!section) {
            Report(file, shop, std::string("no ") + difficulty + " catalogue: nothing to buy at that difficulty");
            continue;
        }
        const pugi::xml_node lasers = section.child("Lasers");
        // A missing Lasers node counts as 0 and is reported as "offers 0 lasers; 5 wanted".
        expect(section, CheckNumbered(file, lasers, "Laser"), true, kLasers, "lasers");
        // Only Laser1 to Laser5 have their levels checked; a Laser6 only raises the exact laser
        // count above 5.
        for (int laser = 1; laser <= kLasers; ++laser) {
            const pugi::xml_node levels = lasers.child(("Laser" + std::to_string(laser)).c_str());
            if (levels)
                expect(levels, CheckNumbered(file, levels, "Level"), true, kWeaponLevels, "levels");
        }
        expect(section, CheckNumbered(file, section.child("Rockets"), "Rocket"), true, kWeaponLevels, "rocket types");
        expect(section, CheckNumbered(file, section.child("Armor"), "Level"), false, kWeaponLevels, "armour levels");
        expect(section, CheckNumbered(file, section.child("Battery"), "Level"), false, kWeaponLevels,
               "battery levels");
    }
}

void CContentCheck::CheckScene(const tDocument& document) {
    const std::string& file = document.relative;
    // Entity tags are matched in any case; FileName wins over Name when both are given, and its
    // path is taken under Entities/.
    for (const pugi::xml_node& entity : document.xml.document_element().child("AllEntities").children()) {
        if (entity.type() != pugi::node_element || !EqualsNoCase(entity.name(), "Entity"))
            continue;
        if (const pugi::xml_attribute fileName = entity.attribute("FileName"))
            RequireFile(file, entity, JoinPath("Entities", fileName.value()), "entity file");
        else if (const pugi::xml_attribute name = entity.attribute("Name"))
            RequireEntity(file, entity, name.value());
        else
            Report(file, entity, "an Entity with neither FileName nor Name creates nothing");
    }
}

void CContentCheck::CheckLevel(const tDocument& document) {
    const std::string& file = document.relative;
    const pugi::xml_node root = document.xml.document_element();
    if (!EqualsNoCase(root.name(), "Level")) {
        Report(file, root, "the root must be Level: the game loads no egg from it");
        return;
    }
    const pugi::xml_node eggs = root.child("EggList");
    if (!eggs) {
        Report(file, root, "no EggList: the level is empty");
        return;
    }
    // A looping list repeats after the span between its first and last key; keys differ with the
    // eggs' distance y - 2z, and a list whose eggs all share one has a span of 0.
    std::set<long> distances;
    for (const pugi::xml_node& egg : eggs.children()) {
        if (egg.type() != pugi::node_element)
            continue;
        for (const char* needed : {"sEntityName", "p3Position", "p3Rotation"}) {
            if (!egg.attribute(needed))
                Report(file, egg, std::string("an egg needs ") + needed);
        }
        float position[3];
        float rotation[3];
        // A bad position hides any rotation error on the same egg. A distance is recorded only
        // when the position parses and the rotation, if present, parses too.
        if (egg.attribute("p3Position") && !ParseVector(egg.attribute("p3Position").value(), position))
            Report(file, egg, "p3Position is not three numbers");
        else if (egg.attribute("p3Rotation") && !ParseVector(egg.attribute("p3Rotation").value(), rotation))
            Report(file, egg, "p3Rotation is not three numbers");
        else if (egg.attribute("p3Position"))
            distances.insert(std::lround((position[1] - 2.0f * position[2]) * 1000.0f));
    }
    // With no '/', rfind gives npos and npos + 1 is 0, so the whole path is used.
    const std::string name = Lower(file.substr(file.rfind('/') + 1));
    // Only names like "e3land_fog.xml", matched after lower-casing, count as looping lists.
    if (std::regex_match(name, std::regex("e[0-9]+land_fog\\.xml")) && distances.size() < 2)
        Report(file, eggs, "a looping list needs eggs at two or more distances (y - 2z) to repeat");
}

void CContentCheck::CheckLevelSet() {
    // The game plays every world from episode 1 to 10 over its own scenery, each world after the
    // first opened by the scene World<w>.xml.
    for (int world = 1; world <= kWorlds; ++world) {
        const std::string what = "world " + std::to_string(world) + " needs ";
        for (int episode = 1; episode <= kEpisodesPerWorld; ++episode) {
            if (!HasFile(LevelFile(world, episode)))
                Report(LevelFile(world, episode), "document", "missing: " + what + "episodes 1 to 10");
        }
        for (const char* kind : {"fog", "planets"}) {
            if (!HasFile(SceneryFile(world, kind)))
                Report(SceneryFile(world, kind), "document", "missing: " + what + "its scenery");
        }
        const std::string scene = "Scenes/World" + std::to_string(world) + ".xml";
        // World 1 needs no opening scene; each later world does.
        if (world > 1 && !HasFile(scene))
            Report(scene, "document", "missing: " + what + "the scene that opens it");
    }
}

void CContentCheck::CheckWeapon(const tDocument& document) {
    const std::string& file = document.relative;
    const pugi::xml_node root = document.xml.document_element();
    if (!EqualsNoCase(root.name(), "Weapon")) {
        Report(file, root, "the root must be Weapon");
        return;
    }
    // A laser shot's delay of -1 fires it once per press of the trigger; rockets repeat only.
    const bool rockets = EqualsNoCase(file.substr(file.rfind('/') + 1), "Rocket.xml");
    int levels = 0;
    // Only children tagged exactly "Level" are counted, and the count also numbers them in
    // reports.
    for (const pugi::xml_node& level : root.children("Level")) {
        ++levels;
        if (!level.child("Shot"))
            Report(file, level, "level " + std::to_string(levels) + " fires nothing");
        for (const pugi::xml_node& shot : level.children("Shot")) {
            // The default of 5 lets a shot without iDelay pass. A laser accepts -1 or 1 and up; a
            // rocket accepts only 1 and up. So "0" always fails and "-1" fails only for rockets.
            int delay = 5;
            if (shot.attribute("iDelay") && (!ParseInt(shot.attribute("iDelay").value(), delay) ||
                                             (delay < 1 && (rockets || delay != -1))))
                Report(file, shot, "iDelay \"" + std::string(shot.attribute("iDelay").value()) + "\": " +
                                       (rockets ? "a rocket repeats after one tick or more"
                                                : "a laser shot repeats after one tick or more, or is -1 (once a press)"));
            if (!shot.attribute("sShotEntity"))
                Report(file, shot, "a shot needs sShotEntity");
        }
    }
    // Too many levels and too few are both reported, since a weapon must have exactly
    // kWeaponLevels.
    if (levels != kWeaponLevels)
        Report(file, root, "has " + std::to_string(levels) + " levels; a weapon has " +
                               std::to_string(kWeaponLevels));
}

void CContentCheck::CheckModel(const tDocument& document) {
    const std::string& file = document.relative;
    const pugi::xml_node root = document.xml.document_element();
    // The root's tag is not checked; only its FileName child with a Value attribute matters.
    const pugi::xml_node geometry = root.child("FileName");
    if (!geometry || !geometry.attribute("Value")) {
        Report(file, root, "a model needs FileName (its X file)");
        return;
    }
    const std::string xFile = ResolveBeside(file, geometry.attribute("Value").value());
    RequireFile(file, geometry, xFile, "X file");
    // Textures are scanned only when the X file is present; a missing one was just reported by
    // RequireFile.
    if (HasFile(xFile))
        CheckXFileTextures(file, geometry, xFile);
    if (const pugi::xml_node texture = root.child("sCustomTexture"))
        RequireFile(file, texture, ResolveBeside(file, texture.attribute("Value").value()), "texture");
}

void CContentCheck::CheckXFileTextures(const std::string& modelFile, const pugi::xml_node& node,
                                       const std::string& xFile) {
    std::string text;
    // Only text X files are scanned: "xof " opens the header, and "txt " in bytes 8 to 11 gives
    // the format. Any other file, or one that cannot be read, is passed over silently.
    if (!ReadWholeFile(m_files.at(Lower(xFile)).host, text) || text.compare(0, 4, "xof ") != 0 ||
        text.compare(8, 4, "txt ") != 0)
        return; // binary X files hold their texture names in a form not checked here
    // Captures the quoted name after each TextureFilename block opener. Each name is resolved
    // beside the X file but reported against the model document's FileName element.
    const std::regex textureName("TextureFilename\\s*\\{\\s*\"([^\"]*)\"");
    for (std::sregex_iterator it(text.begin(), text.end(), textureName), end; it != end; ++it) {
        const std::string texture = ResolveBeside(xFile, (*it)[1].str());
        if (!HasFile(texture))
            Report(modelFile, node, "texture \"" + (*it)[1].str() + "\" of " + xFile + " does not exist");
    }
}

void CContentCheck::CheckScript(const tIndexedFile& script) {
    std::string text;
    const std::string& file = script.relative;
    if (!ReadWholeFile(script.host, text)) {
        Report(file, "script", "cannot be read");
        return;
    }
    // Each script gets a fresh Lua state, used only to compile the text and closed afterwards;
    // nothing is run.
    lua_State* lua = luaL_newstate();
    if (lua) {
        // Mode "t" rejects precompiled chunks, and the "@" chunk name makes Lua's error message
        // cite the file. On failure the message is on the stack top.
        if (luaL_loadbufferx(lua, text.data(), text.size(), ("@" + file).c_str(), "t") != LUA_OK)
            Report(file, "script", lua_tostring(lua, -1) ? lua_tostring(lua, -1) : "does not compile");
        lua_close(lua);
    }
    // Names handed to the game's functions as literal texts.
    const std::regex call("(PlaySoundByName|GetSoundByName|MakeShot|MakeShotTowardsThePlayer|SpawnEntity|"
                          "SpawnChildEntity)\\s*\\(\\s*\"([^\"]*)\"");
    // Only literal first arguments are seen; names built at run time pass unchecked.
    for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
        const std::string function = (*it)[1].str();
        const std::string name = (*it)[2].str();
        // The two SoundByName functions are looked up in the sounds catalogue; the four spawning
        // and shooting functions in the entity catalogue, both lower-cased.
        const bool sound = EndsWith(function, "SoundByName");
        if (sound ? m_sounds.count(Lower(name)) == 0 : m_entities.count(Lower(name)) == 0)
            Report(file, function, (sound ? "sound \"" + name + "\" is not in Sound/AllSounds.xml"
                                          : "entity \"" + name + "\" is not in AllEntities.xml"));
    }
}

void CContentCheck::CheckGameFiles() {
    for (const char* file : kGameFiles) {
        if (!HasFile(file))
            Report(file, "document", "missing; the game opens it by name");
    }
    // An empty entity set, as when the catalogue is absent, skips this, so a missing
    // AllEntities.xml gives one report rather than one per entity.
    if (!m_entities.empty()) {
        for (const char* entity : kGameEntities) {
            if (m_entities.count(Lower(entity)) == 0)
                Report("AllEntities.xml", "AllEntities", "entity \"" + std::string(entity) +
                                                             "\", which the game creates by name, is missing");
        }
    }
    if (m_bLocalisationRead) {
        for (const char* text : kGameTexts) {
            // Unlike IDs and catalogue names, texts are matched with their exact case.
            if (m_localised.count(text) == 0)
                Report("Localisation.xml", "Localisation", "no entry for \"" + std::string(text) +
                                                               "\", a text the game shows");
        }
    }
}

// Must run after CheckAI has seen every document, because both the references and the registries
// they are tested against fill during that pass.
void CContentCheck::ResolveIds() {
    for (const tIdReference& reference : m_idReferences) {
        const auto& registry = reference.bDialog ? m_dialogs : m_controls;
        if (registry.count(Lower(reference.id)) == 0)
            Report(reference.file, reference.element,
                   reference.what + "\"" + reference.id + "\", " +
                       (reference.bDialog ? "which no dialog entity defines" : "a control ID that no dialog has"));
    }
}
