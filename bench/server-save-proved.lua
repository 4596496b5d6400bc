-- wrk: score reports that prove themselves (file in GIRA_BENCH_PLAYS, lines "name token score
-- fans cash ago replay" from bench_server_tool plays). Every line is a distinct play, and a
-- player's lines keep the pace when sent in file order, so none is refused as a copy or too soon.
-- GIRA_BENCH_REPLAY=0 sends the same figures without the replay (a server run with
-- --allow-unverified-scores). GIRA_BENCH_WRK_THREADS must match wrk's -t: thread k of n sends
-- lines k, k+n, ..., read from the file as it goes; a thread that reaches the end starts over,
-- and those repeats are refused. GIRA_BENCH_RESUME (optional) names a file of where each thread
-- stopped: read at the start (a run goes on where the last one stopped) and written at the end.
local file = os.getenv("GIRA_BENCH_PLAYS")
local withReplay = os.getenv("GIRA_BENCH_REPLAY") ~= "0"
local threadCount = tonumber(os.getenv("GIRA_BENCH_WRK_THREADS") or "2")
local resume = os.getenv("GIRA_BENCH_RESUME")
if resume == "" then resume = nil end
local headers = { ["Content-Type"] = "application/x-www-form-urlencoded" }
local threads = {}

function setup(thread)
  threads[#threads + 1] = thread
  thread:set("threadNumber", #threads)
end

local plays
local lineNumber = 0
refused = 0
position = 0

function init(args)
  plays = assert(io.open(file, "r"))
  if resume then
    local kept = io.open(resume, "r")
    if kept then
      for line in kept:lines() do
        local k, at, n = line:match("^(%d+) (%d+) (%d+)$")
        if tonumber(k) == threadNumber then
          plays:seek("set", tonumber(at))
          lineNumber = tonumber(n)
        end
      end
      kept:close()
    end
  end
end

-- The next line of this thread's share, from the start again after the last.
local function nextLine()
  while true do
    local line = plays:read("*l")
    if not line then
      plays:seek("set", 0)
      lineNumber = 0
      line = assert(plays:read("*l"), "no plays in " .. file)
    end
    lineNumber = lineNumber + 1
    if lineNumber % threadCount == threadNumber - 1 then return line end
  end
end

request = function()
  local name, token, score, fans, cash, ago, replay =
    nextLine():match("(%S+) (%S+) (%S+) (%S+) (%S+) (%S+) (%S+)")
  local body = "username=" .. name .. "&session=" .. token .. "&score=" .. score .. "&fans=" ..
    fans .. "&cash=" .. cash .. "&modo=0&lvl=" .. replay:match("^%d+%.([^.]+)") .. "&ago=" .. ago
  if withReplay then body = body .. "&replay=" .. replay end
  position = plays:seek("cur") .. " " .. lineNumber
  return wrk.format("POST", "/saveScoreV2.php", headers, body)
end

response = function(status, _, body)
  if status ~= 200 or not body:find("writing=Ok", 1, true) then refused = refused + 1 end
end

function done()
  local total = 0
  for _, t in ipairs(threads) do total = total + t:get("refused") end
  io.write(string.format("refused: %d\n", total))
  if resume then
    local kept = assert(io.open(resume, "w"))
    for k, t in ipairs(threads) do kept:write(k, " ", t:get("position"), "\n") end
    kept:close()
  end
end
