-- The visit to the trader: the ship flies into the dock, stays, flies out, and the game is told
-- the visit is over.

ticks = 0

class 'Visit' (CAIFSMState)
function Visit:__init() CAIFSMState.__init(self) end
function Visit:EnterCondition() return true end
function Visit:ExitCondition() return false end
function Visit:Tick()
    local broker = GetBroker()
    ticks = ticks + 1
    if ticks == 1 then
        broker:SetBoolSubParameter("Game\\bVendorFinished", false)
        broker:SetBoolSubParameter("Zevezodoz\\State\\bFlyingIntoVendor", true)
    elseif ticks == 120 then
        broker:SetBoolSubParameter("Zevezodoz\\State\\bFlyingFromVendor", true)
    elseif ticks == 180 then
        broker:SetBoolSubParameter("Game\\bVendorFinished", true)
        self:GetEntityController():KillEntity()
    end
end

function CreateFSM(root)
    root:AddChild(Visit())
end
