#pragma once

// Behaviour factory: maps the class name of an "AI" node to the class, trying the registered
// names in one fixed order. The table is composed at the top of the program
// (app/BehaviourTable.cpp), where every subsystem's behaviours are visible; a new class is one new row.

#include <memory>
#include <string_view>

class C_AI;
class CEntity;
class enXml;

// One row of the table: a class name and how to build it from its node.
struct tAIFactoryEntry {
    const char* name;
    std::unique_ptr<C_AI> (*create)(const enXml& node);
};

// Creator of a row: {"CAIMoveY", &CreateAI<CAIMoveY>}.
template <class T> [[nodiscard]] std::unique_ptr<C_AI> CreateAI(const enXml& node) {
    return std::make_unique<T>(node);
}

// The behaviour named by the node's "Name" (exact, case-sensitive), with its owner set to
// `owner` (may be null). Nothing for a missing or empty name (silently) or an unregistered one
// (logged).
[[nodiscard]] std::unique_ptr<C_AI> CreateAIFromXml(const enXml& node, CEntity* owner);

// The registered names in the order they are tried; defined with the table.
[[nodiscard]] int GetAIFactorySize() noexcept;
[[nodiscard]] const tAIFactoryEntry& GetAIFactoryEntry(int index) noexcept;
