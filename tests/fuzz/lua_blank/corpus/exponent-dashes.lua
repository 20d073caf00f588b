return 1e---[[ x
