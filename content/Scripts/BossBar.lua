-- The HUD's boss bar: shown while a boss fights, that is while the beat it publishes every tick
-- ("Boss\iBeat") keeps changing; a boss that is shot down, withdraws or is cleared away with its
-- episode stops it, and the bar goes out on the next tick.

local broker = GetBroker()

class 'Watch' (CAIFSMState)
function Watch:__init()
    CAIFSMState.__init(self)
    self.beat = broker:GetIntSubParameter("Boss\\iBeat")
    -- Shown as loaded; the first tick hides it unless a boss is fighting.
    self.shown = true
end
function Watch:EnterCondition() return true end
function Watch:ExitCondition() return false end
function Watch:Tick()
    local beat = broker:GetIntSubParameter("Boss\\iBeat")
    local shown = beat ~= self.beat
    self.beat = beat
    if shown ~= self.shown then
        self.shown = shown
        self:GetEntityController():SetVisible(shown)
    end
end

function CreateFSM(root)
    root:AddChild(Watch())
end
