-- Escort: closes in on the player, banking as it turns, while keeping apart from the other
-- enemies it touches, and fires a pellet at the player now and then (more often on harder
-- games); burns out after ten seconds.

-- Ticks between pellets by difficulty: cadet, pilot, ace.
function Reload()
    local level = GetGameManager():GetDifficultyLevel()
    if level == 0 then return 100 elseif level == 2 then return 45 end
    return 70
end

class 'Hunt' (CAIFSMState)
function Hunt:__init()
    CAIFSMState.__init(self)
    self.ticks = 0
    self.reload = 40
end
function Hunt:EnterCondition() return true end
function Hunt:ExitCondition() return false end
function Hunt:Tick()
    self.ticks = self.ticks + 1
    local c = self:GetEntityController()
    c:MoveTowardsThePlayer(0.3, 0.03, 5)
    c:RepulseFromEntities("Enemy", 0.2, 0.15)
    c:TiltEntity(30, 4, 2)
    self.reload = self.reload - 1
    -- Only from a distance: a pellet fired point-blank could not be read.
    if self.reload <= 0 and c:GetDistanceToPlayer() > 8 then
        c:MakeShotTowardsThePlayer("Enemy Pellet", 0, -1, 0)
        self.reload = Reload()
    end
    if self.ticks > 300 then c:KillEntity() end
end

function CreateFSM(root)
    root:AddChild(Hunt())
end
