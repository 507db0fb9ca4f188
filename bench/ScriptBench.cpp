// Scripted enemies: creating one (a machine with its own script state running its script and
// CreateFSM), one machine step, and one headless entity-manager tick of a level with 50 of them.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "data/Broker.h"
#include "data/Options.h"
#include "data/Xml.h"
#include "entities/EntityManager.h"
#include "entities/VLEntity.h"
#include "script/AIFSM.h"

namespace {

// Three phases as the shipped enemies have them: fly in, hunt (turning, banking, aiming), and a
// phase that is never reached while the benchmark runs.
const char* const kScript = R"(
age = 0
class 'FlyIn' (CAIFSMState)
function FlyIn:__init() CAIFSMState.__init(self) end
function FlyIn:EnterCondition() return true end
function FlyIn:ExitCondition() return false end
function FlyIn:Tick() age = age + 1 self:GetEntityController():MoveForward(0.1, 0) end

class 'Hunt' (CAIFSMState)
function Hunt:__init() CAIFSMState.__init(self) self.aimed = 0 end
function Hunt:EnterCondition() return age >= 5 end
function Hunt:ExitCondition() return false end
function Hunt:Tick()
    age = age + 1
    local c = self:GetEntityController()
    c:MoveTowardsThePlayer(0.2, 0.02, 3)
    c:TiltEntity(30, 4, 2)
    if c:PlayerWithinAttackSector(20) then self.aimed = self.aimed + 1 end
    local x, y, z = c:GetPosition()
    if x > 8 then c:ShiftByVector(-0.1, 0, 0) end
end

class 'Later' (CAIFSMState)
function Later:__init() CAIFSMState.__init(self) end
function Later:EnterCondition() return false end

function CreateFSM(root)
    root:AddChild(FlyIn())
    root:AddChild(Hunt())
    root:AddChild(Later())
end
)";

// A working folder holding "Scripts/Bench.lub", entered for the benchmark's life.
class ScriptFolder {
public:
    // Remembers the working directory for the destructor, and names the scratch folder after this
    // object's address so that folders alive at the same time in one process get distinct paths.
    ScriptFolder() : m_previous(std::filesystem::current_path()) {
        m_folder = std::filesystem::temp_directory_path() / ("vl_script_bench_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(m_folder / "Scripts");
        std::ofstream(m_folder / "Scripts" / "Bench.lub") << kScript;
        // Changing the working directory is process-wide and only the destructor undoes it, so the
        // benchmarks that use a ScriptFolder must not overlap.
        std::filesystem::current_path(m_folder);
        CGlobalOptions::GetInstance().iDebugInfoLevel = 1;
        // The broker is global and the destructor leaves it as set here, so later benchmarks in
        // the same process see this position too.
        GetBroker().FindNode("Zevezodoz\\Placement", true)->SetVector3SubParameter("p3Position", {0, -8, 0});
    }
    ~ScriptFolder() {
        // The directory is left first, then the folder is removed; the error_code overload keeps a
        // failed removal from throwing out of the destructor.
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_folder;
};

// A lone AI element that names the machine class and its script source.
std::unique_ptr<enXml> MachineNode() {
    auto node = std::make_unique<enXml>("AI");
    node->SetAttribute("Name", "CAIFSM");
    node->SetAttribute("sScriptSource", "Bench.lua");
    return node;
}

// An enemy with 10 hit points whose AIList holds the scripted machine under PrefixAIList, plus a
// no-physics AI under AIPhysics.
std::unique_ptr<enXml> EnemyTree() {
    auto root = std::make_unique<enXml>("Entity");
    root->SetAttribute("Name", "Scripted");
    root->SetAttribute("sHitGroup", "Enemy");
    root->SetAttribute("sHitsWith", "Zevezodoz Laser");
    root->SetAttribute("iHitPoints", "10");
    enXml* list = root->AddChild("AIList");
    enXml* ai = list->AddChild("PrefixAIList")->AddChild("AI");
    ai->SetAttribute("Name", "CAIFSM");
    ai->SetAttribute("sScriptSource", "Bench.lua");
    list->AddChild("AIPhysics")->SetAttribute("Name", "CAINoPhysics");
    return root;
}

void BM_CreateScriptedMachine(benchmark::State& state) {
    ScriptFolder folder;
    const std::unique_ptr<enXml> node = MachineNode();
    for (auto _ : state) {
        // Construction and destruction both fall inside each timed iteration; reading the root's
        // node count keeps the machine from being optimised away.
        CAIFSM machine(*node);
        benchmark::DoNotOptimize(machine.GetRoot().GetNumOfNodes());
    }
}
BENCHMARK(BM_CreateScriptedMachine)->Unit(benchmark::kMicrosecond);

void BM_MachineStep(benchmark::State& state) {
    ScriptFolder folder;
    CVLEntity* entity = new CVLEntity();
    entity->UpdateTransform(true);
    // The node returned by MachineNode() is a temporary that is destroyed at the end of this
    // statement.
    CAIFSM machine(*MachineNode());
    machine.SetEntity(entity);
    // Untimed warm-up: if each tick runs FlyIn's Tick, age reaches 5 here, so Hunt's enter
    // condition already holds when timing starts.
    for (int i = 0; i < 10; ++i)
        machine.Tick();
    for (auto _ : state)
        machine.Tick();
    enEntityManager::DestroyInstance();
}
BENCHMARK(BM_MachineStep)->Unit(benchmark::kMicrosecond);

void BM_FiftyScriptedEnemiesTick(benchmark::State& state) {
    ScriptFolder folder;
    enEntityManager& manager = enEntityManager::GetInstance();
    const std::unique_ptr<enXml> tree = EnemyTree();
    for (int i = 0; i < 50; ++i) {
        CEntity* enemy = manager.CreateEntityByClassID("CVLEntity");
        if (!enemy->InitFromXml(*tree)) {
            state.SkipWithError("enemy did not load");
            return;
        }
        // Lays the 50 enemies out in five rows of ten: x runs from -9 to 9 in steps of 2 and y
        // from 6 to 10; for example, i = 23 gives x = -3 and y = 8.
        enemy->localMatrix.SetTranslation({static_cast<float>(i % 10) * 2.0f - 9.0f, 6.0f + static_cast<float>(i / 10), 0});
    }
    // Thirty untimed ticks let the machines settle before measuring.
    for (int i = 0; i < 30; ++i)
        manager.Tick();
    for (auto _ : state)
        manager.Tick();
    // Read after the timed loop, so the counter shows how many of the 50 entities are still
    // active.
    state.counters["entities"] = static_cast<double>(manager.GetActiveEntities().size());
    enEntityManager::DestroyInstance();
}
BENCHMARK(BM_FiftyScriptedEnemiesTick)->Unit(benchmark::kMicrosecond);

} // namespace
