-- wrk: score reports that prove themselves, one per player (file in GIRA_BENCH_PLAYS, lines
-- "name token score fans cash replay" from bench_server_tool plays). Each report is a distinct
-- play of its own player, so none is a copy and no player reports twice within a level's length.
-- GIRA_BENCH_REPLAY=0 sends the same figures without the replay (a server run with
-- --allow-unverified-scores). GIRA_BENCH_WRK_THREADS must match wrk's -t: thread k of n sends
-- lines k, k+n, ...; a thread that runs out starts over, and those repeats are refused.
local file = os.getenv("GIRA_BENCH_PLAYS")
local withReplay = os.getenv("GIRA_BENCH_REPLAY") ~= "0"
local threadCount = tonumber(os.getenv("GIRA_BENCH_WRK_THREADS") or "2")
local headers = { ["Content-Type"] = "application/x-www-form-urlencoded" }
local threads = {}

function setup(thread)
  threads[#threads + 1] = thread
  thread:set("threadNumber", #threads)
end

local bodies = {}
local nextBody = 1
refused = 0

function init(args)
  local n = 0
  for line in io.lines(file) do
    n = n + 1
    if n % threadCount == threadNumber - 1 then
      local name, token, score, fans, cash, replay = line:match("(%S+) (%S+) (%S+) (%S+) (%S+) (%S+)")
      local body = "username=" .. name .. "&session=" .. token .. "&score=" .. score .. "&fans=" ..
        fans .. "&cash=" .. cash .. "&modo=0&lvl=" .. replay:match("^%d+%.([^.]+)")
      if withReplay then body = body .. "&replay=" .. replay end
      bodies[#bodies + 1] = body
    end
  end
end

request = function()
  local body = bodies[nextBody]
  nextBody = nextBody % #bodies + 1
  return wrk.format("POST", "/saveScoreV2.php", headers, body)
end

response = function(status, _, body)
  if status ~= 200 or not body:find("writing=Ok", 1, true) then refused = refused + 1 end
end

function done()
  local total = 0
  for _, t in ipairs(threads) do total = total + t:get("refused") end
  io.write(string.format("refused: %d\n", total))
end
