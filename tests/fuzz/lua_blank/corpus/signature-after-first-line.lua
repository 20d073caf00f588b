#!lua
  Lua