-- Kamikaze: drifts in, chases the player turning and banking as it goes, and rams at full speed
-- once it is close; a ram that misses carries it out of the field.

age = 0

class 'DriftIn' (CAIFSMState)
function DriftIn:__init() CAIFSMState.__init(self) end
function DriftIn:EnterCondition() return true end
function DriftIn:ExitCondition() return false end
function DriftIn:Tick()
    age = age + 1
    self:GetEntityController():MoveForward(0.3, 0)
end

class 'Chase' (CAIFSMState)
function Chase:__init() CAIFSMState.__init(self) end
function Chase:EnterCondition() return age >= 20 end
function Chase:ExitCondition() return false end
function Chase:Tick()
    age = age + 1
    local c = self:GetEntityController()
    c:MoveTowardsThePlayer(0.35, 0.03, 3)
    c:TiltEntity(30, 4, 2)
end

class 'Ram' (CAIFSMState)
function Ram:__init()
    CAIFSMState.__init(self)
    self.ticks = 0
end
-- Close in, or chasing for too long (a player that keeps away): either way it commits.
function Ram:EnterCondition()
    return age >= 240 or self:GetEntityController():GetDistanceToPlayer() < 7
end
function Ram:ExitCondition() return false end
function Ram:OnEnter() GetMusicManager():PlaySoundByName("Enemy Discharge") end
function Ram:Tick()
    self.ticks = self.ticks + 1
    local c = self:GetEntityController()
    c:MoveForward(0.9, 0.1)
    c:TiltEntity(30, 4, 2)
    if self.ticks > 60 then c:KillEntity() end
end

function CreateFSM(root)
    root:AddChild(DriftIn())
    root:AddChild(Chase())
    root:AddChild(Ram())
end
