/*
 * Turns command texts into typed messages through a name table, queues them and hands them out one
 * at a time as the current message. Posting parses at once, so parse failures are logged when a
 * message is posted. DeliverNext then moves list nodes from the pending queue to the current list,
 * and readers see that message until the next call.
 */
#include "data/MessageQueue.h"

#include <vector>

#include "core/Hash.h"
#include "data/Xml.h"
#include "log/DebugLog.h"

namespace {

// One row linking a type to its spelling. ParseMessage and GetTypeName scan the same rows.
struct tTypeName {
    eMessageType type;
    const char* name;
};

// Searched in this order; the first name that matches (ignoring case) gives the type.
constexpr tTypeName kTypeNames[] = {
    {eMessageType::Unknown, "Unknown"},
    {eMessageType::ResetScene, "ResetScene"},
    {eMessageType::LoadScene, "LoadScene"},
    {eMessageType::LoadLevel, "LoadLevel"},
    {eMessageType::ClearLevel, "ClearLevel"},
    {eMessageType::StopGame, "StopGame"},
    {eMessageType::LoadGame, "LoadGame"},
    {eMessageType::ReplayLastEpisode, "ReplayLastEpisode"},
    {eMessageType::ExitApplication, "ExitApplication"},
    {eMessageType::FrontendStart, "FrontendStart"},
    {eMessageType::FrontendStop, "FrontendStop"},
    {eMessageType::FrontendSwitchDialog, "FrontendSwitchDialog"},
    {eMessageType::ButtonPressed, "ButtonPressed"},
    {eMessageType::OpenHighScoreLink, "OpenHighScoreLink"},
    {eMessageType::OpenLocalLink, "OpenLocalLink"},
    {eMessageType::OpenWebLink, "OpenWebLink"},
    {eMessageType::MusicStart, "MusicStart"},
    {eMessageType::MusicStop, "MusicStop"},
    {eMessageType::TextMessage, "TextMessage"},
    {eMessageType::BonusRestoreHealth, "BonusRestoreHealth"},
    {eMessageType::BonusRestoreEnergy, "BonusRestoreEnergy"},
    {eMessageType::BonusImmortal, "BonusImmortal"},
    {eMessageType::BonusLife, "BonusLife"},
    {eMessageType::BonusMoney, "BonusMoney"},
    {eMessageType::BonusStrait, "BonusStrait"},
    {eMessageType::BonusSmart, "BonusSmart"},
    {eMessageType::BonusMedusa, "BonusMedusa"},
    {eMessageType::BonusSwarm, "BonusSwarm"},
    {eMessageType::BonusNuke, "BonusNuke"},
    {eMessageType::BonusModificator, "BonusModificator"},
};

tMessage ParseFailure(std::string_view text) {
    const std::string whole(text);
    // The text is copied into a std::string so it can be printed with %s, which needs the
    // terminator a string_view lacks.
    CDebugLog::GetInstance().WriteLevel(2, "WARNING! Failed to parse the following message: \"%s\"",
                                        whole.c_str());
    return {};
}

} // namespace

tMessage CMessagesBroker::ParseMessage(std::string_view text) {
    if (text.empty())
        return {};
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Splits at every '(' and ')' and drops empty pieces. "LoadLevel(1,1)" gives "LoadLevel" and
    // "1,1", while "MusicStop()" gives only "MusicStop" and so no arguments.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '(' || text[i] == ')') {
            if (i > start)
                parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // More than two pieces, as in "A(b)(c)", cannot be a name with one argument text.
    if (parts.empty() || parts.size() > 2)
        return ParseFailure(text);
    for (const tTypeName& row : kTypeNames) {
        // The row spelled "Unknown" matches too, so the text "unknown" yields the Unknown type
        // without a warning.
        if (EqualsNoCase(parts[0], row.name)) {
            tMessage message;
            message.type = row.type;
            if (parts.size() == 2)
                message.arguments.assign(parts[1]);
            return message;
        }
    }
    return ParseFailure(text);
}

const char* CMessagesBroker::GetTypeName(eMessageType type) noexcept {
    for (const tTypeName& row : kTypeNames)
        if (row.type == type)
            return row.name;
    // Types outside the table, such as the unassigned 7, fall back to this text.
    return "Unknown";
}

void CMessagesBroker::PostText(std::string_view text) {
    // A failed parse is still queued, as an Unknown message.
    m_pending.push_back(ParseMessage(text));
}

void CMessagesBroker::PostMessage(const tMessage& message) {
    m_pending.push_back(message);
}

void CMessagesBroker::PostMessages(const tMessageList& messages) {
    m_pending.insert(m_pending.end(), messages.begin(), messages.end());
}

void CMessagesBroker::ReadMessageList(const enXml& element, std::string_view childName, tMessageList& list) {
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!child->NameIs(childName))
            continue;
        const enXml::tAttribute* value = child->FindAttribute("Value");
        // A missing attribute is parsed as the empty text, which gives Unknown without a log line.
        list.push_back(ParseMessage(value ? std::string_view(value->Text()) : std::string_view{}));
    }
}

void CMessagesBroker::DeliverNext() {
    // Clearing on every call means a message is current for exactly one call, and an empty queue
    // leaves no current message.
    m_current.clear();
    // Moves the list node itself: delivery allocates nothing.
    if (!m_pending.empty())
        m_current.splice(m_current.end(), m_pending, m_pending.begin());
}
