-- Boss: placed at the top of the field facing the player. It descends for ten ticks; then,
-- announced by a discharge, it fights in three phases chosen by the share of its hit points
-- left (above 70 %, above 40 %, the rest), each with its own way of moving and its own guns,
-- and a roar and a short lull between them. Each world's boss has its own patterns (the table
-- below, chosen by the world it guards; outside a game the first world's); the difficulty sets
-- how often and how wide it fires and how often it calls in kamikazes. While it fights it
-- publishes its hit points for the HUD's bar ("Boss\fHealth" in percent, and "Boss\iBeat",
-- which changes every tick it lives). A boss not beaten in two minutes withdraws.

age = 0

local broker = GetBroker()
local beat = 0
local lastHitPoints = -1
-- Share of the hit points left, in percent, as of this tick.
local share = 100

-- Guns, at a pilot's pace (periods in ticks):
--   fan:   `n` shots spread over +-`half` degrees down the field; every other volley is offset
--          by half a step, so the gaps move
--   burst: `n` shots at the player, `gap` ticks apart
--   sweep: one shot every period from a gun turning to and fro by `step` degrees within
--          +-`half`; `twin` adds its mirror image
--   arc:   `n` shots over `width` degrees around a heading that turns by `turn` a volley within
--          +-`half`: a slow spiral
--   adds:  two `name`s launched from the flanks
-- Moving: towards a point swinging `x` units to each side (`wx` radians a tick) and `y` units
-- along the field (`wy`), at most `speed` units a tick.
local WORLDS = {
    { -- the first world's boss teaches: one gun at a time
        { move = { x = 6, wx = 0.026, y = 0, wy = 0, speed = 0.15 },
          guns = { { kind = 'fan', shot = 'Boss Shot', period = 60, n = 5, half = 30 } } },
        { move = { x = 8, wx = 0.033, y = 2, wy = 0.05, speed = 0.2 },
          guns = { { kind = 'fan', shot = 'Boss Shot', period = 75, n = 6, half = 40 },
                   { kind = 'burst', shot = 'Boss Needle', period = 100, n = 3, gap = 5 } } },
        { move = { x = 9, wx = 0.04, y = 3, wy = 0.06, speed = 0.25 },
          guns = { { kind = 'sweep', shot = 'Boss Shot', period = 8, step = 7, half = 50 },
                   { kind = 'burst', shot = 'Boss Needle', period = 100, n = 3, gap = 5 } } },
    },
    {
        { move = { x = 7, wx = 0.03, y = 1, wy = 0.04, speed = 0.18 },
          guns = { { kind = 'burst', shot = 'Boss Needle', period = 50, n = 3, gap = 4 },
                   { kind = 'fan', shot = 'Boss Shot', period = 70, n = 5, half = 35 } } },
        { move = { x = 8, wx = 0.036, y = 3, wy = 0.05, speed = 0.22 },
          guns = { { kind = 'sweep', shot = 'Boss Shot', period = 6, step = 7, half = 55 },
                   { kind = 'adds', name = 'Enemy Kamikaze', period = 360 } } },
        { move = { x = 9, wx = 0.045, y = 4, wy = 0.07, speed = 0.28 },
          guns = { { kind = 'sweep', shot = 'Boss Shot', period = 6, step = 8, half = 60, twin = true },
                   { kind = 'burst', shot = 'Boss Needle', period = 60, n = 4, gap = 4 } } },
    },
    {
        { move = { x = 7, wx = 0.03, y = 2, wy = 0.04, speed = 0.18 },
          guns = { { kind = 'arc', shot = 'Boss Orb', period = 55, n = 5, width = 80, turn = 12, half = 30 },
                   { kind = 'burst', shot = 'Boss Needle', period = 60, n = 3, gap = 4 } } },
        { move = { x = 9, wx = 0.038, y = 3, wy = 0.055, speed = 0.24 },
          guns = { { kind = 'fan', shot = 'Boss Shot', period = 44, n = 7, half = 50 },
                   { kind = 'adds', name = 'Enemy Kamikaze', period = 300 } } },
        { move = { x = 10, wx = 0.046, y = 4, wy = 0.07, speed = 0.3 },
          guns = { { kind = 'sweep', shot = 'Boss Shot', period = 6, step = 9, half = 60, twin = true },
                   { kind = 'arc', shot = 'Boss Orb', period = 80, n = 4, width = 60, turn = 15, half = 30 },
                   { kind = 'burst', shot = 'Boss Needle', period = 65, n = 4, gap = 4 } } },
    },
    {
        { move = { x = 8, wx = 0.032, y = 2, wy = 0.045, speed = 0.2 },
          guns = { { kind = 'fan', shot = 'Boss Shot', period = 40, n = 7, half = 45 },
                   { kind = 'burst', shot = 'Boss Needle', period = 55, n = 4, gap = 4 } } },
        { move = { x = 9, wx = 0.04, y = 3, wy = 0.06, speed = 0.25 },
          guns = { { kind = 'arc', shot = 'Boss Shot', period = 14, n = 3, width = 24, turn = 17, half = 60 },
                   { kind = 'adds', name = 'Enemy Kamikaze', period = 300 } } },
        { move = { x = 10, wx = 0.05, y = 4, wy = 0.075, speed = 0.3 },
          guns = { { kind = 'sweep', shot = 'Boss Shot', period = 6, step = 8, half = 60, twin = true },
                   { kind = 'arc', shot = 'Boss Orb', period = 70, n = 5, width = 80, turn = 14, half = 30 },
                   { kind = 'burst', shot = 'Boss Needle', period = 50, n = 4, gap = 4 } } },
    },
    { -- the last boss: everything the others did, and more of it
        { move = { x = 8, wx = 0.034, y = 2, wy = 0.05, speed = 0.22 },
          guns = { { kind = 'sweep', shot = 'Boss Shot', period = 6, step = 6, half = 45, twin = true },
                   { kind = 'burst', shot = 'Boss Needle', period = 55, n = 4, gap = 4 } } },
        { move = { x = 9, wx = 0.042, y = 3, wy = 0.06, speed = 0.26 },
          guns = { { kind = 'arc', shot = 'Boss Shot', period = 12, n = 4, width = 36, turn = 19, half = 70 },
                   { kind = 'fan', shot = 'Boss Orb', period = 90, n = 5, half = 50 },
                   { kind = 'adds', name = 'Enemy Kamikaze', period = 280 } } },
        { move = { x = 10, wx = 0.052, y = 4, wy = 0.08, speed = 0.32 },
          guns = { { kind = 'sweep', shot = 'Boss Shot', period = 5, step = 7, half = 65, twin = true },
                   { kind = 'burst', shot = 'Boss Needle', period = 45, n = 5, gap = 4 },
                   { kind = 'arc', shot = 'Boss Orb', period = 85, n = 4, width = 60, turn = 15, half = 30 },
                   { kind = 'adds', name = 'Enemy Kamikaze', period = 340 } } },
    },
}

-- By difficulty (cadet, pilot, ace): how much longer the periods are, how many shots a fan,
-- arc or burst gains, and how much longer the kamikazes take.
local PERIOD = { 1.4, 1.0, 0.85 }
local EXTRA = { -1, 0, 1 }
local ADDS = { 1.6, 1.0, 0.8 }

-- The field's line the boss holds while it fights.
local LINE_Y = -23

-- Scales the chosen world's table to the difficulty and arms every gun.
local function Prepare(phases, level)
    for p = 1, #phases do
        for g = 1, #phases[p].guns do
            local gun = phases[p].guns[g]
            local scale = PERIOD[level + 1]
            if gun.kind == 'adds' then scale = ADDS[level + 1] end
            gun.period = math.max(2, math.floor(gun.period * scale + 0.5))
            if gun.n then gun.n = math.max(1, gun.n + EXTRA[level + 1]) end
            -- The first volley comes a little after the phase opens.
            gun.timer = math.floor(gun.period / 2)
            gun.angle = 0
            gun.side = 1
            gun.volley = 0
            gun.left = 0
            gun.burstTimer = 0
        end
    end
    return phases
end

local function Fire(c, gun)
    if gun.kind == 'fan' then
        local step = 0
        if gun.n > 1 then step = 2 * gun.half / (gun.n - 1) end
        local offset = 0
        if gun.volley % 2 == 1 then offset = step / 2 end
        for i = 0, gun.n - 1 do
            c:MakeShot(gun.shot, 0, -3, 0, 0, 0, -gun.half + offset + i * step)
        end
        GetMusicManager():PlaySoundByName("Enemy Lazer")
    elseif gun.kind == 'burst' then
        gun.left = gun.n
    elseif gun.kind == 'sweep' then
        gun.angle = gun.angle + gun.step * gun.side
        if gun.angle > gun.half then gun.angle = gun.half; gun.side = -1
        elseif gun.angle < -gun.half then gun.angle = -gun.half; gun.side = 1 end
        c:MakeShot(gun.shot, 0, -3, 0, 0, 0, gun.angle)
        if gun.twin then c:MakeShot(gun.shot, 0, -3, 0, 0, 0, -gun.angle) end
        if gun.volley % 6 == 0 then GetMusicManager():PlaySoundByName("Enemy Lazer") end
    elseif gun.kind == 'arc' then
        gun.angle = gun.angle + gun.turn * gun.side
        if gun.angle > gun.half then gun.angle = gun.half; gun.side = -1
        elseif gun.angle < -gun.half then gun.angle = -gun.half; gun.side = 1 end
        local step = 0
        if gun.n > 1 then step = gun.width / (gun.n - 1) end
        for i = 0, gun.n - 1 do
            c:MakeShot(gun.shot, 0, -3, 0, 0, 0, gun.angle - gun.width / 2 + i * step)
        end
        if gun.volley % 3 == 0 then GetMusicManager():PlaySoundByName("Enemy Lazer") end
    elseif gun.kind == 'adds' then
        c:SpawnEntity(gun.name, 5, -2, 0, 0, 0, 0)
        c:SpawnEntity(gun.name, -5, -2, 0, 0, 0, 0)
        GetMusicManager():PlaySoundByName("Rocket Launch")
    end
    gun.volley = gun.volley + 1
end

-- One tick of a gun: its period, and the rest of a burst under way.
local function Shoot(c, gun)
    gun.timer = gun.timer - 1
    if gun.timer <= 0 then
        gun.timer = gun.period
        Fire(c, gun)
    end
    if gun.left > 0 then
        gun.burstTimer = gun.burstTimer - 1
        if gun.burstTimer <= 0 then
            c:MakeShotTowardsThePlayer(gun.shot, 0, -3, 0)
            gun.left = gun.left - 1
            gun.burstTimer = gun.gap
            if gun.left == 0 then GetMusicManager():PlaySoundByName("Enemy Lazer") end
        end
    end
end

-- Every tick of a boss that fights: its age, and its hit points for the HUD.
local function Step(c)
    age = age + 1
    beat = beat + 1
    broker:SetIntSubParameter("Boss\\iBeat", beat)
    local hitPoints, initial = c:GetHitPoints()
    if hitPoints ~= lastHitPoints and initial > 0 then
        lastHitPoints = hitPoints
        share = math.max(0, hitPoints * 100 / initial)
        broker:SetFloatSubParameter("Boss\\fHealth", share)
    end
end

class 'Descend' (CAIFSMState)
function Descend:__init() CAIFSMState.__init(self) end
function Descend:EnterCondition() return true end
function Descend:ExitCondition() return false end
function Descend:Tick()
    local c = self:GetEntityController()
    Step(c)
    c:MoveForward(0.1, 0)
end

class 'Phase' (CAIFSMState)
-- `above`: the phase may start once the share left is at most this.
function Phase:__init(plan, above, first)
    CAIFSMState.__init(self)
    self.plan = plan
    self.above = above
    self.first = first
    self.ticks = 0
    self.lull = 0
end
-- Also entered when time is up, so that the machine can move on past it to the withdrawal.
function Phase:EnterCondition()
    if age >= 3600 then return true end
    if self.first then return age >= 10 end
    return share <= self.above
end
function Phase:ExitCondition() return false end
function Phase:OnEnter()
    self.ticks = 0
    if self.first then
        GetMusicManager():PlaySoundByName("Enemy Discharge")
    else
        GetMusicManager():PlaySoundByName("Explosion Big")
        self.lull = 45
    end
end
function Phase:Tick()
    local c = self:GetEntityController()
    Step(c)
    self.ticks = self.ticks + 1
    local move = self.plan.move
    local x, y, z = c:GetPosition()
    local dx = move.x * math.sin(self.ticks * move.wx) - x
    local dy = LINE_Y + move.y * math.sin(self.ticks * move.wy) - y
    local length = math.sqrt(dx * dx + dy * dy)
    if length > move.speed then
        dx = dx * move.speed / length
        dy = dy * move.speed / length
    end
    c:ShiftByVector(dx, dy, 0)
    if self.lull > 0 then
        self.lull = self.lull - 1
        return
    end
    local guns = self.plan.guns
    for i = 1, #guns do Shoot(c, guns[i]) end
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
    local gm = GetGameManager()
    local world = gm:GetWorldNumber()
    if world < 1 then world = 1 elseif world > 5 then world = 5 end
    local level = gm:GetDifficultyLevel()
    if level < 0 then level = 0 elseif level > 2 then level = 2 end
    local phases = Prepare(WORLDS[world], level)
    root:AddChild(Descend())
    root:AddChild(Phase(phases[1], 100, true))
    root:AddChild(Phase(phases[2], 70, false))
    root:AddChild(Phase(phases[3], 40, false))
    root:AddChild(Withdraw())
end
