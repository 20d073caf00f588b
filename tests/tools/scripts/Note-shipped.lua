local x = 1
error("here")
