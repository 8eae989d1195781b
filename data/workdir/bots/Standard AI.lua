--------------------------------------------------------------------------------
-- Standard AI: the bot script.
--
-- The server calls
--   ai_update_living(id)          every frame for each living bot in a team,
--   ai_update_dead(id)            once a second for each dead bot in a team,
--   ai_onspawn(id)                whenever a bot spawns,
--   ai_hear_chat(source, text, team) and ai_hear_radio(source, radio)
--                                 when somebody chats or sends a radio message.
-- Bots act only through the ai_* functions; they read the game through the
-- ordinary script functions. The work of one frame stays small: the costly
-- scans run every few frames, spread by bot_skill and the bot's id.
--------------------------------------------------------------------------------

local floor, abs, atan2, deg, random = math.floor, math.abs, math.atan2, math.deg, math.random

-- Frames between target scans and line-of-sight checks, by bot_skill 0..4.
local TARGET_SCAN = {60, 30, 20, 10, 5}
local SIGHT_SCAN = {20, 12, 6, 3, 2}
-- How far the aim may be off (degrees) before a bot fires, by bot_skill.
local AIM_TOLERANCE = {30, 25, 20, 15, 10}

-- Entity types of the map.
local INFO_T, INFO_CT, INFO_RESCUE, INFO_BOMBSPOT, INFO_FLAG, INFO_DOM = 0, 1, 4, 5, 15, 17
-- Item types.
local BOMB, PLANTED_BOMB, KEVLAR, KEVLAR_HELM, DEFUSE_KIT, HE = 55, 63, 57, 58, 56, 51
local PRIMARY_AMMO, SECONDARY_AMMO = 61, 62
-- Radio messages.
local RADIO_ROGER = 12

-- Wished-for weapons, best first, per team (1 T, 2 CT).
local PRIMARIES = {
    [1] = {30, 38, 22, 24, 20, 23, 10},
    [2] = {32, 39, 22, 24, 20, 21, 10},
}
local PISTOLS = {3, 4, 6}

local bots = {}

local function skill()
    local s = tonumber(game("bot_skill")) or 2
    if s < 0 then s = 0 elseif s > 4 then s = 4 end
    return s + 1
end

local function state(id)
    local s = bots[id]
    if not s then
        s = {frame = id, lastreply = -1000}
        bots[id] = s
    end
    return s
end

local function side(team)
    if team >= 2 then return 2 end
    return team
end

-- The direction from one point to another in degrees (0 up, clockwise).
local function direction(x0, y0, x1, y1)
    return deg(atan2(x1 - x0, y0 - y1))
end

local function angle_off(a, b)
    local d = (b - a) % 360
    if d > 180 then d = 360 - d end
    return d
end

local function carries(id, typ)
    for _, t in ipairs(playerweapons(id)) do
        if t == typ then return true end
    end
    return false
end

local function carries_slot(id, slot)
    for _, t in ipairs(playerweapons(id)) do
        if itemtype(t, "slot") == slot then return true end
    end
    return false
end

--------------------------------------------------------------------------------
-- Buying: what the money allows, the best choice first.
--------------------------------------------------------------------------------

local function try_buy(id, list)
    for _, t in ipairs(list) do
        local price = itemtype(t, "price")
        if price and player(id, "money") >= price then
            ai_buy(id, t)
            if carries(id, t) then return true end
        end
    end
    return false
end

local function buy(id)
    local team = side(player(id, "team"))
    if not carries_slot(id, 1) then try_buy(id, PRIMARIES[team] or {}) end
    if player(id, "armor") < 100 then try_buy(id, {KEVLAR_HELM, KEVLAR}) end
    if not carries_slot(id, 1) and not carries(id, PISTOLS[1]) then try_buy(id, PISTOLS) end
    if team == 2 and not player(id, "defusekit") then try_buy(id, {DEFUSE_KIT}) end
    if not carries(id, HE) then try_buy(id, {HE}) end
    if carries_slot(id, 1) then ai_buy(id, PRIMARY_AMMO) else ai_buy(id, SECONDARY_AMMO) end
end

--------------------------------------------------------------------------------
-- Goals: where the mode and the map send a bot, as a tile.
--------------------------------------------------------------------------------

local function entity_tile(typ, n)
    local x, y = randomentity(typ, -1, n or -1)
    if x == -100 then return nil end
    return x, y
end

local function planted_bomb()
    for _, i in ipairs(item(0, "table")) do
        if item(i, "type") == PLANTED_BOMB then return item(i, "x"), item(i, "y") end
    end
    return nil
end

local function random_tile()
    local w, h = map("xsize"), map("ysize")
    for _ = 1, 20 do
        local x, y = random(0, w), random(0, h)
        if tile(x, y, "walkable") then return x, y end
    end
    return nil
end

local function enemy_side(team)
    if team == 1 then return entity_tile(INFO_CT) end
    return entity_tile(INFO_T)
end

local function choose_goal(id, s)
    local team = side(player(id, "team"))
    local mode = tonumber(game("sv_gamemode")) or 0
    local x, y
    if mode == 0 and map("mission_bombspots") > 0 then
        if team == 1 then
            if player(id, "bomb") or random(1, 2) == 1 then x, y = entity_tile(INFO_BOMBSPOT) end
        else
            if game("bombplanted") then x, y = planted_bomb() end
            if not x then x, y = entity_tile(INFO_BOMBSPOT) end
        end
    elseif mode == 0 and map("mission_hostages") > 0 then
        if team == 2 then
            if s.leading then x, y = entity_tile(INFO_RESCUE) end
            if not x then
                x, y = closehostage(id)
                if x == -100 then x = nil end
            end
        else
            x, y = randomhostage(0)
            if x == -100 then x = nil end
        end
    elseif map("mission_ctfflags") > 0 then
        -- The flag of the other team, then home with it.
        local own = team == 1 and 0 or 1
        if player(id, "flag") then x, y = entity_tile(INFO_FLAG, own) else x, y = entity_tile(INFO_FLAG, 1 - own) end
        if not x then x, y = entity_tile(INFO_FLAG) end
    elseif map("mission_dompoints") > 0 then
        x, y = entity_tile(INFO_DOM)
    end
    if not x then x, y = enemy_side(team) end
    if not x then x, y = random_tile() end
    s.gx, s.gy = x, y
    s.wx, s.wy = nil, nil
    s.stuck = 0
end

-- Far goals are reached in legs of at most LEG tiles: a short path search
-- is cheap, and one that would not finish within its limit is never asked.
local LEG = 20

local function waypoint(x, y, gx, gy)
    local dx, dy = gx - x, gy - y
    local d = math.max(abs(dx), abs(dy))
    if d <= LEG then return gx, gy end
    local wx, wy = x + floor(dx * LEG / d + 0.5), y + floor(dy * LEG / d + 0.5)
    for r = 0, 3 do
        for ox = -r, r do
            for oy = -r, r do
                if math.max(abs(ox), abs(oy)) == r and tile(wx + ox, wy + oy, "walkable") then
                    return wx + ox, wy + oy
                end
            end
        end
    end
    return gx, gy
end

--------------------------------------------------------------------------------
-- Fighting.
--------------------------------------------------------------------------------

local function scan_target(id, s, sk)
    s.scan = (s.scan or 0) - 1
    if s.scan > 0 then return end
    s.scan = TARGET_SCAN[sk]
    local t = ai_findtarget(id)
    if t > 0 and player(t, "exists") and ai_freeline(id, player(t, "x"), player(t, "y")) then
        s.target = t
        s.sight = SIGHT_SCAN[sk]
    else
        s.target = 0
    end
end

-- Aims at the target and fires once facing it; false without a target.
local function fight(id, s, sk)
    local t = s.target or 0
    if t == 0 then return false end
    if not player(t, "exists") or player(t, "health") <= 0 then
        s.target = 0
        s.scan = 0
        return false
    end
    local tx, ty = player(t, "x"), player(t, "y")
    s.sight = (s.sight or 0) - 1
    if s.sight <= 0 then
        if not ai_freeline(id, tx, ty) then
            s.target = 0
            return false
        end
        s.sight = SIGHT_SCAN[sk]
    end
    ai_aim(id, tx, ty)
    local x, y = player(id, "x"), player(id, "y")
    if angle_off(player(id, "rot"), direction(x, y, tx, ty)) <= AIM_TOLERANCE[sk] then ai_iattack(id) end
    return true
end

--------------------------------------------------------------------------------
-- Missions: planting, defusing and leading hostages, where the bot stands.
--------------------------------------------------------------------------------

local function mission_at_goal(id, s)
    local team = side(player(id, "team"))
    if team == 1 and player(id, "bomb") and entity(player(id, "tilex"), player(id, "tiley"), "typename") == "Info_BombSpot" then
        ai_selectweapon(id, BOMB)
        ai_attack(id)
        return true
    end
    if team == 2 and game("bombplanted") then
        local bx, by = planted_bomb()
        if bx and abs(player(id, "tilex") - bx) <= 1 and abs(player(id, "tiley") - by) <= 1 then
            ai_aim(id, bx * 32 + 16, by * 32 + 16)
            ai_use(id)
            return true
        end
    end
    if team == 2 and not s.leading and map("mission_hostages") > 0 then
        local hx, hy = closehostage(id)
        if hx ~= -100 and abs(player(id, "tilex") - hx) <= 1 and abs(player(id, "tiley") - hy) <= 1 then
            ai_aim(id, hx * 32 + 16, hy * 32 + 16)
            ai_use(id)
            s.leading = true
            choose_goal(id, s)
            return true
        end
    end
    return false
end

--------------------------------------------------------------------------------
-- Walking: to the goal along a path, roaming where no path comes.
--------------------------------------------------------------------------------

local function roam(id, s)
    if ai_move(id, s.roamdir or 0) == 0 then s.roamdir = random(0, 359) end
    s.roam = s.roam - 1
end

local function walk(id, s)
    if (s.roam or 0) > 0 then
        roam(id, s)
        return
    end
    if not s.gx then choose_goal(id, s) end
    if not s.gx then
        s.roam, s.roamdir = random(20, 60), random(0, 359)
        return
    end
    if not s.wx then s.wx, s.wy = waypoint(player(id, "tilex"), player(id, "tiley"), s.gx, s.gy) end
    local r = ai_goto(id, s.wx, s.wy)
    if r == 1 then
        if s.wx ~= s.gx or s.wy ~= s.gy then
            s.wx = nil
            return
        end
        if not mission_at_goal(id, s) then
            -- A leader at the rescue point has brought his hostages out.
            s.leading = false
            choose_goal(id, s)
        end
        return
    end
    -- No progress for a while: roam a little, then a new goal.
    if s.frame % 40 == 0 then
        local tx, ty = player(id, "tilex"), player(id, "tiley")
        if tx == s.lx and ty == s.ly then
            s.stuck = (s.stuck or 0) + 1
            if s.stuck >= 2 then
                s.roam, s.roamdir = random(20, 60), random(0, 359)
                s.gx, s.wx = nil, nil
            end
        else
            s.stuck = 0
        end
        s.lx, s.ly = tx, ty
    end
end

--------------------------------------------------------------------------------
-- Entry points.
--------------------------------------------------------------------------------

function ai_onspawn(id)
    local s = state(id)
    s.bought = false
    s.gx, s.gy = nil, nil
    s.target, s.scan, s.sight = 0, id % 10, 0
    s.roam, s.stuck = 0, 0
    s.leading = false
end

function ai_update_living(id)
    local s = state(id)
    s.frame = s.frame + 1
    if not s.bought then
        s.bought = true
        buy(id)
    end
    -- Planting or defusing: stand still until it is done.
    if player(id, "process") ~= 0 then return end
    if game("phase") == 0 then return end
    if not s.skill or s.frame % 65 == 0 then s.skill = skill() end
    local sk = s.skill
    scan_target(id, s, sk)
    fight(id, s, sk)
    walk(id, s)
end

function ai_update_dead(id)
    ai_respawn(id)
end

function ai_hear_chat(source, text, team)
end

-- A teammate's radio command gets a short answer from one bot of his team.
function ai_hear_radio(source, radio)
    if radio > 11 or not player(source, "exists") then return end
    local team = side(player(source, "team"))
    for _, id in ipairs(player(0, "tableliving")) do
        if id ~= source and player(id, "bot") and side(player(id, "team")) == team then
            local s = state(id)
            if s.frame - s.lastreply > 300 then
                s.lastreply = s.frame
                ai_radio(id, RADIO_ROGER)
            end
            return
        end
    end
end
