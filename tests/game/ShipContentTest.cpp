// The game's own weapon files, converted as the content build does: five lasers of five levels,
// the rocket types in the order their bonuses count them, and every shot a catalogue entity
// whose file exists.

#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ShipFixture.h"
#include "data/Paths.h"
#include "entities/EntityManager.h"
#include "game/Weapon.h"
#include "platform/FileSystem.h"
#include "support/XmlFixture.h"

namespace {

// SetUp copies the game's real entity and weapon XML files and its catalogue into the temporary
// folder through WriteFile, keeping their paths relative to the content folder.
class ShipContentTest : public ShipTest {
protected:
    void SetUp() override {
        ShipTest::SetUp();
        const char* source = std::getenv("VL_SOURCE_DIR");
        // The VL_SOURCE_DIR environment variable must be set. Otherwise the assertion stops the
        // test before any file is read.
        ASSERT_NE(nullptr, source) << "VL_SOURCE_DIR names the source tree";
        const std::filesystem::path content = std::filesystem::path(source) / "content";
        for (const char* folder : {"Entities", "Weapons"})
            for (const auto& entry : std::filesystem::recursive_directory_iterator(content / folder))
                Convert(content, entry.path());
        Convert(content, content / "AllEntities.xml");
    }

    // Anything but .xml is skipped. generic_string gives the relative path forward slashes.
    void Convert(const std::filesystem::path& content, const std::filesystem::path& file) const {
        if (file.extension() != ".xml")
            return;
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        WriteFile(std::filesystem::relative(file, content).generic_string(), text.str());
    }

    // Every shot of the weapon names a catalogue entity whose file is there.
    static void ExpectShotsExist(const CWeapon& weapon) {
        enEntityManager& manager = enEntityManager::GetInstance();
        for (const CWeapon::tLevel& level : weapon.GetLevels())
            for (const tWeaponShotInfo& shot : level) {
                bool found = false;
                for (const auto& record : manager.GetRegistry())
                    if (record.Name == shot.shotEntity) {
                        found = true;
                        std::string lbm = record.FileName;
                        lbm.replace(lbm.size() - 3, 3, "lbm");
                        EXPECT_TRUE(FileSystem::Exists(lbm)) << lbm;
                    }
                EXPECT_TRUE(found) << weapon.GetName() << ": " << shot.shotEntity;
                EXPECT_NE(0, shot.delay) << weapon.GetName();
            }
    }
};

TEST_F(ShipContentTest, FiveLasersOfFiveLevelsAndTheFiveRocketTypesInOrder) {
    for (int i = 1; i <= 5; ++i) {
        CWeapon laser;
        // Loads lasers 1 to 5. Each must have five levels, and no level may be empty.
        ASSERT_TRUE(laser.Load("Weapons\\Zevezodoz\\" + std::to_string(i) + ".xml")) << i;
        ASSERT_EQ(5u, laser.GetLevels().size()) << laser.GetName();
        for (const CWeapon::tLevel& level : laser.GetLevels())
            EXPECT_FALSE(level.empty()) << laser.GetName();
        ExpectShotsExist(laser);
    }
    CWeapon rockets;
    ASSERT_TRUE(rockets.Load("Weapons\\Zevezodoz\\Rocket.xml", CWeapon::eKind::Rocket));
    // The order of the rocket levels must match this list, checked by the first shot's entity of
    // each level.
    const char* types[] = {"Rocket Strait", "Rocket Smart", "Rocket Medusa", "Rocket Swarm", "Rocket Nuke"};
    ASSERT_EQ(std::size(types), rockets.GetLevels().size());
    for (size_t i = 0; i < std::size(types); ++i) {
        ASSERT_FALSE(rockets.GetLevels()[i].empty());
        EXPECT_EQ(types[i], rockets.GetLevels()[i][0].shotEntity);
    }
    ExpectShotsExist(rockets);
    // Fails if loading logged any warning, and prints the whole log.
    EXPECT_EQ(Log().find("Warning"), std::string::npos) << Log();
}

} // namespace
