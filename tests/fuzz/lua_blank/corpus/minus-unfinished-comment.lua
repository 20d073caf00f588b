return - --[[ unfinished
