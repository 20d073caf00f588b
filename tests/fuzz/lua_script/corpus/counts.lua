-- counts as the library reads them, a plain search with a long needle, read and write modes
return {
  OnCreate = function(self)
    print(string.gsub("abc", "", "x", 2^32 + 1), string.gsub("abc", "", "x", 2^31), string.gsub("abc", "", "x", -2^31 - 1))
    print(string.find("abc", string.rep("b", 600), 1, true), string.rep("x", 2^32 + 2))
  end,
  OnElementTouched = function(self)
    for _, mode in ipairs({"r", "rb", "rt", "r+", "w", "a", "rw", "ab+", "", "x"}) do print(mode, io.open("Page.lua", mode)) end
  end,
}
