-- The visit to the trader. The ship flies into the dock (the shop's screen comes up when it has
-- landed); once the screen is closed it flies out, and the game is told the visit is over. The
-- player's steering and weapons rest meanwhile. A flight that does not end (no ship to fly) is
-- cut short so the game never waits on it.

local kLongestFlight = 150

class 'Visit' (CAIFSMState)
function Visit:__init()
    CAIFSMState.__init(self)
    self.ticks = 0
    self.flyingOut = false
end
function Visit:EnterCondition() return true end
function Visit:ExitCondition() return false end
function Visit:Tick()
    local broker = GetBroker()
    self.ticks = self.ticks + 1
    if not self.flyingOut then
        if self.ticks == kLongestFlight then
            broker:SetBoolSubParameter("Zevezodoz\\State\\bFlyingIntoVendor", false)
        end
        if broker:GetBoolSubParameter("Game\\bShopClosed") then
            self.flyingOut = true
            self.ticks = 0
            broker:SetBoolSubParameter("Zevezodoz\\State\\bFlyingFromVendor", true)
        end
    elseif not broker:GetBoolSubParameter("Zevezodoz\\State\\bFlyingFromVendor") or self.ticks >= kLongestFlight then
        broker:SetBoolSubParameter("Zevezodoz\\State\\bFlyingFromVendor", false)
        broker:SetBoolSubParameter("Zevezodoz\\State\\bLockInput", false)
        broker:SetBoolSubParameter("Game\\bVendorFinished", true)
        self:GetEntityController():KillEntity()
    end
end

function CreateFSM(root)
    -- Set while the scene loads, before anything of it ticks: the shop stays hidden from the start.
    local broker = GetBroker()
    broker:SetBoolSubParameter("Game\\bVendorFinished", false)
    broker:SetBoolSubParameter("Zevezodoz\\State\\bFlyingIntoVendor", true)
    broker:SetBoolSubParameter("Zevezodoz\\State\\bLockInput", true)
    root:AddChild(Visit())
end
