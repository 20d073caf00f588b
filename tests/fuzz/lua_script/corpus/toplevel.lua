-- a page whose top level never returns: the engine is given no instance
while true do end
