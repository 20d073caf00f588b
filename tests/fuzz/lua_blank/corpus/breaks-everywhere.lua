local s = 'a\
\\
' --[=[
]=] .. [==[
]]
]==] -- c
	 return s
