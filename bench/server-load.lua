-- wrk: ranking reads, a random level or the total.
local levels = { "lvl1_1", "lvl1_2", "lvl2_1", "lvl2_2", "lvl3_1", "lvl3_2", "lvl2_3", "total" }
local headers = { ["Content-Type"] = "application/x-www-form-urlencoded" }
request = function()
  return wrk.format("POST", "/loadGameDB.php", headers, "lvl=" .. levels[math.random(#levels)])
end
