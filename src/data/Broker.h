#pragma once

// The game's shared state: one XML tree named "Broker", alive for the whole run, in which every
// part publishes and reads values by backslash paths such as "Zevezodoz\State\iLives" with the
// path accessors of enXml. Reads never create anything; writes create the missing chain. It is
// filled at run time only, never loaded from a file.

#include "core/Singleton.h"
#include "data/Xml.h"

class CBroker : public enXml, public tmSingleton<CBroker> {
public:
    CBroker() : enXml("Broker") {}
    CBroker(const CBroker&) = delete;
    CBroker& operator=(const CBroker&) = delete;
};

// The broker, created empty on first use.
[[nodiscard]] inline CBroker& GetBroker() {
    return CBroker::GetInstance();
}
