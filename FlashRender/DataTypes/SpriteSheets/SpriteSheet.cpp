/*
 * Loads a sprite sheet, made of texture pages and of frames cut from them, and draws its frames
 * region by region. Load tries the binary cache first and falls back to the XML. Both ways fill
 * the same tables, index the frames by name, work out the tile flag, tie each region to its page
 * and then test that the regions fit. Regions and the name index hold plain pointers into the
 * tables, so the tables are emptied and replaced together. m_refusal carries the reason for a
 * refusal to the trace.
 */
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"

#include "FlashRender/Core/FlashTrace.h"
#include "FlashRender/Core/Renderer/FlashRenderer.h"
#include "FlashRender/DataTypes/XmlReaderToolkit.h"
#include "GEBase/ContentPath.h"
#include "GEBase/PassedOver.h"
#include "GEBase/SafeXml.h"
#include "GEBase/StringCollection.h"
#include "GERender/RenderHeader.h"
#include "GERender/TextureManager.h"

#include <tinyxml.h>

#include <climits>
#include <cmath>
#include <cstring>

using XRT = XmlReaderToolkit;

namespace {

const char* const kSource = "FlashRender/DataTypes/SpriteSheets";
const char kTag[] = "SSB";
// The OpenGL values of the two filters. They are stored as they are in the binary form.
constexpr int kNearest = 0x2600;
constexpr int kLinear = 0x2601;

// Smallest records of the binary form, for bounding counts.
constexpr unsigned kMinPageBytes = 4 + 4 + 4;    // path, width, height
// A lower bound, since a string counts only for its first 4 bytes: 80 bytes left can hold at most
// 10 frames.
constexpr unsigned kMinFrameBytes = 4 + 4;       // name, region count
// The exact size: eight 32-bit fields, as SpriteFrameRegion::SaveToBin writes them.
constexpr unsigned kRegionBytes = 8 * 4;

// Truncation toward zero, as the screen test wants it; values beyond the
// integer range stay at its ends.
int truncated(float v) {
  // 2147483520 is the largest float below 2^31, so whatever passes both tests can be cast without
  // overflow. The negated comparison also catches NaN, which becomes INT_MIN and makes IsOnScreen
  // answer false when all corners are NaN.
  if (!(v > -2147483520.0f)) return INT_MIN;
  if (!(v < 2147483520.0f)) return INT_MAX;
  return (int)v;
}

// A table of the XML form: "Count" records (no more than the children
// there are), each read from its child element by load.
template <class T, class Load>
bool readXmlTable(const TiXmlElement* e, std::vector<std::unique_ptr<T>>& table, Load load) {
  const int count = XRT::GetAttributeIntValue(e, "Count", 0);
  // With this test the loop cannot run out of children, so load is never given null. A Count of 5
  // over 2 children refuses the table; a missing Count gives an empty one.
  if (count < 0 || count > XRT::CountChildElements(e)) return false;
  const TiXmlElement* child = e->FirstChildElement();
  for (int i = 0; i < count; ++i, child = child->NextSiblingElement()) {
    // Each record has its own allocation, so its address stays the same while the vector grows;
    // regions and the name index rely on that. The record is appended before it is loaded, so
    // after a failure the table ends in a partly filled one and has to be dropped by the caller.
    table.push_back(std::make_unique<T>());
    if (!load(*table.back(), child)) return false;
  }
  return true;
}

// A table of the binary form: a count the remaining bytes can hold, then the records.
template <class T, class Load>
bool readBinaryTable(FlashBinaryReader& r, unsigned minBytes, std::vector<std::unique_ptr<T>>& table, Load load) {
  int count = 0;
  if (!FlashBinary::ReadCount(r, count, minBytes)) return false;
  for (int i = 0; i < count; ++i) {
    table.push_back(std::make_unique<T>());
    if (!load(*table.back(), r)) return false;
  }
  return true;
}

// The far edge of a rectangle, summed where the data's integers cannot overflow.
float far(int start, int size) { return (float)((std::int64_t)start + size); }

// The field of a region that puts it (partly) outside its page, or that
// leaves it no size; null when the region lies in its page.
const char* unfitField(const SpriteFrameRegion& r) {
  // The region must already have its page, so SetFrameRegionProperties has to run before this
  // test.
  const SpriteSheetTexturePage& p = *r.GetTexturePage();
  if (r.X < 0 || r.X >= p.Width) return "X";
  if (r.Y < 0 || r.Y >= p.Height) return "Y";
  // Ending exactly at the page's edge fits: on a page 256 wide, X 200 takes a Width of 56 but not
  // 57. The sum is made in 64 bits so that large values from a file cannot wrap round.
  if (r.Width <= 0 || (std::int64_t)r.X + r.Width > p.Width) return "Width";
  if (r.Height <= 0 || (std::int64_t)r.Y + r.Height > p.Height) return "Height";
  return nullptr;
}

int fieldValue(const SpriteFrameRegion& r, const char* field) {
  // The first letter is enough to tell apart the four names unfitField returns.
  switch (field[0]) {
    case 'X': return r.X;
    case 'Y': return r.Y;
    case 'W': return r.Width;
    default: return r.Height;
  }
}

// A name from content, quoted and cut to a length a trace can show.
std::string quoted(const std::string& text) { return "\"" + text.substr(0, 64) + "\""; }

// Where a region is and which of its values does not fit, in words:
// `value` is the field as the file gives it.
std::string regionWords(const SpriteFrame& frame, std::size_t index, const SpriteFrameRegion& r, const std::string& value) {
  const SpriteSheetTexturePage& p = *r.GetTexturePage();
  return "frame " + quoted(frame.name) + ", region " + std::to_string(index) + " on page " +
         std::to_string(r.PageIndex) + " (" + std::to_string(p.Width) + " x " + std::to_string(p.Height) + "): " + value;
}

// How many regions left out of one XML sheet are named one by one.
constexpr int kNamedRegions = 3;

}  // namespace

// --- SpriteSheetTexturePage

void SpriteSheetTexturePage::Load(const TiXmlElement* e, const std::string& folder, const char* sheet) {
  Path = XRT::GetAttributeStringValue(e, "Path", "");
  GenerateFullPath(folder, sheet);
  Width = XRT::GetAttributeIntValue(e, "Width", 0);
  Height = XRT::GetAttributeIntValue(e, "Height", 0);
}

bool SpriteSheetTexturePage::LoadFromBin(FlashBinaryReader& r, const std::string& folder, const char* sheet) {
  const bool ok = r.Read(Path) && r.Read(Width) && r.Read(Height);
  // The binary form stores only the relative Path. The full path depends on the sheet's folder and
  // is built anew at each load.
  GenerateFullPath(folder, sheet);
  return ok;
}

void SpriteSheetTexturePage::SaveToBin(FlashBinaryWriter& w) const { w << Path << (std::int32_t)Width << (std::int32_t)Height; }

void SpriteSheetTexturePage::GenerateFullPath(const std::string& folder, const char* sheet) {
  contentpath::join(folder, Path, m_fullPath, sheet);
}

GLTexture* SpriteSheetTexturePage::GetTexture() {
  GLTexture* texture = gxGetTextureManager2()->GetTexture(m_fullPath.c_str());
  // Stays true once a texture has been obtained, even if a later call returns null, so Free knows
  // there is a reference to give back.
  m_fetched = m_fetched || texture != nullptr;
  return texture;
}

void SpriteSheetTexturePage::Free() {
  // Only a reference this page took is given back: releasing a page nobody
  // drew would drop a reference the spread loader's preload holds.
  if (m_fetched) gxGetTextureManager2()->ReleaseTexture(m_fullPath.c_str());
  // A second Free then releases nothing.
  m_fetched = false;
}

// --- SpriteFrameRegion

void SpriteFrameRegion::Load(const TiXmlElement* e) {
  PageIndex = XRT::GetAttributeIntValue(e, "PageIndex", 0);
  const char* f = XRT::GetAttributeStringValue(e, "Filter", "");
  // Only this exact word selects the nearest filter; any other value, or none, means linear.
  filter = std::strcmp(f, "NEAREST") == 0 ? kNearest : kLinear;
  X = XRT::GetAttributeIntValue(e, "X", 0);
  Y = XRT::GetAttributeIntValue(e, "Y", 0);
  Width = XRT::GetAttributeIntValue(e, "Width", 0);
  Height = XRT::GetAttributeIntValue(e, "Height", 0);
  DeltaX = XRT::GetAttributeIntValue(e, "DeltaX", kAbsentDelta);
  DeltaY = XRT::GetAttributeIntValue(e, "DeltaY", kAbsentDelta);
  // Without a DeltaX both offsets are taken from SrcX and SrcY, or are 0 where those are absent
  // too.
  if (DeltaX == kAbsentDelta) {
    DeltaX = XRT::GetAttributeIntValue(e, "SrcX", 0);
    DeltaY = XRT::GetAttributeIntValue(e, "SrcY", 0);
  }
}

bool SpriteFrameRegion::LoadFromBin(FlashBinaryReader& r) {
  // The order must match SaveToBin, as the fields carry no names. Reading stops at the first field
  // that fails.
  return r.Read(PageIndex) && r.Read(filter) && r.Read(X) && r.Read(Y) && r.Read(Width) && r.Read(Height) &&
         r.Read(DeltaX) && r.Read(DeltaY);
}

void SpriteFrameRegion::SaveToBin(FlashBinaryWriter& w) const {
  w << (std::int32_t)PageIndex << (std::int32_t)filter << (std::int32_t)X << (std::int32_t)Y << (std::int32_t)Width
    << (std::int32_t)Height << (std::int32_t)DeltaX << (std::int32_t)DeltaY;
}

void SpriteFrameRegion::SetTexturePage(SpriteSheetTexturePage* p) {
  page = p;
  SetUV();
}

void SpriteFrameRegion::SetUV() {
  if (!page) return;
  // Texture coordinates are fractions of the page: X 64 and Width 32 on a page 256 wide give u0 =
  // 0.25 and u1 = 0.375. The page's sides must not be 0, which SetFrameRegionProperties checks
  // before it sets the page.
  const float w = (float)page->Width, h = (float)page->Height;
  u0 = (float)X / w;
  v0 = (float)Y / h;
  u1 = far(X, Width) / w;
  v1 = far(Y, Height) / h;
}

void SpriteFrameRegion::Draw(const FlashMatrix&) {
  if (!page) return;
  // The quad starts at the deltas and has the region's size in the page, unscaled: DeltaX -16 with
  // Width 32 spans -16 to 16.
  FlashRenderer::instance().AddTexturedQuad(page->GetTexture(), (float)DeltaX, (float)DeltaY, far(DeltaX, Width),
                                            far(DeltaY, Height), u0, v0, u1, v1, filter, false);
}

bool SpriteFrameRegion::IsOnScreen(const FlashMatrix& m) {
  const float x0 = (float)DeltaX, y0 = (float)DeltaY;
  const float x1 = far(DeltaX, Width), y1 = far(DeltaY, Height);
  // All four corners are needed, because under a rotation any of them can be the outermost.
  corners[0] = m.TransformPoint(x0, y0);
  corners[1] = m.TransformPoint(x1, y0);
  corners[2] = m.TransformPoint(x1, y1);
  corners[3] = m.TransformPoint(x0, y1);
  float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
  for (const auto& c : corners) {
    // fmin and fmax pass over a NaN operand, so a single bad corner does not spoil the bounds.
    minX = std::fmin(minX, c.x);
    maxX = std::fmax(maxX, c.x);
    minY = std::fmin(minY, c.y);
    maxY = std::fmax(maxY, c.y);
  }
  // Touching the edge counts as on screen, and truncation widens that a little: a right edge at
  // -0.5 becomes 0 and passes. As the bounds are an upright box, a rotated region near a corner of
  // the screen can pass without showing.
  return truncated(minX) <= GScreenWidth && truncated(maxX) >= 0 && truncated(minY) <= GScreenHeight &&
         truncated(maxY) >= 0;
}

// --- SpriteFrame

bool SpriteFrame::Load(const TiXmlElement* e) {
  const char* n = e->Attribute("Name");
  // A frame without a name makes LoadFrames fail, and with it the whole sheet.
  if (!n) return false;
  name = n;
  const int count = XRT::GetAttributeIntValue(e, "RegionCount", 0);
  // As in readXmlTable, this keeps child from becoming null in the loop below.
  if (count < 0 || count > XRT::CountChildElements(e)) return false;
  regions.assign((size_t)count, SpriteFrameRegion());
  const TiXmlElement* child = e->FirstChildElement();
  for (SpriteFrameRegion& region : regions) {
    region.Load(child);
    child = child->NextSiblingElement();
  }
  return true;
}

bool SpriteFrame::LoadFromBin(FlashBinaryReader& r) {
  int count = 0;
  // The regions are allocated in one go, so the count is first held to what the remaining bytes
  // can contain.
  if (!r.Read(name) || !FlashBinary::ReadCount(r, count, kRegionBytes)) return false;
  regions.assign((size_t)count, SpriteFrameRegion());
  for (SpriteFrameRegion& region : regions)
    if (!region.LoadFromBin(r)) return false;
  return true;
}

void SpriteFrame::SaveToBin(FlashBinaryWriter& w) const {
  w << name << (std::int32_t)regions.size();
  for (const SpriteFrameRegion& region : regions) region.SaveToBin(w);
}

void SpriteFrame::Draw(const FlashMatrix& m) {
  for (SpriteFrameRegion& region : regions) region.Draw(m);
}

bool SpriteFrame::IsOnScreen(const FlashMatrix& m, const FlashMatrix* cameraView) {
  FlashMatrix test = m;
  // The view is applied after the world matrix, so the corners are tested where the camera puts
  // them. Without a camera the world matrix is used alone.
  if (cameraView) FlashMatrix::Multiply(test, m, *cameraView);
  for (SpriteFrameRegion& region : regions)
    if (region.IsOnScreen(test)) return true;
  return false;
}

void SpriteFrame::GetNeededTexturesPath(StringCollection& list) const {
  for (const SpriteFrameRegion& region : regions)
    if (region.page) list.Add(region.page->GetFullPath());
}

// --- SpriteSheet

std::string SpriteSheet::BinaryName(const std::string& path) { return FlashBinary::ReplaceExtension(path, ".ssb"); }

// Keeps the parts between slashes as a stack: "ui/a/../b.xml" becomes "ui/b.xml". One step back
// never removes another, so "../../b.xml" stays whole, and "a/../../b.xml" becomes "../b.xml".
std::string SpriteSheet::FoldParentSteps(std::string path) {
  // A step back removes the folder before it; steps with nothing before them
  // to remove stay.
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == ".." && !parts.empty() && parts.back() != "..")
      parts.pop_back();
    else
      parts.push_back(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string folded;
  for (size_t i = 0; i < parts.size(); ++i) folded += (i ? "/" : "") + parts[i];
  return folded;
}

// Has to run before pages are loaded, because their full paths are built from m_folder.
void SpriteSheet::setNameAndPath(const std::string& name, const std::string& path) {
  m_name = name;
  m_path = path;
  const size_t slash = path.find_last_of('/');
  m_folder = slash == std::string::npos ? path : path.substr(0, slash);
}

int SpriteSheet::Load(std::string name, std::string path) {
  setNameAndPath(name, path);
  // When the cache is not taken, LoadFromBin has already traced why, and the XML is read from here
  // on.
  if (LoadFromBin(name, BinaryName(path))) {
    // The XML the cache stands for is not read; something else in its place is named.
    passedover::name("Sprite sheet", path.c_str(), ("its cache " + BinaryName(path) + " is read").c_str());
    return 1;
  }
  TiXmlDocument doc;
  m_reading = path;
  // A refused cache may have left its reason here, which would otherwise be reported as the XML's.
  m_refusal.clear();
  if (!sbxml::LoadFile(doc, path.c_str()) || !loadXml(doc)) {
    // Drops whatever was read before the failure, so a sheet that cannot be read ends up empty.
    Free();
    if (m_refusal.empty())
      FLASH_TRACE(kSource, "SpriteSheet::Load: cannot read %s", path.c_str());
    else
      FLASH_TRACE(kSource, "SpriteSheet::Load: cannot read %s: %s", path.c_str(), m_refusal.c_str());
    return 0;
  }
  return 1;
}

bool SpriteSheet::ReadXmlInstead(const std::string& why) {
  // Only a sheet that came from the binary form has an XML to turn to. After one success the flag
  // is false, so another call does nothing.
  if (!m_fromBinary) return false;
  const std::string ssb = BinaryName(m_path);
  // The XML is read into a separate sheet, so this one keeps its contents if that fails.
  SpriteSheet xml;
  // The name decides the tile flag and the path the pages' folder, so both must be set before
  // loadXml.
  xml.setNameAndPath(m_name, m_path);
  xml.m_reading = m_path;
  TiXmlDocument doc;
  if (!sbxml::LoadFile(doc, m_path.c_str()) || !xml.loadXml(doc)) {
    FLASH_TRACE(kSource, "Sprite sheet %s is wanting (%s), and its XML %s cannot be read: the sheet is kept as it is",
                ssb.c_str(), why.c_str(), m_path.c_str());
    return false;
  }
  FLASH_TRACE(kSource, "Sprite sheet %s refused: %s; its XML is read instead", ssb.c_str(), why.c_str());
  // The pages and frames move whole: each region keeps its page.
  m_pages = std::move(xml.m_pages);
  m_frames = std::move(xml.m_frames);
  // The index points at the frames themselves, which do not move when their owning pointers do.
  // Frames and pages obtained from this sheet earlier are gone once this method returns true.
  m_frameByName = std::move(xml.m_frameByName);
  m_tiled = xml.m_tiled;
  m_fromBinary = false;
  return true;
}

bool SpriteSheet::LoadBin(FlashBinaryReader& r) {
  std::string name, path;
  if (!r.Read(name) || !r.Read(path)) return false;
  // The result tells only whether the name and path could be read from the stream: a path that is
  // not allowed, or a sheet that fails to load, still returns true so that the reader can go on
  // with what follows.
  if (contentpath::allow(path)) Load(name, path);
  return true;
}

void SpriteSheet::SaveBin(FlashBinaryWriter& w) const { w << m_name << FoldParentSteps(m_path); }

std::vector<unsigned char> SpriteSheet::SaveToMemory() const {
  FlashBinaryWriter w;
  // Tag and version lead so that readLoaded can turn the data away before it touches the sheet.
  // Pages come before frames, the order in which readBinary takes them.
  w << std::string(kTag) << kVersion;
  w << (std::uint32_t)m_pages.size();
  for (const auto& page : m_pages) page->SaveToBin(w);
  w << (std::uint32_t)m_frames.size();
  for (const auto& frame : m_frames) frame->SaveToBin(w);
  return std::vector<unsigned char>(w.GetData(), w.GetData() + w.GetPos());
}

bool SpriteSheet::SaveToBin(const std::string& path) const {
  const std::vector<unsigned char> bytes = SaveToMemory();
  return BinaryAccess::SaveDiskFile::Save(path, bytes.data(), (unsigned)bytes.size());
}

bool SpriteSheet::LoadFromBin(std::string name, std::string ssbPath) {
  FlashBinaryReader r;
  if (ssbPath.empty()) return false;
  if (!r.Load(ssbPath)) {
    passedover::name("Sprite sheet", ssbPath.c_str(), "its XML is read instead");
    return false;
  }
  // Set before the read, because EvaluateIstiled looks at the end of the name.
  m_name = name;
  m_reading = ssbPath;
  // Read where it was loaded, without a second copy of the bytes.
  if (readLoaded(r)) return true;
  if (m_refusal.empty())
    FLASH_TRACE(kSource, "Sprite sheet %s refused: damaged or of another version; its XML is read instead",
                ssbPath.c_str());
  else
    FLASH_TRACE(kSource, "Sprite sheet %s refused: damaged (%s); its XML is read instead", ssbPath.c_str(),
                m_refusal.c_str());
  return false;
}

bool SpriteSheet::LoadFromMemory(const void* bytes, unsigned size) {
  m_reading = "(sprite atlas in memory)";
  FlashBinaryReader r;
  // Neither name nor folder is set here, so the tile flag and the page paths follow from what the
  // sheet already holds.
  r.LoadFromMemory(bytes, size);
  return readLoaded(r);
}

bool SpriteSheet::readLoaded(FlashBinaryReader& r) {
  m_refusal.clear();
  std::string tag;
  std::uint32_t version = 0;
  // Tested before Free: data with another tag or version leaves the present contents alone, while
  // damage found later empties the sheet.
  if (!r.Read(tag) || tag != kTag || !r.Read(version) || version != kVersion) return false;
  Free();
  if (readBinary(r)) {
    m_fromBinary = true;
    return true;
  }
  Free();
  return false;
}

bool SpriteSheet::readBinary(FlashBinaryReader& r) {
  if (!LoadPagesFromBin(r) || !LoadFramesFromBin(r)) return false;
  // The flag has to be known before SetFrameRegionProperties copies it into the regions.
  EvaluateIstiled();
  if (!SetFrameRegionProperties()) return false;
  // The binary form is taken whole or not at all: one region that does not fit refuses it, whereas
  // the XML form only loses that region.
  m_refusal = unfitRegion();
  return m_refusal.empty();
}

std::string SpriteSheet::unfitRegion() const {
  // Stops at the first region that does not fit; an empty result means that all of them do.
  for (const auto& frame : m_frames)
    for (std::size_t i = 0; i < frame->regions.size(); ++i) {
      const SpriteFrameRegion& region = frame->regions[i];
      if (const char* field = unfitField(region))
        return regionWords(*frame, i, region,
                           std::string(field) + " " + std::to_string(fieldValue(region, field)) + " does not fit");
    }
  return std::string();
}

void SpriteSheet::leaveOutUnfitRegions(const TiXmlElement* frames) {
  int leftOut = 0;
  // Frames and their elements are walked in step, which works because the loaders read record i
  // from child i. Nothing may be removed from the tables between loading and this call.
  const TiXmlElement* frameElement = frames->FirstChildElement();
  for (const auto& frame : m_frames) {
    // The regions that fit are gathered apart, so that i keeps matching the region's place in the
    // XML for the traces.
    std::vector<SpriteFrameRegion> kept;
    const TiXmlElement* regionElement = frameElement->FirstChildElement();
    for (std::size_t i = 0; i < frame->regions.size(); ++i, regionElement = regionElement->NextSiblingElement()) {
      const SpriteFrameRegion& region = frame->regions[i];
      const char* field = unfitField(region);
      if (!field) {
        kept.push_back(region);
        continue;
      }
      // Past the third, regions are only counted: with 5 that do not fit, three are named and the
      // closing trace says 2 more.
      if (++leftOut > kNamedRegions) continue;
      // Shows the attribute as written, since the parsed number cannot tell a missing attribute
      // from a real 0.
      const char* text = regionElement->Attribute(field);
      const std::string value =
          text ? std::string(field) + "=" + quoted(text) + " does not fit" : std::string(field) + " absent";
      FLASH_TRACE(kSource, "Sprite sheet %s: %s; the region is left out", m_reading.c_str(),
                  regionWords(*frame, i, region, value).c_str());
    }
    // A frame that loses all its regions stays in the table, so frame indices do not shift; it
    // just draws nothing.
    if (kept.size() != frame->regions.size()) frame->regions = std::move(kept);
    frameElement = frameElement->NextSiblingElement();
  }
  if (leftOut > kNamedRegions)
    FLASH_TRACE(kSource, "Sprite sheet %s: %d more regions that do not fit their pages are left out", m_reading.c_str(),
                leftOut - kNamedRegions);
}

bool SpriteSheet::LoadXmlFromMemory(const void* bytes, unsigned size) {
  m_reading = "(sprite sheet XML in memory)";
  m_refusal.clear();
  TiXmlDocument doc;
  if (sbxml::LoadBuffer(doc, bytes, size) && loadXml(doc)) return true;
  // Needed for a buffer that does not parse as well: loadXml, which empties the sheet at its
  // start, has then not run.
  Free();
  return false;
}

bool SpriteSheet::loadXml(TiXmlDocument& doc) {
  Free();
  // Turns ReadXmlInstead off for this sheet, as its contents now come from the XML.
  m_fromBinary = false;
  const TiXmlElement* root = doc.RootElement();
  if (!root) return false;
  const TiXmlElement* pages = root->FirstChildElement("Pages");
  const TiXmlElement* frames = root->FirstChildElement("Frames");
  if (!pages || !frames) {
    m_refusal = std::string("its root element <") + root->Value() + "> has no " + (pages ? "Frames" : "Pages");
    return false;
  }
  if (!LoadPages(pages)) {
    m_refusal = "its Pages Count is beyond its page elements";
    return false;
  }
  if (!LoadFrames(frames)) {
    m_refusal = "its Frames hold a Count or RegionCount beyond their elements, or a frame without Name";
    return false;
  }
  EvaluateIstiled();
  if (!SetFrameRegionProperties()) return false;
  leaveOutUnfitRegions(frames);
  return true;
}

bool SpriteSheet::LoadPages(const TiXmlElement* pages) {
  return readXmlTable(pages, m_pages, [this](SpriteSheetTexturePage& p, const TiXmlElement* e) {
    p.Load(e, m_folder, m_path.c_str());
    // A page is never refused here. One without a size matters only if a region is cut from it,
    // and SetFrameRegionProperties finds that.
    return true;
  });
}

bool SpriteSheet::LoadFrames(const TiXmlElement* frames) {
  const bool read = readXmlTable(frames, m_frames, [](SpriteFrame& f, const TiXmlElement* e) { return f.Load(e); });
  indexFrames();
  return read;
}

bool SpriteSheet::LoadPagesFromBin(FlashBinaryReader& r) {
  return readBinaryTable(r, kMinPageBytes, m_pages,
                         [this](SpriteSheetTexturePage& p, FlashBinaryReader& in) {
                           return p.LoadFromBin(in, m_folder, m_path.c_str());
                         });
}

bool SpriteSheet::LoadFramesFromBin(FlashBinaryReader& r) {
  const bool read =
      readBinaryTable(r, kMinFrameBytes, m_frames, [](SpriteFrame& f, FlashBinaryReader& in) { return f.LoadFromBin(in); });
  indexFrames();
  return read;
}

void SpriteSheet::indexFrames() {
  m_frameByName.clear();
  m_frameByName.reserve(m_frames.size());
  // When two frames share a name, emplace keeps the first; the later one can be reached by index
  // only.
  for (const auto& frame : m_frames) m_frameByName.emplace(frame->name, frame.get());
}

void SpriteSheet::EvaluateIstiled() {
  const size_t underscore = m_name.find_last_of('_');
  // Four characters after the last underscore are compared: "wall_Tile" and "wall_Tile2" are
  // tiled, "wall_Tile_a" is not.
  if (underscore != std::string::npos && m_name.compare(underscore + 1, 4, "Tile") == 0) m_tiled = true;
}

bool SpriteSheet::SetFrameRegionProperties() {
  for (const auto& frame : m_frames)
    if (!SetFrameRegionProperties(frame.get())) return false;
  return true;
}

bool SpriteSheet::SetFrameRegionProperties(SpriteFrame* frame) {
  for (SpriteFrameRegion& region : frame->regions) {
    // PageIndex comes straight from the file, so it may be out of range; GetPageAt then gives
    // null.
    SpriteSheetTexturePage* page = GetPageAt(region.PageIndex);
    // A region of no page, or of a page of no size, has no texture coordinates.
    if (!page) {
      m_refusal = "frame " + quoted(frame->name) + " names page " + std::to_string(region.PageIndex) + " of " +
                  std::to_string(GetPageCount());
      return false;
    }
    if (page->Width <= 0 || page->Height <= 0) {
      m_refusal = "frame " + quoted(frame->name) + " is cut from page " + std::to_string(region.PageIndex) + " (" +
                  quoted(page->Path) + "), whose size is " + std::to_string(page->Width) + " x " +
                  std::to_string(page->Height);
      return false;
    }
    // The region borrows the page from m_pages and works out its texture coordinates at once,
    // hence the size test above.
    region.SetTexturePage(page);
    region.SetTileUsage(m_tiled);
  }
  return true;
}

SpriteSheetTexturePage* SpriteSheet::GetPageAt(int i) const {
  return i >= 0 && i < GetPageCount() ? m_pages[(size_t)i].get() : nullptr;
}

SpriteFrame* SpriteSheet::GetFrame(int i) const {
  return i >= 0 && i < GetFrameCount() ? m_frames[(size_t)i].get() : nullptr;
}

SpriteFrame* SpriteSheet::GetFrame(const char* name) const {
  if (!name) return nullptr;
  const auto it = m_frameByName.find(name);
  return it == m_frameByName.end() ? nullptr : it->second;
}

void SpriteSheet::GetTextureList(StringCollection& list) const {
  // Lists pages no frame uses as well, unlike SpriteFrame::GetNeededTexturesPath, which follows
  // the regions.
  for (const auto& page : m_pages) list.Add(page->GetFullPath());
}

void SpriteSheet::Free() {
  // The three tables go together because of the pointers between them. Name, path and folder stay,
  // since loadXml calls this first and needs them afterwards.
  m_pages.clear();
  m_frames.clear();
  m_frameByName.clear();
}
