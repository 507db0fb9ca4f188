-- Strafer: placed at the top of the field facing the player, it flies in, then slides from side
-- to side turning towards the player and fires whenever the player is in its sights; after eight
-- seconds it turns down the field and dives out past the player. Fires faster on harder games,
-- and from a pilot's game on two pellets flank each aimed shot, so a side step alone is not enough.

age = 0

-- Ticks between shots: 24 for a pilot, longer for a cadet, shorter for an ace.
function Reload()
    local level = GetGameManager():GetDifficultyLevel()
    if level == 0 then return 36 elseif level == 2 then return 16 end
    return 24
end

class 'FlyIn' (CAIFSMState)
function FlyIn:__init() CAIFSMState.__init(self) end
function FlyIn:EnterCondition() return true end
function FlyIn:ExitCondition() return false end
function FlyIn:Tick()
    age = age + 1
    self:GetEntityController():MoveForward(0.4, 0)
end

class 'Strafe' (CAIFSMState)
function Strafe:__init()
    CAIFSMState.__init(self)
    self.side = 1
    self.reload = 20
end
function Strafe:EnterCondition() return age >= 30 end
function Strafe:ExitCondition() return false end
function Strafe:Tick()
    age = age + 1
    local c = self:GetEntityController()
    local x, y, z = c:GetPosition()
    if x > 8 then self.side = -1 elseif x < -8 then self.side = 1 end
    c:ShiftByVector(0.15 * self.side, 0, 0)
    c:TurnTowardsThePlayer(4)
    self.reload = self.reload - 1
    if self.reload <= 0 and c:PlayerWithinAttackSector(25) then
        c:MakeShotTowardsThePlayer("Enemy Shot", 0, -1.8, 0)
        if GetGameManager():GetDifficultyLevel() > 0 then
            c:MakeShot("Enemy Pellet", 0, -1.6, 0, 0, 0, 18)
            c:MakeShot("Enemy Pellet", 0, -1.6, 0, 0, 0, -18)
        end
        GetMusicManager():PlaySoundByName("Enemy Lazer")
        self.reload = Reload()
    end
end

class 'Leave' (CAIFSMState)
function Leave:__init() CAIFSMState.__init(self) end
function Leave:EnterCondition() return age >= 270 end
function Leave:ExitCondition() return false end
function Leave:Tick()
    age = age + 1
    local c = self:GetEntityController()
    c:TurnTowardsDirection(0, 1, 0, 6)
    c:MoveForward(0.6, 0)
    if age >= 360 or not c:IsEntityInsideLevelZone() then c:KillEntity() end
end

function CreateFSM(root)
    root:AddChild(FlyIn())
    root:AddChild(Strafe())
    root:AddChild(Leave())
end
