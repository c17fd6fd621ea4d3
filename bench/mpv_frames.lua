-- Loaded by preview_vs_mpv.sh into mpv: prints its frame counts when the
-- movie is unloaded, on one line the script reads.
mp.add_hook("on_unload", 50, function()
    local function count(name)
        return mp.get_property_number(name, 0)
    end
    local estimated = count("estimated-frame-number")
    local dropped = count("frame-drop-count")
    local decoderDropped = count("decoder-frame-drop-count")
    io.stdout:write(string.format("mpv_frames estimated=%d frame_drops=%d decoder_drops=%d shown=%d\n",
        estimated, dropped, decoderDropped, estimated - dropped - decoderDropped))
    io.stdout:flush()
end)
