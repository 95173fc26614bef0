-- Corvane in Ardour, headless, with the dummy audio backend playing a sine
-- into a stereo track. Run twice by run-ardour-test.sh, in two processes:
--
--   create <folder> <name> <values file>: makes the session, inserts Corvane on
--     the track, checks the level change that its output gain causes and the
--     latency Ardour sees, moves every parameter, notes the values and the
--     level, saves the session;
--   reload <folder> <name> <values file>: loads the session again and checks
--     that every parameter and the level came back.
--
-- Prints one line per check and, last, "RESULT PASS" or "RESULT FAIL".

local mode, folder, name, valuesFile = arg[1], arg[2], arg[3], arg[4]
local trackName = "Corvane Track"
local rate = 48000
local failures = 0

local function say (...)
  print (...)
  io.flush ()
end

local function check (ok, what)
  if ok then
    say ("ok   " .. what)
  else
    failures = failures + 1
    say ("FAIL " .. what)
  end
  return ok
end

local function finish ()
  say (failures == 0 and "RESULT PASS" or ("RESULT FAIL (" .. failures .. " checks)"))
end

local function startEngine ()
  local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
  if backend:isnil () then return false end
  backend:set_device_name ("Sine Wave")
  backend:set_sample_rate (rate)
  return AudioEngine:start (false) == 0
end

-- The track's post-fader peak once it has stopped moving (the meter falls
-- back slowly after a drop). Three steady readings in a row: on a loaded
-- machine the dummy backend can lag, and one pause of the meter is not rest.
local function settledLevel (route)
  local last, steady = -1000, 0
  for _ = 1, 150 do
    ARDOUR.LuaAPI.usleep (200000)
    local now = route:peak_meter ():meter_level (0, ARDOUR.MeterType.MeterPeak)
    steady = math.abs (now - last) < 0.01 and steady + 1 or 0
    if steady >= 3 then return now end
    last = now
  end
  return last
end

local function corvaneOn (route)
  for i = 0, 15 do
    local p = route:nth_plugin (i)
    if p:isnil () then break end
    if p:name () == "Corvane" then return p end
  end
  return nil
end

-- Parameter index by display name, and the indices of Corvane's own
-- parameters (the VST3 wrapper adds a "Bypass" of its own last).
local function parameters (processor)
  local plugin = processor:to_plugininsert ():plugin (0)
  local byName, own = {}, {}
  for i = 0, plugin:parameter_count () - 1 do
    if plugin:parameter_is_input (i) then
      local label = plugin:parameter_label (i)
      byName[label] = i
      if label ~= "Bypass" then own[#own + 1] = { index = i, label = label } end
    end
  end
  return byName, own
end

local function value (processor, index)
  return ARDOUR.LuaAPI.get_processor_param (processor, index, true)
end

local function monitorInput (route)
  route:to_track ():monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
end

local function create ()
  if not check (create_session (folder, name, rate) ~= nil and Session ~= nil, "session created at " .. rate .. " Hz") then return end

  local tracks = Session:new_audio_track (2, 2, nil, 1, trackName, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  if not check (tracks:size () == 1, "stereo track added") then return end
  local track = tracks:front ()
  monitorInput (track)

  local input = settledLevel (track)
  if not check (input > -60, string.format ("test signal on the track: %.2f dBFS", input)) then return end

  local corvane = ARDOUR.LuaAPI.new_plugin (Session, "Corvane", ARDOUR.PluginType.VST3, "")
  if not check (not corvane:isnil (), "Ardour knows Corvane from its scan") then return end
  if not check (track:add_processor_by_index (corvane, 0, nil, true) == 0, "Corvane inserted on the track") then return end

  local byName, own = parameters (corvane)
  check (#own == 41, "Corvane shows " .. #own .. " parameters of its own")
  local outputIndex = byName["Master Output"]
  if not check (outputIndex ~= nil, "\"Master Output\" found") then return end

  -- The master output spans -24 .. 24 dB; normalised 0.5 is 0 dB.
  local unity = settledLevel (track)
  say (string.format ("     level through Corvane at its defaults: %.3f dBFS", unity))
  for _, step in ipairs ({ { db = -12, normalised = 0.25 }, { db = 6, normalised = 0.625 } }) do
    ARDOUR.LuaAPI.set_processor_param (corvane, outputIndex, step.normalised)
    local level = settledLevel (track)
    check (math.abs ((level - unity) - step.db) < 0.05,
           string.format ("master output %+d dB moves the level by %+.3f dB", step.db, level - unity))
  end
  ARDOUR.LuaAPI.set_processor_param (corvane, outputIndex, 0.5)

  -- 60 samples of oversampling and 61 of limiter lookahead at 48 kHz.
  check (corvane:signal_latency () == 121, "Ardour sees a latency of " .. tostring (corvane:signal_latency ()) .. " samples")

  -- Every parameter to the end of its range away from its default. Ardour
  -- keeps the value it sends, while the plug-in snaps it to the parameter's
  -- step; the ends are legal values of every parameter, so the two agree.
  for _, p in ipairs (own) do
    ARDOUR.LuaAPI.set_processor_param (corvane, p.index, value (corvane, p.index) < 0.5 and 1 or 0)
  end

  ARDOUR.LuaAPI.usleep (5000000)   -- past volume match's three-second window
  local level = settledLevel (track)
  say (string.format ("     level with every parameter moved: %.3f dBFS", level))

  local out = io.open (valuesFile, "w")
  out:write (string.format ("level %.6f\n", level))
  for _, p in ipairs (own) do
    out:write (string.format ("%d %.9f %s\n", p.index, value (corvane, p.index), p.label))
  end
  out:close ()

  check (Session:save_state ("", false, false, false, false, false) == 0, "session saved")
end

local function reload ()
  if not check (load_session (folder, name) ~= nil and Session ~= nil, "session loaded again") then return end

  local track = Session:route_by_name (trackName)
  if not check (not track:isnil (), "the track came back") then return end
  local corvane = corvaneOn (track)
  if not check (corvane ~= nil, "Corvane came back on it") then return end

  local expectedLevel
  local compared, wrong = 0, 0
  for line in io.lines (valuesFile) do
    local level = line:match ("^level (%S+)$")
    if level then
      expectedLevel = tonumber (level)
    else
      local index, saved, label = line:match ("^(%d+) (%S+) (.+)$")
      local now = value (corvane, tonumber (index))
      compared = compared + 1
      if math.abs (now - tonumber (saved)) > 1e-6 then
        wrong = wrong + 1
        say (string.format ("FAIL %s: saved %s, restored %.9f", label, saved, now))
      end
    end
  end
  check (compared == 41 and wrong == 0, compared - wrong .. " of " .. compared .. " parameters restored")

  monitorInput (track)
  ARDOUR.LuaAPI.usleep (5000000)
  local level = settledLevel (track)
  check (expectedLevel ~= nil and math.abs (level - expectedLevel) < 0.1,
         string.format ("the restored session sounds the same: %.3f dBFS, saved at %.3f", level, expectedLevel or 0))
  check (corvane:signal_latency () == 121, "latency still " .. tostring (corvane:signal_latency ()) .. " samples")
end

if not check (startEngine (), "dummy backend running with a sine input") then
  finish ()
elseif mode == "create" then
  create ()
  close_session ()
  finish ()
elseif mode == "reload" then
  reload ()
  close_session ()
  finish ()
else
  check (false, "mode is create or reload, not " .. tostring (mode))
  finish ()
end
