-- wrk: score reports of random seeded players with their sessions (file in GIRA_BENCH_SESSIONS),
-- shaped as the PHP peer's bench sends them (a random level with its fee, score 0..100000,
-- fans 0..120) plus the session; every reply must hold writing=Ok. With GIRA_BENCH_RID=1 each
-- report carries a request id of its own, as the game's client sends. Prints one RESULT line.
local players = {}
for line in io.lines(os.getenv("GIRA_BENCH_SESSIONS")) do
  local name, token = line:match("(%S+) (%S+)")
  players[#players + 1] = { name, token }
end
local levels = { "lvl1_1", "lvl1_2", "lvl2_1", "lvl2_2", "lvl3_1", "lvl3_2", "lvl2_3" }
local fees = { 100, 100, 150, 150, 250, 250, 400 }
local withRid = os.getenv("GIRA_BENCH_RID") == "1"
local headers = { ["Content-Type"] = "application/x-www-form-urlencoded" }
local threads = {}
local sent = 0
local started = os.time()
bad, checked = 0, 0

-- Each wrk thread gets its own number and each run its start time, so ids never repeat across
-- threads or runs on one database.
function setup(thread)
  threads[#threads + 1] = thread
  thread:set("threadNumber", #threads)
end

function init()
  math.randomseed(os.time() * 1000 + (threadNumber or 0) * 7919)
end

request = function()
  local p = players[math.random(#players)]
  local l = math.random(#levels)
  local body = string.format("username=%s&session=%s&score=%d&fans=%d&cash=%d&modo=0&lvl=%s",
    p[1], p[2], math.random(0, 100000), math.random(0, 120), fees[l], levels[l])
  if withRid then
    sent = sent + 1
    body = body .. string.format("&rid=%08x%08x%08x%08x", started % 4294967296, threadNumber or 0,
      sent, 0)
  end
  return wrk.format("POST", "/saveScoreV2.php", headers, body)
end

function response(status, _, body)
  checked = checked + 1
  if status ~= 200 or not string.find("&" .. body .. "&", "&writing=Ok&", 1, true) then
    bad = bad + 1
  end
end

function done(summary, latency)
  local b, c = 0, 0
  for _, t in ipairs(threads) do
    b = b + (t:get("bad") or 0)
    c = c + (t:get("checked") or 0)
  end
  local e = summary.errors
  io.write(string.format("RESULT rps=%.1f p50_us=%d p99_us=%d non2xx=%d sockerr=%d bad=%d checked=%d\n",
    summary.requests / summary.duration * 1e6, latency:percentile(50), latency:percentile(99),
    e.status, e.connect + e.read + e.write + e.timeout, b, c))
end
