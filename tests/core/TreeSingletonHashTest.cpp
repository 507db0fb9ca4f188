/*
 * Tests three core pieces. The intrusive tree template keeps doubly linked siblings, deletes
 * children when their parent is deleted, and walks a subtree in pre-order. The singleton templates
 * let a game type installed behind an engine accessor replace the engine's default object. The
 * string hashes rotate and add over signed bytes.
 */
#include "core/Hash.h"
#include "core/Singleton.h"
#include "core/Tree.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Live Node count: construction adds one and destruction removes one, so the tests can see which
// nodes a parent freed.
int g_alive = 0;

struct Node : tmTree<Node> {
    explicit Node(std::string n) : name(std::move(n)) { ++g_alive; }
    ~Node() { --g_alive; }
    std::string name;
};

// Builds the child names once forward through next links and once backward through previous links.
// A mismatch means AddChild, AddFirstChild or Detach left the two link chains disagreeing.
std::string Names(const Node& parent) {
    std::string s;
    for (Node* c = parent.GetFirstChild(); c; c = c->GetNextSibling())
        s += c->name;
    std::string back;
    for (Node* c = parent.GetLastChild(); c; c = c->GetPrevSibling())
        back.insert(back.begin(), c->name.begin(), c->name.end());
    EXPECT_EQ(s, back) << "forward and backward links disagree";
    return s;
}

// Trace: AddChild a and b, then AddFirstChild c, gives "cab". Moving c under a detaches it from
// root first, leaving "ab". The pre-order walk visits r, a, c, b, x. Deleting the detached b also
// deletes x, so 5 live nodes drop to 3. Leaving the block destroys root, which frees a and c: 0.
TEST(Tree, LinksStayConsistentAndParentOwnsChildren) {
    {
        Node root("r");
        Node* a = new Node("a");
        Node* b = new Node("b");
        Node* c = new Node("c");
        root.AddChild(a);
        root.AddChild(b);
        root.AddFirstChild(c);
        EXPECT_EQ(Names(root), "cab");
        EXPECT_EQ(a->GetParent(), &root);
        b->AddChild(new Node("x"));
        a->AddChild(c); // re-parenting detaches first
        EXPECT_EQ(Names(root), "ab");
        EXPECT_EQ(Names(*a), "c");
        std::string order;
        for (Node* n = &root; n; n = n->NextInSubtree(&root))
            order += n->name;
        EXPECT_EQ(order, "racbx");
        b->Detach();
        EXPECT_EQ(Names(root), "a");
        delete b;
        EXPECT_EQ(g_alive, 3);
    }
    EXPECT_EQ(g_alive, 0);
}

// Engine has its own default; Game derives from it and, once installed, stands behind
// Engine::GetInstance. Kind tells the two apart.
struct Engine : tmSingletonGI<Engine> {
    virtual int Kind() const { return 1; }
};
struct Game : tmSingletonGD<Game, Engine> {
    int Kind() const override { return 2; }
};
struct Plain : tmSingleton<Plain> {
    int value = 7;
};

// The first GetInstance makes a plain Engine. Install has to follow DestroyInstance to change what
// the accessor builds. The test ends by destroying the instance and clearing the factory, so later
// users get a plain Engine again.
TEST(Singleton, EngineAccessorYieldsTheInstalledGameObject) {
    EXPECT_EQ(Engine::GetInstance().Kind(), 1);
    Engine::DestroyInstance();
    EXPECT_FALSE(Engine::Exists());
    Game::Install();
    EXPECT_EQ(Engine::GetInstance().Kind(), 2);
    EXPECT_EQ(&Game::GetInstance(), &Engine::GetInstance());
    Engine::DestroyInstance();
    Engine::SetFactory(nullptr);
}

// After DestroyInstance, GetInstance builds a new object with default members, so 7 comes back and
// not the 9 written before.
TEST(Singleton, PlainSingletonCanBeRecreated) {
    Plain::GetInstance().value = 9;
    Plain::DestroyInstance();
    EXPECT_EQ(Plain::GetInstance().value, 7);
    Plain::DestroyInstance();
}

// From the expected values, each byte is added after rotating the hash left by 8. "AB" gives
// 0x4142. In "ABCDE" the top byte 0x41 wraps round to the bottom before 'E' is added. Bytes are
// taken as signed, so 0xE9 widens to 0xFFFFFFE9. The no-case variant sets the top bit, so its
// hashes never equal a plain hash.
TEST(Hash, RotateLeftAndAddOverSignedBytes) {
    EXPECT_EQ(HashString(""), 0u);
    EXPECT_EQ(HashString("A"), 0x41u);
    EXPECT_EQ(HashString("AB"), 0x4142u);
    EXPECT_EQ(HashString("ABCDE"), ((0x41424344u << 8) | 0x41u) + 0x45u);
    EXPECT_EQ(HashString("\xE9"), 0xFFFFFFE9u); // signed byte: -23
    EXPECT_EQ(HashStringLower("Entity"), HashString("entity"));
    EXPECT_EQ(HashStringNoCase("ENTITY"), HashString("entity") | 0x80000000u);
}

} // namespace
