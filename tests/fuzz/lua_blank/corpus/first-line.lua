#!lua--[[
]] return 1
