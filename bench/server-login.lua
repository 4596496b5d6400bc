-- wrk: logins of the seeded players (bench_server_tool seed: player1..playerN, password
-- "secret-" .. (i % 64)), each a right password, so none is throttled. GIRA_BENCH_PLAYERS: N.
local players = tonumber(os.getenv("GIRA_BENCH_PLAYERS") or "1000")
local headers = { ["Content-Type"] = "application/x-www-form-urlencoded" }
refused = 0

request = function()
  local i = math.random(players)
  return wrk.format("POST", "/validateUserDBmd5.php", headers,
    "username=player" .. i .. "&pass=secret-" .. (i % 64))
end

response = function(status, _, body)
  if status ~= 200 or not body:find("resultado=OK", 1, true) then refused = refused + 1 end
end
