-- wrk: score reports of random seeded players with their sessions (file in GIRA_BENCH_SESSIONS).
-- With GIRA_BENCH_RID=1 each report carries a request id of its own, as the game's client sends.
local players = {}
for line in io.lines(os.getenv("GIRA_BENCH_SESSIONS")) do
  local name, token = line:match("(%S+) (%S+)")
  players[#players + 1] = { name, token }
end
local withRid = os.getenv("GIRA_BENCH_RID") == "1"
local headers = { ["Content-Type"] = "application/x-www-form-urlencoded" }
local threads = 0
local sent = 0
local started = os.time()
-- Each wrk thread gets its own number and each run its start time, so ids never repeat across
-- threads or runs on one database.
function setup(thread)
  threads = threads + 1
  thread:set("threadNumber", threads)
end
request = function()
  local p = players[math.random(#players)]
  local body = "username=" .. p[1] .. "&session=" .. p[2] .. "&score=" .. math.random(0, 60000) ..
    "&fans=60&cash=100&modo=0&lvl=lvl1_1"
  if withRid then
    sent = sent + 1
    body = body .. string.format("&rid=%08x%08x%08x%08x", started % 4294967296, threadNumber or 0,
      sent, 0)
  end
  return wrk.format("POST", "/saveScoreV2.php", headers, body)
end
