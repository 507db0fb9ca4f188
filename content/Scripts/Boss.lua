-- Boss: placed at the top of the field facing the player. It descends for ten ticks; then,
-- announced by a discharge, it comes into the field, sways and fires fans of shots; once it has
-- lost half of its hit points it sweeps the field firing at the player. The bosses of later
-- worlds and harder games fire faster and wider. A boss not beaten in two minutes withdraws.

age = 0

-- How hard this boss fights: 0 for the first world's boss as a cadet, growing by world and by
-- difficulty (worlds outside a game count as the first).
function Rank()
    local gm = GetGameManager()
    local world = gm:GetWorldNumber()
    if world < 1 then world = 1 elseif world > 5 then world = 5 end
    return (world - 1) + gm:GetDifficultyLevel()
end

class 'Descend' (CAIFSMState)
function Descend:__init() CAIFSMState.__init(self) end
function Descend:EnterCondition() return true end
function Descend:ExitCondition() return false end
function Descend:Tick()
    age = age + 1
    self:GetEntityController():MoveForward(0.1, 0)
end

class 'Barrage' (CAIFSMState)
function Barrage:__init()
    CAIFSMState.__init(self)
    self.side = 1
    self.reload = 20
end
function Barrage:EnterCondition() return age >= 10 end
function Barrage:ExitCondition() return false end
function Barrage:OnEnter() GetMusicManager():PlaySoundByName("Enemy Discharge") end
function Barrage:Tick()
    age = age + 1
    local c = self:GetEntityController()
    local x, y, z = c:GetPosition()
    if y < -26 then c:MoveForward(0.1, 0) end
    if x > 6 then self.side = -1 elseif x < -6 then self.side = 1 end
    c:ShiftByVector(0.06 * self.side, 0, 0)
    self.reload = self.reload - 1
    if self.reload <= 0 then
        local spread = 30 + 5 * Rank()
        for angle = -spread, spread, spread / 2 do
            c:MakeShot("Enemy Shot", 0, -3, 0, 0, 0, angle)
        end
        GetMusicManager():PlaySoundByName("Enemy Lazer")
        self.reload = 46 - 3 * Rank()
    end
end

class 'Fury' (CAIFSMState)
function Fury:__init()
    CAIFSMState.__init(self)
    self.target = 8
    self.reload = 10
end
-- Also entered when time is up, so that the machine can move on past it to the withdrawal.
function Fury:EnterCondition()
    if age >= 3600 then return true end
    local hitPoints, initial = self:GetEntityController():GetHitPoints()
    return hitPoints * 2 < initial
end
function Fury:ExitCondition() return false end
function Fury:OnEnter() GetMusicManager():PlaySoundByName("Explosion Big") end
function Fury:Tick()
    age = age + 1
    local c = self:GetEntityController()
    local x, y, z = c:GetPosition()
    if x > 7 then self.target = -8 elseif x < -7 then self.target = 8 end
    c:MoveByVector(0.2, 0, self.target - x, 0, 0)
    self.reload = self.reload - 1
    if self.reload <= 0 then
        c:MakeShotTowardsThePlayer("Enemy Shot", -2, -2.5, 0)
        c:MakeShotTowardsThePlayer("Enemy Shot", 2, -2.5, 0)
        if Rank() >= 3 then c:MakeShotTowardsThePlayer("Enemy Rocket", 0, -3, 0) end
        GetMusicManager():PlaySoundByName("Enemy Lazer")
        self.reload = 20 - Rank()
    end
end

class 'Withdraw' (CAIFSMState)
function Withdraw:__init() CAIFSMState.__init(self) end
function Withdraw:EnterCondition() return age >= 3600 end
function Withdraw:ExitCondition() return false end
function Withdraw:Tick()
    local c = self:GetEntityController()
    c:MoveByVector(0.2, 0, 0, -1, 0)
    if not c:IsEntityInsideLevelZone() then c:KillEntity() end
end

function CreateFSM(root)
    root:AddChild(Descend())
    root:AddChild(Barrage())
    root:AddChild(Fury())
    root:AddChild(Withdraw())
end
