#pragma once

// Commands between parts of the game travel as short texts such as "LoadScene(StartUp.xml)" or
// "LoadLevel(1,1)". A text is parsed once, when posted, into a type and an argument text and
// queued; once per game tick (first step of the entity manager's tick) the oldest pending
// message becomes the one "current" message, and every handler polls the current list during
// that tick. Nobody subscribes.

#include <cstdint>
#include <list>
#include <string>
#include <string_view>

#include "core/Singleton.h"

class enXml;

// Message types; the numbers are stable (7 and 14 are unassigned).
enum class eMessageType : int32_t {
    Unknown = 0,
    ResetScene = 1,
    LoadScene = 2,
    LoadLevel = 3,
    ClearLevel = 4,
    StopGame = 5,
    LoadGame = 6,
    ReplayLastEpisode = 8,
    ExitApplication = 9,
    FrontendStart = 10,
    FrontendStop = 11,
    FrontendSwitchDialog = 12,
    ButtonPressed = 13,
    OpenHighScoreLink = 15,
    OpenLocalLink = 16,
    OpenWebLink = 17,
    MusicStart = 18,
    MusicStop = 19,
    TextMessage = 20,
    BonusRestoreHealth = 1000,
    BonusRestoreEnergy = 1001,
    BonusImmortal = 1002,
    BonusLife = 1003,
    BonusMoney = 1004,
    BonusStrait = 1005,
    BonusSmart = 1006,
    BonusMedusa = 1007,
    BonusSwarm = 1008,
    BonusNuke = 1009,
    BonusModificator = 1010,
};

struct tMessage {
    eMessageType type = eMessageType::Unknown;
    // Text between the parentheses, possibly empty; spaces are kept.
    std::string arguments;
};

using tMessageList = std::list<tMessage>;

class CMessagesBroker : public tmSingleton<CMessagesBroker> {
public:
    CMessagesBroker() = default;
    virtual ~CMessagesBroker() = default;
    CMessagesBroker(const CMessagesBroker&) = delete;
    CMessagesBroker& operator=(const CMessagesBroker&) = delete;

    // "Name" or "Name(arguments)"; the name is matched ignoring case. Anything else, or an
    // unknown name, is logged at level 2 and gives type Unknown. The empty text gives Unknown
    // silently.
    [[nodiscard]] static tMessage ParseMessage(std::string_view text);
    // Name of a type as the table spells it ("Unknown" for numbers outside the table).
    [[nodiscard]] static const char* GetTypeName(eMessageType type) noexcept;

    // Parses and queues; a text that fails to parse still takes its turn as Unknown.
    void PostText(std::string_view text);
    void PostMessage(const tMessage& message);
    // Queues every message of the list, in list order.
    void PostMessages(const tMessageList& messages);

    // Appends, in document order, the parsed "Value" of every child of `element` named
    // `childName` (ignoring case). A child without "Value" gives an Unknown message, silently.
    static void ReadMessageList(const enXml& element, std::string_view childName, tMessageList& list);

    // Once per game tick: empties the current list, then moves the oldest pending message into it.
    void DeliverNext();
    [[nodiscard]] const tMessageList& GetCurrentMessages() const noexcept { return m_current; }
    [[nodiscard]] size_t GetPendingCount() const noexcept { return m_pending.size(); }
    // Queued and not yet current, oldest first.
    [[nodiscard]] const tMessageList& GetPendingMessages() const noexcept { return m_pending; }

private:
    tMessageList m_pending;
    tMessageList m_current;
};
