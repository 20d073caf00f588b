x = 1
-- noteerror("here")
