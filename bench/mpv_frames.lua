-- Loaded by preview_vs_mpv.sh into mpv: prints its frame counts when the
-- movie is unloaded, on one line the script reads, with the seconds from the
-- start of playback to the end (wall_s) and how far the picture was from the
-- sound at worst (avsync_max_ms, from mpv's own A-V difference).
local started = nil
local avsyncMax = 0
mp.register_event("playback-restart", function()
    if started == nil then
        started = mp.get_time()
    end
end)
mp.observe_property("avsync", "number", function(_, value)
    if value ~= nil and started ~= nil and math.abs(value) > avsyncMax then
        avsyncMax = math.abs(value)
    end
end)
mp.add_hook("on_unload", 50, function()
    local function count(name)
        return mp.get_property_number(name, 0)
    end
    local estimated = count("estimated-frame-number")
    local dropped = count("frame-drop-count")
    local decoderDropped = count("decoder-frame-drop-count")
    local wall = started ~= nil and mp.get_time() - started or 0
    io.stdout:write(string.format(
        "mpv_frames estimated=%d frame_drops=%d decoder_drops=%d shown=%d wall_s=%.2f avsync_max_ms=%.0f\n",
        estimated, dropped, decoderDropped, estimated - dropped - decoderDropped, wall, avsyncMax * 1000))
    io.stdout:flush()
end)
