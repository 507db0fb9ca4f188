-- Turret platform: placed at the top of the field, it comes down with the ground, slows to hold
-- over the field for a while, then drifts on down and out; all the while its gun, a child
-- entity, turns towards the player within its limits and fires when aimed.

age = 0

-- Ticks between shots by difficulty: cadet, pilot, ace.
function Reload()
    local level = GetGameManager():GetDifficultyLevel()
    if level == 0 then return 45 elseif level == 2 then return 20 end
    return 30
end

-- The gun turns and fires on every tick of every phase.
function AimAndFire(state)
    local gun = state:GetEntityController():GetChild("Gun")
    if gun:IsNull() or not gun:IsValid() then return end
    gun:TurnChildTowardsThePlayerLimited(4, -70, 70, -5, 35)
    state.reload = state.reload - 1
    if state.reload <= 0 and gun:PlayerWithinAttackSector(12) then
        gun:MakeShotTowardsThePlayer("Enemy Shot", 0, -1.4, 0)
        GetMusicManager():PlaySoundByName("Enemy Lazer")
        state.reload = Reload()
    end
end

class 'Sink' (CAIFSMState)
function Sink:__init()
    CAIFSMState.__init(self)
    self.reload = 30
end
function Sink:EnterCondition() return true end
function Sink:ExitCondition() return false end
function Sink:Tick()
    age = age + 1
    self:GetEntityController():MoveForward(0.1, 0)
    AimAndFire(self)
end

class 'Hold' (CAIFSMState)
function Hold:__init()
    CAIFSMState.__init(self)
    self.reload = 15
end
function Hold:EnterCondition()
    local x, y, z = self:GetEntityController():GetPosition()
    return y > -24
end
function Hold:ExitCondition() return false end
function Hold:Tick()
    age = age + 1
    self:GetEntityController():MoveForward(0.02, 0)
    AimAndFire(self)
end

class 'DriftOn' (CAIFSMState)
function DriftOn:__init()
    CAIFSMState.__init(self)
    self.reload = 15
end
function DriftOn:EnterCondition() return age >= 400 end
function DriftOn:ExitCondition() return false end
function DriftOn:Tick()
    age = age + 1
    local c = self:GetEntityController()
    c:MoveForward(0.15, 0)
    AimAndFire(self)
    if age >= 800 or not c:IsEntityInsideLevelZone() then c:KillEntity() end
end

function CreateFSM(root)
    root:AddChild(Sink())
    root:AddChild(Hold())
    root:AddChild(DriftOn())
end
