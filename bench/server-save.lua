-- wrk: score reports of random seeded players with their sessions (file in GIRA_BENCH_SESSIONS).
local players = {}
for line in io.lines(os.getenv("GIRA_BENCH_SESSIONS")) do
  local name, token = line:match("(%S+) (%S+)")
  players[#players + 1] = { name, token }
end
local headers = { ["Content-Type"] = "application/x-www-form-urlencoded" }
request = function()
  local p = players[math.random(#players)]
  local body = "username=" .. p[1] .. "&session=" .. p[2] .. "&score=" .. math.random(0, 60000) ..
    "&fans=60&cash=100&modo=0&lvl=lvl1_1"
  return wrk.format("POST", "/saveScoreV2.php", headers, body)
end
