-- The spread HUD: the menu button opens and closes the table of contents,
-- whose cards jump to a spread or a mini-game; the read-story button reads
-- the page aloud; the resume prompt's "Yes" goes back to where the book was
-- left (the page's outro turns there), "No" forgets that page.
--
-- The engine shows and hides the HUD with the events "ShowHUD" and
-- "HideHUD" and sends every button press as ProcessEvent("Pressed", name).
-- It shows the resume prompt, the read-story button and the touch hint
-- itself; this script hides the prompt again when it is answered.
--
-- The read-mode button switches between the book's read modes in turn:
-- read aloud page by page (1, the start), read to me (0: pages are read and
-- turned by themselves; the engine asks with "AutoTurnPage" when a page is
-- over) and no narration (2). The tag on it ("ReadModeShown") shows the
-- mode that is on, also after the book changed it (read to me ends at the
-- story's last page reading aloud again; a page that cannot be read to the
-- child leaves it without narration).
--
-- While the table of contents is open the book does not turn under it: a
-- page read to the child waits until the contents close (then it turns) or
-- one of its cards is chosen (then the book goes there instead).
local Hud = {}

local kTocButtons = { "Content1", "Content2", "Content3", "Content4", "Content5",
                      "MiniGame1", "MiniGame2", "MiniGame3", "MiniGame4" }
local kFireOnDown = 0
local kFireOnRelease = 1

local function setVisible(page, name, visible)
  local element = page.object:GetElement(name)
  if element then element:SetVisible(visible) end
end

local function showToc(page, visible)
  page.tocOpen = visible
  -- A turn the contents held back is the book's to make once they close.
  if not visible and page.turnHeld then
    page.turnHeld = false
    VroInstance:LaunchNextPage()
  end
  setVisible(page, "TocPanel", visible)
  for _, name in ipairs(kTocButtons) do setVisible(page, name, visible) end
end

-- The tag of the mode that is on, shown with the HUD.
local function showMode(page, visible)
  local tag = page.object:GetElement("ReadModeShown")
  if not tag then return end
  tag:SetVisible(visible)
  if visible then tag:PlayAnimation("Mode" .. tostring(VroInstance:GetReadMode()), false) end
end

function Hud.OnCreate(page)
  local ui = page.object
  ui:RegisterButton("Menu", kFireOnDown)
  ui:RegisterButton("ReadStory", kFireOnDown)
  ui:RegisterButton("ReadMode", kFireOnDown)
  for _, name in ipairs(kTocButtons) do ui:RegisterButton(name, kFireOnRelease) end
  ui:RegisterButton("Yes", kFireOnDown)
  ui:RegisterButton("No", kFireOnDown)
  -- Plain elements: the panel swallows the touches its cards miss; the
  -- prompt is only hidden again from here.
  ui:AddBasicInteractible("TocPanel", false, 0, 0, 0, false)
  ui:AddBasicInteractible("ResumePrompt", false, 0, 0, 0, false)
  ui:AddBasicInteractible("ReadModeShown", false, 0, 0, 0, false)
  showToc(page, false)
  setVisible(page, "Menu", false)
  setVisible(page, "ReadMode", false)
  showMode(page, false)
end

local kNextMode = { [1] = 0, [0] = 2, [2] = 1 }

function Hud.OnEvent(page, name, value)
  if name == "ShowHUD" then
    setVisible(page, "Menu", true)
    setVisible(page, "ReadMode", true)
    showMode(page, true)
  elseif name == "HideHUD" then
    -- (The page is going: a turn held for it is no longer due.)
    page.turnHeld = false
    setVisible(page, "Menu", false)
    setVisible(page, "ReadMode", false)
    showMode(page, false)
    showToc(page, false)
  elseif name == "AutoTurnPage" then
    if page.tocOpen then
      page.turnHeld = true
    else
      VroInstance:LaunchNextPage()
    end
  end
end

function Hud.ProcessEvent(page, event, name)
  if event ~= "Pressed" then return end
  if name == "Menu" then
    -- The resume prompt is answered first.
    if page.object:IsElementVisible("ResumePrompt") then return end
    showToc(page, not page.tocOpen)
  elseif name == "ReadMode" then
    page.turnHeld = false
    local mode = VroInstance:GetReadMode()
    VroInstance:SetReadMode(kNextMode[mode] or 1, false)
    showMode(page, true)
    print("HUD: read mode " .. tostring(VroInstance:GetReadMode()))
  elseif name == "ReadStory" then
    -- The page is read now, in any read mode (the child asked for it): then
    -- it goes back to where it was, or, read to the child, asks for its turn
    -- when that reading ends.
    page.turnHeld = false
    showToc(page, false)
    VroInstance:ForceReadStory()
  elseif name == "Yes" then
    setVisible(page, "ResumePrompt", false)
    VroInstance:LaunchNextPage()
  elseif name == "No" then
    setVisible(page, "ResumePrompt", false)
    VroInstance:SetLastPage(-1, -1)
  elseif string.sub(name, 1, 7) == "Content" then
    page.turnHeld = false
    showToc(page, false)
    VroInstance:JumpBySpreadToc(name)
  elseif string.sub(name, 1, 8) == "MiniGame" then
    page.turnHeld = false
    showToc(page, false)
    VroInstance:JumpByMiniGameToc(name)
  end
end

return Hud
