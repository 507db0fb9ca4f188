/*
 * Builds a weapon from its XML file as an ordered list of levels, each holding the shots that
 * level fires. Load clears the weapon, resolves the path under the module folder and takes the
 * root node from the XML cache. It then walks the "Level" children in file order and, inside each,
 * the "Shot" children. ReadShot turns each shot node into a tWeaponShotInfo, and CheckShot keeps
 * or drops it for the weapon's kind, logging why. GetLevel gives bounds-checked access to the
 * result.
 */
#include "game/Weapon.h"


#include "data/Paths.h"
#include "data/Xml.h"
#include "data/XmlCache.h"
#include "entities/behaviours/Lifetime.h"
#include "log/DebugLog.h"

namespace {

// Rotation X, then Y, then Z, then the position; the angles are read as degrees / 180 * pi.
Matrix4 ShotPlacement(const Vec3& position, const Vec3& degrees) {
    // Degrees times pi/180: 90 becomes pi/2.
    const float toRadians = (1.0f / 180.0f) * kPi;
    Matrix4 m = Matrix4::RotationX(degrees.x * toRadians) * Matrix4::RotationY(degrees.y * toRadians) *
                Matrix4::RotationZ(degrees.z * toRadians);
    // The translation is set after the three rotations are multiplied, so the angles never move
    // the position.
    m.SetTranslation(position);
    return m;
}

// Only the sound list checks whether its attribute was found; it is split into names only when
// "sPlaySound" is present.
tWeaponShotInfo ReadShot(const enXml& node) {
    tWeaponShotInfo shot;
    node.GetIntAttribute("iDelay", shot.delay);
    node.GetIntAttribute("iEnergy", shot.energy);
    node.GetStringAttribute("sShotEntity", shot.shotEntity);
    std::string sounds;
    if (node.GetStringAttribute("sPlaySound", sounds))
        AppendNameList(sounds, shot.sounds);
    Vec3 position, rotation;
    node.GetVector3Attribute("p3Position", position);
    node.GetVector3Attribute("p3Rotation", rotation);
    shot.placement = ShotPlacement(position, rotation);
    node.GetBoolAttribute("bChild", shot.child);
    return shot;
}

} // namespace

// With 3 levels, indices 0..2 return a level, and -1 or 3 return nullptr; the size is cast to int
// so a negative index compares as signed.
const CWeapon::tLevel* CWeapon::GetLevel(int index) const noexcept {
    if (index < 0 || index >= static_cast<int>(m_levels.size()))
        return nullptr;
    return &m_levels[static_cast<size_t>(index)];
}

bool CWeapon::CheckShot(const tWeaponShotInfo& shot, eKind kind, int levelIndex, int shotIndex) const {
    CDebugLog& log = CDebugLog::GetInstance();
    // A held rocket trigger fires every shot whose delay divides the tick count: -1 divides all
    // of them and would spend a rocket every tick.
    if (kind == eKind::Rocket && shot.delay == -1) {
        log.WriteLevel(2, "Warning: Weapon %s Level %i Shot %i: delay -1 is not allowed for rockets. Skipping.",
                       m_name.c_str(), levelIndex, shotIndex);
        return false;
    }
    // A delay-0 shot is kept: it is only worth a warning, unlike the rocket case above.
    if (shot.delay == 0)
        log.WriteLevel(2, "Warning: Weapon %s Level %i Shot %i has delay 0: it fires only when the trigger goes down.",
                       m_name.c_str(), levelIndex, shotIndex);
    return true;
}

bool CWeapon::Load(std::string_view path, eKind kind) {
    // Clearing comes first, so a failed load leaves nothing behind and a second Load does not
    // append to the first.
    m_levels.clear();
    m_name.clear();
    const std::string fullPath = GetModuleFolder() + std::string(path);
    const enXml* root = XmlCache::GetInstance().Get(fullPath);
    if (!root)
        return false;
    if (!root->NameIs("Weapon")) {
        CDebugLog::GetInstance().WriteLevel(1, "Failed to create Weapon by XML: %s -- tag name must be \"Weapon\".",
                                            fullPath.c_str());
        return false;
    }
    root->GetStringAttribute("Name", m_name);
    for (const enXml* levelNode = root->GetFirstChild(); levelNode; levelNode = levelNode->GetNextSibling()) {
        if (levelNode->GetName() != "Level")
            continue;
        // Taken before emplace_back, so it is the 0-based index of the level being added, as used
        // in the log messages.
        const int levelIndex = static_cast<int>(m_levels.size());
        // The level is added before its shots are read, so a level whose shots are all rejected
        // stays as an empty entry and later levels keep their file positions.
        tLevel& level = m_levels.emplace_back();
        int shotIndex = 0;
        for (const enXml* shotNode = levelNode->GetFirstChild(); shotNode; shotNode = shotNode->GetNextSibling()) {
            if (shotNode->GetName() != "Shot")
                continue;
            tWeaponShotInfo shot = ReadShot(*shotNode);
            // shotIndex advances for rejected shots too, so logged indices match the order of the
            // Shot nodes in the file.
            if (CheckShot(shot, kind, levelIndex, shotIndex++))
                level.push_back(std::move(shot));
        }
        if (level.empty())
            CDebugLog::GetInstance().WriteLevel(2, "Warning: Weapon %s Level %i has no shots.", m_name.c_str(),
                                                levelIndex);
    }
    if (m_levels.empty())
        CDebugLog::GetInstance().WriteLevel(2, "Warning: Weapon %s has no levels.", m_name.c_str());
    // Success does not need any levels or shots; those cases are only logged.
    return true;
}
