/*
 * Holds the game-rule behaviours of the player ship, all working on the broker's "Zevezodoz"
 * subtree. CAIStartGame copies the chosen difficulty's data into that subtree when it is
 * constructed and kills its carrier on its first tick. CAIProcessZevezodozMessages reads the
 * tick's messages and turns each bonus into broker changes plus score through the game manager,
 * using saturating additions. CAIRestoreZevezodozEnergy adds a fixed share of the maximum energy
 * each tick until the energy is full.
 */
#include "game/ZevezodozBehaviours.h"

#include <algorithm>
#include <cstdio>

#include "core/Saturate.h"
#include "data/Broker.h"
#include "data/MessageQueue.h"
#include "data/Xml.h"
#include "data/XmlValue.h"
#include "entities/Entity.h"
#include "game/GameManager.h"

namespace {

// The data sections of the three difficulties.
const char* DifficultySection(int difficulty) {
    // Difficulty levels 0..2 map to their sections; any other value gives nullptr, so no data is
    // copied.
    switch (difficulty) {
    case 0:
        return "Easy";
    case 1:
        return "Normal";
    case 2:
        return "High";
    default:
        return nullptr;
    }
}

void AddScore(int points) {
    gaGameManager::GetInstance().AddScore(points);
}

// The value starts at 0, which is what is returned unless the lookup writes one.
int ReadInt(const enXml& node, const char* path) {
    int value = 0;
    node.GetIntSubParameter(path, value);
    return value;
}

// "Zevezodoz\State\Rockets\Rocket%i\iNumber" and its laser sibling, formatted without the heap.
struct tIndexedPath {
    // snprintf truncates anything longer than 63 characters and still terminates the text.
    char text[64];
    tIndexedPath(const char* format, int index) { std::snprintf(text, sizeof text, format, index); }
};

// The array order sets each rocket's number: Strait is 1 and Nuke is 5.
constexpr eMessageType kRocketBonuses[] = {eMessageType::BonusStrait, eMessageType::BonusSmart,
                                           eMessageType::BonusMedusa, eMessageType::BonusSwarm,
                                           eMessageType::BonusNuke};

// 1..5 for a rocket bonus, else 0.
int RocketBonusType(eMessageType type) {
    // BonusMedusa sits at index 2 and yields 3, so it addresses "Rocket3".
    for (int i = 0; i < 5; ++i)
        if (kRocketBonuses[i] == type)
            return i + 1;
    return 0;
}

} // namespace

CAIStartGame::CAIStartGame(const enXml& node) : C_AI(node) {
    const char* section = DifficultySection(gaGameManager::GetInstance().GetDifficultyLevel());
    // If any step of the lookup is missing, the broker is left untouched.
    const enXml* difficulty = section ? node.FindChild(section) : nullptr;
    const enXml* source = difficulty ? difficulty->FindChild("ZevezodozBroker") : nullptr;
    if (!source)
        return;
    enXml* ship = GetBroker().FindNode("Zevezodoz", true);
    // The old children are deleted first, so the difficulty's data replaces the ship state rather
    // than merging with it.
    ship->DeleteChildren();
    for (const enXml* child = source->GetFirstChild(); child; child = child->GetNextSibling())
        ship->AddChild(child->Clone().release());
}

void CAIStartGame::Tick() {
    if (entity)
        entity->Kill();
}

void CAIProcessZevezodozMessages::Tick() {
    for (const tMessage& message : CMessagesBroker::GetInstance().GetCurrentMessages())
        Apply(message);
}

void CAIProcessZevezodozMessages::Apply(const tMessage& message) {
    CBroker& broker = GetBroker();
    // n is the message's integer argument, or 0 when it has none; most bonuses read n <= 0 as "use
    // the default amount".
    const int n = message.arguments.empty() ? 0 : ParseXmlInt(message.arguments.c_str());
    switch (message.type) {
    case eMessageType::BonusRestoreHealth: {
        enXml& hitPoints = *broker.FindNode("Zevezodoz\\HitPoints", true);
        // A positive n queues a partial heal in iAdditionalHPs. Otherwise a full restore is
        // requested by writing iTotalMaxHPs into iInitialHPs, which the life-time behaviour uses
        // to rebuild the parts.
        if (n > 0)
            hitPoints.SetIntSubParameter("iAdditionalHPs", n);
        else
            hitPoints.SetIntSubParameter("iInitialHPs", ReadInt(hitPoints, "iTotalMaxHPs"));
        AddScore(kBonusScore);
        return;
    }
    case eMessageType::BonusRestoreEnergy: {
        enXml* weapons = broker.FindNode("Zevezodoz\\Weapons");
        int energy = 0, maxEnergy = 0;
        // Energy changes only when both values can be read, but the score is added either way.
        if (weapons && weapons->GetIntSubParameter("iEnergy", energy) &&
            weapons->GetIntSubParameter("iMaxEnergy", maxEnergy))
            weapons->SetIntSubParameter("iEnergy",
                                        n > 0 ? std::min(SaturatingAdd(energy, n), maxEnergy) : maxEnergy);
        AddScore(kBonusScore);
        return;
    }
    case eMessageType::BonusImmortal: {
        enXml& state = *broker.FindNode("Zevezodoz\\State", true);
        state.SetBoolSubParameter("bImmortal", true);
        state.SetBoolSubParameter("bImmortalSphereVisible", true);
        state.SetIntSubParameter("iImmortalTimer", n > 0 ? n : kBonusImmortalTicks);
        AddScore(kBonusScore);
        return;
    }
    case eMessageType::BonusLife:
        broker.SetIntSubParameter("Zevezodoz\\State\\iLives",
                                  SaturatingAdd(ReadInt(broker, "Zevezodoz\\State\\iLives"), n > 0 ? n : 1));
        AddScore(kBonusScore);
        return;
    case eMessageType::BonusMoney:
        // Money adds n as score and nothing else; it does not add the fixed bonus score.
        AddScore(n);
        return;
    case eMessageType::BonusModificator: {
        // iLaserType is 0-based and the state paths are 1-based, so type 0 updates "Laser1".
        const int laser = ReadInt(broker, "Zevezodoz\\Weapons\\iLaserType") + 1;
        const tIndexedPath path("Zevezodoz\\State\\Lasers\\Laser%i\\iLevel", laser);
        int level = 1;
        broker.GetIntSubParameter(path.text, level);
        // A missing level counts as 1. From level 4 with n 3: min(7, 5) = 5, and 4 is stored as
        // the 0-based iLaserLevel.
        level = std::min(SaturatingAdd(level, n > 0 ? n : 1), kMaxLaserLevel);
        broker.SetIntSubParameter(path.text, level);
        broker.SetIntSubParameter("Zevezodoz\\Weapons\\iLaserLevel", level - 1);
        AddScore(kBonusScore);
        return;
    }
    default:
        break;
    }
    // Message types not handled above end here; those that are not rocket bonuses give 0 and are
    // ignored without score.
    const int type = RocketBonusType(message.type);
    if (type == 0)
        return;
    const tIndexedPath path("Zevezodoz\\State\\Rockets\\Rocket%i\\iNumber", type);
    // A negative bonus takes rockets away, but never more than there are.
    broker.SetIntSubParameter(path.text, std::max(0, SaturatingAdd(ReadInt(broker, path.text), n)));
    AddScore(kBonusScore);
    // When the selected rocket type (0-based, so type 0 checks Rocket1) has none left, the
    // selection moves to the rocket just picked up.
    const int current = ReadInt(broker, "Zevezodoz\\Weapons\\iRocketType");
    if (ReadInt(broker, tIndexedPath("Zevezodoz\\State\\Rockets\\Rocket%i\\iNumber", current + 1).text) <= 0)
        broker.SetIntSubParameter("Zevezodoz\\Weapons\\iRocketType", type - 1);
}

CAIRestoreZevezodozEnergy::CAIRestoreZevezodozEnergy(const enXml& node) : C_AI(node) {
    float speed = 1.0f;
    switch (gaGameManager::GetInstance().GetDifficultyLevel()) {
    case 0:
        node.GetFloatAttribute("fSpeedEasy", speed);
        break;
    case 1:
        node.GetFloatAttribute("fSpeedNormal", speed);
        break;
    case 2:
        node.GetFloatAttribute("fSpeedHigh", speed);
        break;
    default:
        break;
    }
    // The speed scales a base rate of 1/3000 of the maximum per tick.
    m_rate = speed * (1.0f / 3000.0f);
}

void CAIRestoreZevezodozEnergy::Tick() {
    enXml* weapons = GetBroker().FindNode("Zevezodoz\\Weapons");
    int energy = 0, maxEnergy = 0;
    if (!weapons || !weapons->GetIntSubParameter("iEnergy", energy) ||
        !weapons->GetIntSubParameter("iMaxEnergy", maxEnergy) || energy >= maxEnergy)
        return;
    // The share is truncated and then raised to at least 1: with maximum 1000 and speed 1.0,
    // 1000/3000 truncates to 0, so the step is 1.
    const int step = std::max(1, static_cast<int>(static_cast<float>(maxEnergy) * m_rate));
    // The early return above means this only runs below the maximum, and min keeps the result from
    // passing it.
    weapons->SetIntSubParameter("iEnergy", std::min(energy + step, maxEnergy));
}
