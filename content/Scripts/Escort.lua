-- Escort: closes in on the player, banking as it turns, while keeping apart from the other
-- enemies it touches; burns out after ten seconds.

class 'Hunt' (CAIFSMState)
function Hunt:__init()
    CAIFSMState.__init(self)
    self.ticks = 0
end
function Hunt:EnterCondition() return true end
function Hunt:ExitCondition() return false end
function Hunt:Tick()
    self.ticks = self.ticks + 1
    local c = self:GetEntityController()
    c:MoveTowardsThePlayer(0.3, 0.03, 5)
    c:RepulseFromEntities("Enemy", 0.2, 0.15)
    c:TiltEntity(30, 4, 2)
    if self.ticks > 300 then c:KillEntity() end
end

function CreateFSM(root)
    root:AddChild(Hunt())
end
