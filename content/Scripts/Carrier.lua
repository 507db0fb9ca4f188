-- Carrier: placed at the top of the field facing the player, it comes down into the field,
-- launches four escorts to alternate sides while its forward gun sweeps a stream of pellets from
-- side to side across the field, then backs away up the field and leaves. The sweep is denser on
-- harder games.

launched = 0

-- Ticks between pellets of the sweep by difficulty: cadet, pilot, ace.
function SweepDelay()
    local level = GetGameManager():GetDifficultyLevel()
    if level == 0 then return 12 elseif level == 2 then return 6 end
    return 8
end

class 'Arrive' (CAIFSMState)
function Arrive:__init() CAIFSMState.__init(self) end
function Arrive:EnterCondition() return true end
function Arrive:ExitCondition() return false end
function Arrive:Tick() self:GetEntityController():MoveForward(0.2, 0) end

class 'Launch' (CAIFSMState)
function Launch:__init()
    CAIFSMState.__init(self)
    self.wait = 10
    self.side = 1
    self.sweep = 0
    self.angle = 0
end
function Launch:EnterCondition()
    local x, y, z = self:GetEntityController():GetPosition()
    return y > -28
end
function Launch:ExitCondition() return false end
function Launch:OnEnter()
    self.delay = SweepDelay()
    GetMusicManager():PlaySoundByName("Enemy Lazer")
end
function Launch:Tick()
    local c = self:GetEntityController()
    -- The gun swings through 100 degrees and back in about four seconds.
    self.angle = self.angle + 0.05
    self.sweep = self.sweep - 1
    if self.sweep <= 0 then
        c:MakeShot("Enemy Pellet", 0, -2.5, 0, 0, 0, 50 * math.sin(self.angle))
        self.sweep = self.delay
    end
    self.wait = self.wait - 1
    if self.wait > 0 then return end
    c:SpawnEntity("Enemy Escort", 3 * self.side, 0, 0, 0, 0, 0)
    GetMusicManager():PlaySoundByName("Rocket Launch")
    launched = launched + 1
    self.side = -self.side
    self.wait = 45
end

class 'Retreat' (CAIFSMState)
function Retreat:__init()
    CAIFSMState.__init(self)
    self.ticks = 0
end
function Retreat:EnterCondition() return launched >= 4 end
function Retreat:ExitCondition() return false end
function Retreat:Tick()
    self.ticks = self.ticks + 1
    local c = self:GetEntityController()
    c:MoveByVector(0.15, 0, 0, -1, 0)
    if self.ticks > 150 or not c:IsEntityInsideLevelZone() then c:KillEntity() end
end

function CreateFSM(root)
    root:AddChild(Arrive())
    root:AddChild(Launch())
    root:AddChild(Retreat())
end
