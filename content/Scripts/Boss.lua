-- Boss: descends for ten ticks; then, announced by a discharge, it sways and fires fans of shots;
-- once it has lost half of its hit points it sweeps the field firing at the player.

age = 0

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
    if y > 7 then c:MoveForward(0.1, 0) end
    if x > 6 then self.side = -1 elseif x < -6 then self.side = 1 end
    c:ShiftByVector(0.06 * self.side, 0, 0)
    self.reload = self.reload - 1
    if self.reload <= 0 then
        for angle = -30, 30, 15 do
            c:MakeShot("Enemy Shot", 0, -3, 0, 0, 0, angle)
        end
        GetMusicManager():PlaySoundByName("Enemy Lazer")
        self.reload = 40
    end
end

class 'Fury' (CAIFSMState)
function Fury:__init()
    CAIFSMState.__init(self)
    self.target = 8
    self.reload = 10
end
function Fury:EnterCondition()
    local hitPoints, initial = self:GetEntityController():GetHitPoints()
    return hitPoints * 2 < initial
end
function Fury:ExitCondition() return false end
function Fury:OnEnter() GetMusicManager():PlaySoundByName("Explosion Big") end
function Fury:Tick()
    local c = self:GetEntityController()
    local x, y, z = c:GetPosition()
    if x > 7 then self.target = -8 elseif x < -7 then self.target = 8 end
    c:MoveByVector(0.2, 0, self.target - x, 0, 0)
    self.reload = self.reload - 1
    if self.reload <= 0 then
        c:MakeShotTowardsThePlayer("Enemy Shot", -2, -2.5, 0)
        c:MakeShotTowardsThePlayer("Enemy Shot", 2, -2.5, 0)
        GetMusicManager():PlaySoundByName("Enemy Lazer")
        self.reload = 18
    end
end

function CreateFSM(root)
    root:AddChild(Descend())
    root:AddChild(Barrage())
    root:AddChild(Fury())
end
