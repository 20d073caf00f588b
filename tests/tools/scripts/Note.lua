local x = 1
-- a noteerror("here")
