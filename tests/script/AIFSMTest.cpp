// Scripted state machines: how a step finds and switches to the active state, the tree
// operations scripts use, ownership of script states, and the failures that end the game.

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "ScriptFixture.h"
#include "entities/VLEntity.h"
#include "script/AIFSM.h"
#include "script/Scriptable.h"

namespace {

// Each Load builds a fresh machine from one script. The tests drive the Phase states through the
// Lua tables enter and leave, and read back what the states did from the table calls.
class AIFSMTest : public ScriptTest {
protected:
    // A machine on entity "Ship" whose script is the phase class plus `body`.
    CAIFSM& Load(const std::string& body) {
        WriteScript("Machine", std::string(kPhaseClass) + body);
        // Assigning m_machine destroys the previous machine, so a reference returned by Load is
        // good only until the next Load.
        m_machine = MakeMachine("Machine.lua", MakeEntity("Ship"));
        return *m_machine;
    }
    // The Lua state of this machine's own script host; each machine has its own (see
    // EntitiesWithTheSameScriptHaveTheirOwnGlobals).
    lua_State* State() { return m_machine->GetScriptHost().GetScriptState(); }
    void Lua(const std::string& code) { RunLua(State(), code); }
    // The calls the states made since the last look, joined by ", ".
    std::string Calls() {
        // Emptying calls after reading means each check sees only what happened since the previous
        // check.
        Lua("text = table.concat(calls, ', ') calls = {}");
        return LuaGlobal(State(), "text");
    }
    std::string Active() {
        // GetActiveState returns the root itself when nothing below it is active. Any other state
        // is turned back into its Lua object to read the name field given to Phase.
        CAIFSMState* active = m_machine->GetRoot().GetActiveState();
        if (active == &m_machine->GetRoot())
            return "root";
        luabind::object self = luabind::object(State(), active);
        return luabind::object_cast<std::string>(self["name"]);
    }

    // Null until Load runs, and every helper dereferences it, so Load must come first.
    std::unique_ptr<CAIFSM> m_machine;
};

// The root gets the children A, B and C in that order, and B1 goes under B.
const char* const kThreePhases = R"(
function CreateFSM(root)
    a = Phase('A') b = Phase('B') c = Phase('C') b1 = Phase('B1')
    root:AddChild(a) root:AddChild(b) root:AddChild(c)
    b:AddChild(b1)
end
)";

TEST_F(AIFSMTest, StepMovesToTheFurthestEnterablePhaseAndDescends) {
    CAIFSM& machine = Load(kThreePhases);
    // With A, B and B1 able to enter, the step skips A, lands on B (the end of the run) and
    // descends into B1. Only B1 is recorded entering and ticking.
    Lua("enter.A = true enter.B = true enter.B1 = true");
    machine.Tick();
    EXPECT_EQ(Active(), "B1");
    EXPECT_EQ(Calls(), "enter B1, tick B1");
    // The root's active child is B, and B's active child B1 is the state reported as active.
    EXPECT_EQ(machine.GetRoot().GetActiveChild()->GetActiveChild(), machine.GetRoot().GetActiveState());
    machine.Tick();
    // A second step stays in B1 and only ticks it.
    EXPECT_EQ(Calls(), "tick B1");
}

TEST_F(AIFSMTest, AGivingWayPhaseFallsBackToTheNearestEarlierOneOrTheRoot) {
    CAIFSM& machine = Load(kThreePhases);
    Lua("enter.A = true enter.B = true");
    machine.Tick();
    ASSERT_EQ(Active(), "B");
    // B asks to leave, and calls is emptied so the first step's records do not count.
    Lua("leave.B = true calls = {}");
    machine.Tick();
    EXPECT_EQ(Active(), "A");
    // B exits, and the nearest earlier sibling able to enter, A, takes over in the same step.
    EXPECT_EQ(Calls(), "exit B, enter A, tick A");

    // A stays but no longer blocks, and B can enter again, so the next step moves forward to B.
    Lua("leave.B = false enter.A = true leave.A = false");
    machine.Tick();
    ASSERT_EQ(Active(), "B");
    Lua("leave.B = true enter.A = false calls = {}");
    // With A unable to enter, leaving B falls back to the root. Only the exit of B is recorded,
    // and the root has no active child.
    machine.Tick();
    EXPECT_EQ(Active(), "root");
    EXPECT_EQ(Calls(), "exit B");
    EXPECT_EQ(machine.GetRoot().GetActiveChild(), nullptr);
}

TEST_F(AIFSMTest, OnlyARunStartingAtTheNextSiblingMovesForward) {
    CAIFSM& machine = Load(kThreePhases);
    Lua("enter.A = true");
    machine.Tick();
    ASSERT_EQ(Active(), "A");
    Lua("enter.C = true calls = {}");
    // C could enter, but B, the next sibling, cannot, so A stays.
    machine.Tick();
    EXPECT_EQ(Active(), "A");
    // Now the run B, C starts at the next sibling, and the step goes to its end, C, passing over
    // B.
    Lua("enter.B = true");
    machine.Tick();
    EXPECT_EQ(Active(), "C");
    EXPECT_EQ(Calls(), "tick A, exit A, enter C, tick C");
}

TEST_F(AIFSMTest, AClassWithoutConditionsIsNeverEntered) {
    // Quiet has neither condition and EnterOnly has no exit condition. Neither is entered in three
    // steps, and nothing ticks.
    CAIFSM& machine = Load(R"(
class 'Quiet' (CAIFSMState)
function Quiet:__init() CAIFSMState.__init(self) end
function Quiet:Tick() calls[#calls + 1] = "tick quiet" end
class 'EnterOnly' (CAIFSMState)
function EnterOnly:__init() CAIFSMState.__init(self) end
function EnterOnly:EnterCondition() return true end
function CreateFSM(root)
    root:AddChild(Quiet())
    root:AddChild(EnterOnly())
end
)");
    for (int i = 0; i < 3; ++i)
        machine.Tick();
    EXPECT_EQ(Active(), "root");
    EXPECT_EQ(Calls(), "");
}

TEST_F(AIFSMTest, TreeOperations) {
    // InsertChild places c after a. d goes to the end because stranger is not a child.
    // a:AddChild(b) moves b from the root to a. RemoveChild also returns a state that is not its
    // child.
    Load(R"(
function CreateFSM(root)
    a = Phase('A') b = Phase('B') c = Phase('C') d = Phase('D') stranger = Phase('S')
    root:AddChild(a) root:AddChild(b)
    root:InsertChild(c, a)
    root:InsertChild(d, stranger)
    order = ''
    local s = root:GetChild()
    while s do order = order .. s.name s = s:GetNext() end
    last = root:GetLastChild().name
    parentIsRoot = a:GetParent():GetNumOfNodes() == 5
    a:AddChild(b)
    nodes = root:GetNumOfNodes() .. '/' .. root:GetNumOfChildren() .. '/' .. a:GetNumOfChildren()
    removed = root:RemoveChild(c).name .. (c:GetParent() == nil and ' detached' or ' attached')
    notChild = root:RemoveChild(b).name .. (b:GetParent() == a and ' kept' or ' lost')
    a:Clear()
    cleared = root:GetNumOfNodes() .. '/' .. (b:GetParent() == nil and 'free' or 'linked')
    emptyChild = a:GetChild() == nil
end
)");
    // A, then C inserted after it, then B, then D, which was appended.
    EXPECT_EQ(LuaGlobal(State(), "order"), "ACBD");
    EXPECT_EQ(LuaGlobal(State(), "last"), "D");
    EXPECT_EQ(LuaGlobal(State(), "parentIsRoot"), "true");
    // Five nodes counts the root, A, C and D, plus B now under A. The root has three children: A,
    // C and D.
    EXPECT_EQ(LuaGlobal(State(), "nodes"), "5/3/1");
    // Removing detaches: C has no parent afterwards.
    EXPECT_EQ(LuaGlobal(State(), "removed"), "C detached");
    // b is a child of a, not the root, so RemoveChild returns it but leaves it under a.
    EXPECT_EQ(LuaGlobal(State(), "notChild"), "B kept");
    // After a:Clear, b has no parent.
    EXPECT_EQ(LuaGlobal(State(), "cleared"), "2/free");
    EXPECT_EQ(LuaGlobal(State(), "emptyChild"), "true");
}

TEST_F(AIFSMTest, CyclesAreRefused) {
    // Four calls would make a state its own ancestor: a under itself, a under its child b, and the
    // root under b and under a. Each is refused with a log line, and the tree stays root, a, b.
    CAIFSM& machine = Load(R"(
function CreateFSM(root)
    a = Phase('A') b = Phase('B')
    root:AddChild(a) a:AddChild(b)
    a:AddChild(a)
    b:AddChild(a)
    b:InsertChild(root, nil)
    a:AddChild(root)
    shape = root:GetNumOfNodes() .. '/' .. (a:GetParent() ~= nil and 'a under root' or 'a lost')
        .. '/' .. (b:GetParent() ~= nil and 'b under a' or 'b lost')
end
)");
    EXPECT_EQ(LuaGlobal(State(), "shape"), "3/a under root/b under a");
    EXPECT_EQ(machine.GetRoot().GetParent(), nullptr);
    const std::string log = Log();
    size_t refusals = 0;
    // Each search resumes one character past the previous hit, so every occurrence is counted
    // once.
    for (size_t at = log.find("a state cannot become a child"); at != std::string::npos;
         at = log.find("a state cannot become a child", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 4u) << log;
}

TEST_F(AIFSMTest, RemovingTheActivePathRestartsFromTheRoot) {
    CAIFSM& machine = Load(kThreePhases + std::string(R"(
function Phase:Tick()
    calls[#calls + 1] = "tick " .. self.name
    if dropSelf then dropSelf = false self:GetParent():RemoveChild(self) end
end
)"));
    Lua("enter.A = true enter.B = true enter.B1 = true");
    machine.Tick();
    ASSERT_EQ(Active(), "B1");
    // B is removed while B1 below it is active. The machine is back at the root at once, before
    // any step.
    Lua("root = b:GetParent() root:RemoveChild(b) b = nil b1 = nil");
    EXPECT_EQ(Active(), "root");
    EXPECT_EQ(machine.GetRoot().GetActiveChild(), nullptr);
    // The removed states are no longer held by anyone: the script state may finalise them.
    lua_gc(State(), LUA_GCCOLLECT, 0);
    Lua("calls = {}");
    // After the collection the next step starts from the root. B is gone, so A is the only state
    // that can enter.
    machine.Tick();
    EXPECT_EQ(Active(), "A");
    EXPECT_EQ(Calls(), "enter A, tick A");

    // A state that removes itself while it ticks.
    Lua("dropSelf = true");
    machine.Tick();
    EXPECT_EQ(Active(), "root");
    // One collection runs while the global a still holds A, and one after it is dropped. The
    // following step then runs with A finalised.
    lua_gc(State(), LUA_GCCOLLECT, 0);
    Lua("a = nil");
    lua_gc(State(), LUA_GCCOLLECT, 0);
    machine.Tick();
    // The root and C remain.
    EXPECT_EQ(machine.GetRoot().GetNumOfNodes(), 2);
}

TEST_F(AIFSMTest, ClearingTheRootFromTheActiveStateRestartsFromTheRoot) {
    CAIFSM& machine = Load(R"(
function Phase:Tick()
    calls[#calls + 1] = "tick " .. self.name
    if self.name == 'A' then
        local root = self:GetParent()
        root:Clear()
        root:AddChild(Phase('B'))
    end
end
function CreateFSM(root) root:AddChild(Phase('A')) end
)");
    Lua("enter.A = true enter.B = true");
    // A's Tick clears the root and adds a new B during the step. The step ends at the root without
    // entering B.
    machine.Tick();
    EXPECT_EQ(Calls(), "enter A, tick A");
    // The tree held the only reference to A: it is gone once the collector has run.
    ASSERT_EQ(machine.GetRoot().GetActiveState(), &machine.GetRoot());
    EXPECT_EQ(machine.GetRoot().GetActiveChild(), nullptr);
    lua_gc(State(), LUA_GCCOLLECT, 0);
    // The next step enters the B added during A's tick; the two nodes are the root and B.
    machine.Tick();
    EXPECT_EQ(Active(), "B");
    EXPECT_EQ(Calls(), "enter B, tick B");
    EXPECT_EQ(machine.GetRoot().GetNumOfNodes(), 2);
}

TEST_F(AIFSMTest, TheTreeKeepsStatesTheScriptDoesNotHold) {
    // A is held only by a local and A1 only by the tree. The collection right after loading must
    // leave both usable.
    CAIFSM& machine = Load(R"(
function CreateFSM(root)
    local first = Phase('A')
    root:AddChild(first)
    first:AddChild(Phase('A1'))
end
)");
    lua_gc(State(), LUA_GCCOLLECT, 0);
    Lua("enter.A = true enter.A1 = true");
    machine.Tick();
    EXPECT_EQ(Active(), "A1");
    EXPECT_EQ(Calls(), "enter A1, tick A1");
    // The root, A and A1.
    EXPECT_EQ(machine.GetRoot().GetNumOfNodes(), 3);
}

TEST_F(AIFSMTest, StatesAreBoundToTheMachineEntity) {
    // While CreateFSM runs, a state's controller is still null. After the first step, both a and a
    // state added later, late, report a valid controller.
    CAIFSM& machine = Load(R"(
function CreateFSM(root)
    a = Phase('A')
    root:AddChild(a)
    boundEarly = a:GetEntityController():IsNull()
end
)");
    EXPECT_EQ(LuaGlobal(State(), "boundEarly"), "true");
    machine.Tick();
    Lua("late = Phase('L') a:AddChild(late) x, y, z = late:GetEntityController():GetPosition()"
        "valid = a:GetEntityController():IsValid() and late:GetEntityController():IsValid()");
    EXPECT_EQ(LuaGlobal(State(), "valid"), "true");
}

TEST_F(AIFSMTest, EntitiesWithTheSameScriptHaveTheirOwnGlobals) {
    // Both machines load the same file but get separate Lua states. count reaches 3 for One after
    // three steps and 1 for Two after one.
    WriteScript("Counter", R"(
count = 0
class 'Count' (CAIFSMState)
function Count:__init() CAIFSMState.__init(self) end
function Count:EnterCondition() return true end
function Count:ExitCondition() return false end
function Count:Tick() count = count + 1 end
function CreateFSM(root) root:AddChild(Count()) end
)");
    auto first = MakeMachine("Counter.lua", MakeEntity("One"));
    auto second = MakeMachine("Counter.lua", MakeEntity("Two"));
    for (int i = 0; i < 3; ++i)
        first->Tick();
    second->Tick();
    EXPECT_EQ(LuaGlobal(first->GetScriptHost().GetScriptState(), "count"), "3");
    EXPECT_EQ(LuaGlobal(second->GetScriptHost().GetScriptState(), "count"), "1");
}

TEST_F(AIFSMTest, MissingOrFailingScriptsLeaveAnEmptyMachine) {
    // The script does not compile because the parameter list is never closed.
    WriteScript("Broken", "function CreateFSM(root");
    for (const char* source : {"Missing.lua", "Broken.lua"}) {
        boxes.clear();
        auto machine = MakeMachine(source, MakeEntity("Ship"));
        machine->Tick();
        // The messages name the script in lower case with a backslash and a scripts prefix.
        const std::string path = std::string("scripts\\") + (source[0] == 'M' ? "missing.lua" : "broken.lua");
        ASSERT_EQ(boxes.size(), 1u) << source;
        EXPECT_EQ(boxes[0], "ERROR: Error! Failed to create FSM instance (" + path + ").");
        EXPECT_NE(Log().find("Error! Failed to create FSM instance (" + path + ")\n"), std::string::npos) << Log();
        EXPECT_EQ(machine->GetRoot().GetNumOfNodes(), 1);
    }
    // Neither a missing nor a broken script sets a pending failure; the machine just keeps its
    // bare root.
    EXPECT_FALSE(ScriptFailure::IsPending());

    boxes.clear();
    // An empty script name gives a machine with no script and no message box.
    auto empty = MakeMachine("", MakeEntity("Plain"));
    empty->Tick();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AIFSMTest, ScriptFailuresEndTheGameWithTheirLines) {
    struct tRun {
        const char* body;
        const char* expected;
    };
    // print and io are not available to scripts. Each condition must return a boolean, so the
    // number 1, a table and no value at all are each refused with the conversion line.
    const tRun runs[] = {
        // A runtime error in a state method.
        {"function Phase:Tick() print('hello') end", "attempt to call global 'print' (a nil value)"},
        // A library that is not there.
        {"function Phase:OnEnter() io.open('written.txt', 'w') end", "attempt to index global 'io' (a nil value)"},
        // A condition that is not a boolean.
        {"function Phase:EnterCondition() return 1 end",
         "Lua script has caused an error: the lua function's return value could not be converted. Value: 1. "
         "Type Name: bool."},
        {"function Phase:ExitCondition() return {} end",
         "the lua function's return value could not be converted. Value: table: "},
        {"function Phase:ExitCondition() end",
         "the lua function's return value could not be converted. Value: nil. Type Name: bool."},
    };
    for (const tRun& run : runs) {
        ScriptFailure::Reset();
        boxes.clear();
        CAIFSM& machine = Load(std::string(kThreePhases) + run.body);
        Lua("enter.A = true");
        machine.Tick();
        machine.Tick();
        // Each failure sets ScriptFailure, shows one box, and logs the reason followed by the
        // termination line.
        EXPECT_TRUE(ScriptFailure::IsPending()) << run.body;
        EXPECT_EQ(boxes.size(), 1u) << run.body;
        const std::string log = Log();
        const size_t line = log.find(run.expected);
        EXPECT_NE(line, std::string::npos) << run.body << "\n" << log;
        EXPECT_NE(log.find("Terminating program abnormally.", line), std::string::npos) << log;
        // The failed call leaves nothing on the Lua stack.
        EXPECT_EQ(lua_gettop(State()), 0);
        // io is not there, so io.open never creates the file.
        EXPECT_FALSE(folder.Has("written.txt"));
    }
}

TEST_F(AIFSMTest, ACallThatRunsPastItsBudgetEndsTheGameNamingTheScript) {
    // An endless loop in a tick, a condition, an enter call, a nested method and CreateFSM itself
    // must each be stopped by kScriptCallBudget.
    const char* const bodies[] = {
        "function Phase:Tick() while true do end end",
        "function Phase:EnterCondition() while true do end end",
        "function Phase:OnEnter() local n = 0 repeat n = n + 1 until false end",
        "function Phase:OnEnter() self:Spin() end function Phase:Spin() while true do self.name = 'A' end end",
        "function CreateFSM(root) while true do end end",
    };
    for (const char* body : bodies) {
        ScriptFailure::Reset();
        boxes.clear();
        // The search starts at the log's current end, so lines from earlier runs are skipped.
        const size_t logged = Log().size();
        CAIFSM& machine = Load(std::string(kThreePhases) + body);
        Lua("enter.A = true");
        machine.Tick();
        machine.Tick();
        EXPECT_TRUE(ScriptFailure::IsPending()) << body;
        EXPECT_EQ(boxes.size(), 1u) << body;
        const std::string log = Log();
        // The line names the script as machine.lub, in lower case, followed by the line it was on.
        const size_t line = log.find("Lua script has caused an error: scripts\\machine.lub:", logged);
        ASSERT_NE(line, std::string::npos) << body << "\n" << log;
        const size_t reason = log.find(": the script ran too long (more than " + std::to_string(kScriptCallBudget) +
                                           " instructions in one call)\n",
                                       line);
        // On the same line: the script's name, the line it was on, why it was stopped.
        EXPECT_LT(reason, log.find('\n', line)) << body << "\n" << log;
        EXPECT_NE(log.find("Terminating program abnormally.", line), std::string::npos) << log;
        EXPECT_EQ(lua_gettop(State()), 0);
    }
}

TEST_F(AIFSMTest, TheInstructionBudgetIsEachCallsOwn) {
    // Each Tick loops cost times, set from Lua, so one script can be made cheap or expensive per
    // step.
    CAIFSM& machine = Load(std::string(kThreePhases) + "function Phase:Tick() for i = 1, cost do end end");
    Lua("enter.A = true cost = " + std::to_string(kScriptCallBudget / 2));
    for (int tick = 0; tick < 4; ++tick)
        machine.Tick();
    EXPECT_FALSE(ScriptFailure::IsPending()) << Log();
    // The product is evaluated in Lua, giving twice the budget in a single call.
    Lua("cost = " + std::to_string(kScriptCallBudget) + " * 2");
    machine.Tick();
    EXPECT_TRUE(ScriptFailure::IsPending());
}

TEST_F(AIFSMTest, CreateFSMMissingOrFailingEndsTheGame) {
    // A script without CreateFSM, and a CreateFSM that fails, already end the game in MakeMachine.
    // Tick must still be callable afterwards.
    const std::pair<const char*, const char*> cases[] = {
        {"x = 1", "Lua script has caused an error: "},
        {"function CreateFSM(root) local t = nil t.x = 1 end", "attempt to index local 't' (a nil value)"},
    };
    for (const auto& [script, expected] : cases) {
        ScriptFailure::Reset();
        boxes.clear();
        WriteScript("Bad", script);
        auto machine = MakeMachine("Bad.lua", MakeEntity("Ship"));
        EXPECT_TRUE(ScriptFailure::IsPending()) << script;
        EXPECT_EQ(boxes.size(), 1u) << script;
        EXPECT_NE(Log().find(expected), std::string::npos) << Log();
        // The failure leaves the stack of the new machine's Lua state empty.
        EXPECT_EQ(lua_gettop(machine->GetScriptHost().GetScriptState()), 0);
        machine->Tick();
    }
}

} // namespace
