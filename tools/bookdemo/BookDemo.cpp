/*
 * Writes a demo book's title folder from descriptions held in memory. Callers first fill in
 * spreads, pages, scenes, sheets and configuration; Book::write then turns them into XML, pictures
 * and binary caches, and stops at the first step that fails. The layer and sprite helpers return
 * XML fragments that SceneFileLayout::xml strings together, while SheetLayout::pack places
 * pictures on one page and describes it through TinyXML. Sheets reach the disk before the scene
 * files that name them, because a scene file is loaded back from its XML to make its cache.
 */
#include "BookDemo.h"

#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "FlashRender/FlashFile.h"
#include "PngFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace bookdemo {

namespace fs = std::filesystem;

namespace {

// The classic locale keeps the decimal point a dot whatever the process locale is. The stream's
// default precision gives six significant digits, so 0.5 prints as 0.5, 1 as 1 and 1234567 as
// 1.23457e+06.
std::string num(double v) {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s << v;
  return s.str();
}

// InsertEndChild stores a copy of the node, so the caller's tree is left as it was and the
// document owns what it prints.
std::string printed(const TiXmlNode& root) {
  TiXmlDocument doc;
  doc.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
  doc.InsertEndChild(root);
  TiXmlPrinter printer;
  doc.Accept(&printer);
  return printer.Str();
}

// Overwrites four bytes that must already be there, lowest byte first: 0x00000124 becomes 24 01 00
// 00.
void put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + (std::size_t)i] = (char)((v >> (8 * i)) & 0xFF);
}

// A scene file in both forms: the XML, and the binary cache the engine reads
// first, written by the scene file's own writer from that XML.
bool writeSceneFile(const std::string& titleDir, const std::string& path, const SceneFileLayout& layout) {
  // The same text goes to disk and to the loader, so the XML file and the cache made from it
  // cannot differ in content.
  const std::string xml = layout.xml();
  const std::string full = titleDir + "/" + path;
  if (!writeFile(full, xml)) return false;
  FlashFile file;
  // This folder is relative to the title folder, which is why the load below runs with the title
  // folder as the current one.
  const std::string folder = fs::path(path).parent_path().string();
  // The files a scene file names (its sprite sheets) are found from the
  // title folder, as the title finds them.
  std::error_code ec;
  // The current folder belongs to the whole process, so it is remembered here and nothing else may
  // rely on it until it is put back.
  const fs::path was = fs::current_path(ec);
  fs::current_path(titleDir, ec);
  const bool loaded = file.LoadXmlFromMemory(xml.data(), (unsigned)xml.size(), folder);
  // Put back before the result is looked at, so that the failure path restores it too, and so that
  // a relative titleDir in `full` still leads to the right place when the cache is written.
  fs::current_path(was, ec);
  if (!loaded) {
    std::fprintf(stderr, "bookdemo: the scene file %s does not load\n", path.c_str());
    return false;
  }
  // A file may load as a whole and still lack a scene, so each scene of the layout is asked for by
  // name before the cache is written.
  for (const SceneLayout& scene : layout.scenes)
    if (!file.GetSceneDatas(scene.name.c_str())) {
      std::fprintf(stderr, "bookdemo: scene %s of %s does not load\n", scene.name.c_str(), path.c_str());
      return false;
    }
  if (!file.SaveToBin(FlashFile::BinaryName(full))) {
    std::fprintf(stderr, "bookdemo: cannot write the scene cache of %s\n", path.c_str());
    return false;
  }
  return true;
}

// The smallest power of two not below v: 100 gives 128, 128 stays 128, and 0 or 1 gives 1. Callers
// pass at most kMaxSheetSide, far from where the doubling would overflow.
int powerOfTwo(int v) {
  int p = 1;
  while (p < v) p *= 2;
  return p;
}

bool writePng(const std::string& path, const Picture& p) {
  std::error_code ec;
  // The error code only keeps this call from throwing. A folder that could not be made shows up as
  // a failed write on the next line.
  fs::create_directories(fs::path(path).parent_path(), ec);
  if (runner::writePngRgba(path, p.width, p.height, p.rgba.data())) return true;
  std::fprintf(stderr, "bookdemo: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

// ---- pictures ---------------------------------------------------------------

Picture::Picture(int w, int h, std::uint32_t rgb, std::uint8_t alpha)
    : width(w), height(h), rgba((std::size_t)w * (std::size_t)h * 4) {
  // Goes through fill so that colour and alpha are laid out in the one byte order the rest of the
  // class uses.
  fill(0, 0, w, h, rgb, alpha);
}

// Cuts the rectangle to the picture as half-open ranges: on a picture 10 wide, x = -2 and w = 5
// give columns 0 to 2. A rectangle wholly outside leaves an empty range. Pixels are replaced, not
// blended, so an alpha of 0 clears what was drawn before.
void Picture::fill(int x, int y, int w, int h, std::uint32_t rgb, std::uint8_t alpha) {
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(width, x + w), y1 = std::min(height, y + h);
  for (int yy = y0; yy < y1; ++yy)
    for (int xx = x0; xx < x1; ++xx) {
      std::uint8_t* p = at(xx, yy);
      p[0] = (std::uint8_t)(rgb >> 16);
      p[1] = (std::uint8_t)(rgb >> 8);
      p[2] = (std::uint8_t)rgb;
      p[3] = alpha;
    }
}

// Spans 2r + 1 pixels around the centre pixel, so r = 0 paints one pixel. With r = 2 the offset
// (1, 1) is in, as 2 <= 4, and (2, 1) is out, as 5 > 4.
void Picture::disc(int cx, int cy, int r, std::uint32_t rgb, std::uint8_t alpha) {
  for (int yy = std::max(0, cy - r); yy < std::min(height, cy + r + 1); ++yy)
    for (int xx = std::max(0, cx - r); xx < std::min(width, cx + r + 1); ++xx)
      if ((xx - cx) * (xx - cx) + (yy - cy) * (yy - cy) <= r * r) fill(xx, yy, 1, 1, rgb, alpha);
}

// Clipping is left to fill, pixel by pixel. Both half-axes must be above 0, since they divide.
// With rx = 4 and ry = 2 the offset (2, 1) gives 0.25 + 0.25 and is painted, while (4, 1) gives
// 1.25 and is not.
void Picture::ellipse(int cx, int cy, int rx, int ry, std::uint32_t rgb, std::uint8_t alpha) {
  for (int y = -ry; y <= ry; ++y)
    for (int x = -rx; x <= rx; ++x)
      if ((double)(x * x) / (rx * rx) + (double)(y * y) / (ry * ry) <= 1.0) fill(cx + x, cy + y, 1, 1, rgb, alpha);
}

void Picture::triangle(int x0, int y0, int x1, int y1, int x2, int y2, std::uint32_t rgb, std::uint8_t alpha) {
  // A point is inside when it lies on the same side of all three edges.
  auto side = [](int ax, int ay, int bx, int by, int px, int py) {
    // The cross product of the edge and the line to the point: its sign tells the side, and 0
    // means on the edge. For corners (0,0), (4,0), (0,4) the point (1,1) gives 4, 8 and 4, so it
    // is inside.
    return (long)(bx - ax) * (py - ay) - (long)(by - ay) * (px - ax);
  };
  // Only the triangle's bounding box, cut to the picture, is searched.
  for (int y = std::max(0, std::min({y0, y1, y2})); y <= std::min(height - 1, std::max({y0, y1, y2})); ++y)
    for (int x = std::max(0, std::min({x0, x1, x2})); x <= std::min(width - 1, std::max({x0, x1, x2})); ++x) {
      const long a = side(x0, y0, x1, y1, x, y), b = side(x1, y1, x2, y2, x, y), c = side(x2, y2, x0, y0, x, y);
      // Both signs are accepted because the corners may come in either turning direction; the
      // zeros make the edges part of the triangle.
      if ((a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0)) fill(x, y, 1, 1, rgb, alpha);
    }
}

void Picture::thick(int x0, int y0, int x1, int y1, int r, std::uint32_t rgb, std::uint8_t alpha) {
  // About one disc per pixel of length. The minimum of 1 keeps the division below from dividing by
  // zero when both ends are the same point.
  const int steps = std::max(1, (int)std::hypot(x1 - x0, y1 - y0));
  // Multiplying before dividing keeps the integer steps accurate and lands exactly on both ends.
  // From (0,0) to (10,3) there are 10 steps, and step 5 is at (5,1).
  for (int i = 0; i <= steps; ++i) disc(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, r, rgb, alpha);
}

// An area average: each target pixel maps to a rectangle of the source, and each source pixel
// counts by how much of it lies in that rectangle.
Picture Picture::shrunk(int w, int h) const {
  Picture out(w, h, 0, 0);
  // This does not enlarge: a target wider or taller than the source comes back as a clear picture
  // of the size asked for.
  if (w <= 0 || h <= 0 || w > width || h > height) return out;
  // Source pixels per target pixel, often not whole. From 3 wide to 2 the step is 1.5, so target
  // pixel 0 takes all of source pixel 0 and half of pixel 1, and target pixel 1 takes the other
  // half and all of pixel 2.
  const double sx = (double)width / w, sy = (double)height / h;
  // How much of the source's cell i (of side 1) the span [a, b) covers.
  auto cover = [](int i, double a, double b) { return std::max(0.0, std::min(b, i + 1.0) - std::max(a, (double)i)); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
      double sum[4] = {0, 0, 0, 0}, area = 0;
      // Rounding down at the start and up at the end includes partly covered pixels; the limit to
      // the height guards against a rounding error in y1 reaching past the last row.
      for (int yy = (int)y0; yy < std::min(height, (int)std::ceil(y1)); ++yy)
        for (int xx = (int)x0; xx < std::min(width, (int)std::ceil(x1)); ++xx) {
          const double weight = cover(xx, x0, x1) * cover(yy, y0, y1);
          const std::uint8_t* p = &rgba[((std::size_t)yy * (std::size_t)width + (std::size_t)xx) * 4];
          // Colours are summed multiplied by their alpha and divided by the alpha sum below, so
          // the colour stored in clear pixels does not bleed in. An opaque red pixel averaged with
          // a clear black one stays full red, 255, and gets alpha 128.
          const double alpha = weight * p[3];
          for (int c = 0; c < 3; ++c) sum[c] += alpha * p[c];
          sum[3] += alpha;
          area += weight;
        }
      std::uint8_t* q = out.at(x, y);
      // With nothing but clear pixels there is no colour to divide out; the pixel keeps the zeros
      // that `out` began with.
      if (sum[3] > 0)
        for (int c = 0; c < 3; ++c) q[c] = (std::uint8_t)std::lround(sum[c] / sum[3]);
      q[3] = (std::uint8_t)std::lround(area > 0 ? sum[3] / area : 0);
    }
  return out;
}

namespace {

// A stored (not compressed) .udi file: the header the engine's reader
// checks, then `data` as it is.
std::string udiFile(const Picture& p, unsigned formatCode, unsigned bitsPerPixel, const std::string& data) {
  // The header is 36 bytes, zeroed first, so the bytes not set below stay 0.
  std::string b(36, '\0');
  b[0] = 'U';
  b[1] = 'D';
  b[2] = 'I';
  // Both fields hold the length of the whole file, header included: a 4 x 4 picture at 32 bits
  // gives 36 + 64 = 100.
  put32(b, 8, (std::uint32_t)(36 + data.size()));
  put32(b, 12, (std::uint32_t)(36 + data.size()));
  // Width and height take two bytes each, low byte first, so a side may be at most 65535.
  b[16] = (char)(p.width & 0xFF);
  b[17] = (char)((p.width >> 8) & 0xFF);
  b[18] = (char)(p.height & 0xFF);
  b[19] = (char)((p.height >> 8) & 0xFF);
  b[24] = (char)formatCode;
  b[25] = (char)bitsPerPixel;
  return b + data;
}

}  // namespace

std::string encodeUdi(const Picture& p) {
  // 32-bit red, green, blue, alpha: format code 1.
  return udiFile(p, 1, 32, std::string(reinterpret_cast<const char*>(p.rgba.data()), p.rgba.size()));
}

std::string encodeUdi565(const Picture& p) {
  // 16-bit 5-6-5 colour, red in the top bits, little-endian: format code 3.
  std::string data;
  // Four bytes per pixel come in and two go out.
  data.reserve(p.rgba.size() / 2);
  for (std::size_t i = 0; i + 3 < p.rgba.size(); i += 4) {
    // The low bits of each channel are dropped, not rounded: 3 of red and blue, 2 of green. The
    // colour (255, 128, 0) becomes 0xFC00, stored as 00 FC.
    const unsigned v = ((unsigned)(p.rgba[i] >> 3) << 11) | ((unsigned)(p.rgba[i + 1] >> 2) << 5) | (p.rgba[i + 2] >> 3);
    data += (char)(v & 0xFF);
    data += (char)(v >> 8);
  }
  return udiFile(p, 3, 16, data);
}

std::string encodeUdi4444(const Picture& p) {
  // 16-bit red, green, blue, alpha, 4 bits each, red in the top bits,
  // little-endian: format code 4. Each channel rounded to its nearest step.
  std::string data;
  data.reserve(p.rgba.size() / 2);
  // Adding 127 before the division by 255 rounds to the nearest of 16 steps: 8 gives 0, 9 gives 1,
  // 128 gives 8 and 255 gives 15.
  auto step = [](std::uint8_t v) { return (unsigned)((v * 15 + 127) / 255); };
  for (std::size_t i = 0; i + 3 < p.rgba.size(); i += 4) {
    // Opaque red gives 0xF00F, stored as 0F F0.
    const unsigned v = step(p.rgba[i]) << 12 | step(p.rgba[i + 1]) << 8 | step(p.rgba[i + 2]) << 4 | step(p.rgba[i + 3]);
    data += (char)(v & 0xFF);
    data += (char)(v >> 8);
  }
  return udiFile(p, 4, 16, data);
}

std::string encodeUdi5551(const Picture& p) {
  // 16-bit red, green, blue (5 bits each, red in the top bits) and one bit
  // of alpha (the lowest), little-endian: format code 2.
  std::string data;
  data.reserve(p.rgba.size() / 2);
  for (std::size_t i = 0; i + 3 < p.rgba.size(); i += 4) {
    // Green loses 3 bits here, one more than in 5-6-5, to make room for alpha. The opaque colour
    // (255, 128, 0) becomes 0xFC01; with an alpha of 127 the last bit is 0.
    const unsigned v = ((unsigned)(p.rgba[i] >> 3) << 11) | ((unsigned)(p.rgba[i + 1] >> 3) << 6) |
                       ((unsigned)(p.rgba[i + 2] >> 3) << 1) | (p.rgba[i + 3] >= 128 ? 1u : 0u);
    data += (char)(v & 0xFF);
    data += (char)(v >> 8);
  }
  return udiFile(p, 2, 16, data);
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  // An error here is not reported by itself: the file then fails to open, and the check at the end
  // catches it.
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), (std::streamsize)bytes.size());
  // Closed before the check, so that an error while the last buffered bytes are flushed counts as
  // a failure too.
  out.close();
  if (!out) std::fprintf(stderr, "bookdemo: cannot write %s\n", path.c_str());
  return (bool)out;
}

// A sheet at `path` (no extension): its page as PNG, its description as XML
// and the description's binary cache, written by the sheet's own writer.
bool writeSheet(const std::string& path, const SheetLayout& layout) {
  // The page goes first, then the XML, then the cache. A failure returns at once and leaves what
  // was already written on disk.
  Picture page;
  std::string xml;
  // Any 16-bit format means a .udi page. If more than one flag is set, the order of the tests
  // below decides: 5-6-5, then 4-4-4-4, then 5-5-5-1.
  const std::string extension = layout.rgb565 || layout.rgba4444 || layout.rgba5551 ? ".udi" : ".png";
  // The description gets the bare file name, as page and description lie in the same folder:
  // "Art/RiverSheet" gives "RiverSheet.png".
  if (!layout.pack(page, xml, fs::path(path).filename().string() + extension)) {
    std::fprintf(stderr, "bookdemo: the pictures of %s do not fit on a %d x %d sheet\n", path.c_str(), kMaxSheetSide,
                 kMaxSheetSide);
    return false;
  }
  const bool pageWritten = layout.rgb565 ? writeFile(path + extension, encodeUdi565(page))
                            : layout.rgba4444 ? writeFile(path + extension, encodeUdi4444(page))
                            : layout.rgba5551 ? writeFile(path + extension, encodeUdi5551(page))
                                          : writePng(path + extension, page);
  if (!pageWritten || !writeFile(path + ".xml", xml)) return false;
  SpriteSheet sheet;
  // The cache is made from the same XML text that was just written; a description that does not
  // load stops the save.
  if (!sheet.LoadXmlFromMemory(xml.data(), (unsigned)xml.size()) || !sheet.SaveToBin(SpriteSheet::BinaryName(path + ".xml"))) {
    std::fprintf(stderr, "bookdemo: cannot write the sheet cache of %s\n", path.c_str());
    return false;
  }
  return true;
}

// ---- scene files ------------------------------------------------------------

SceneLayout* SceneFileLayout::scene(const std::string& name) {
  // The pointer leads into the vector, so adding scenes may invalidate it.
  for (SceneLayout& s : scenes)
    if (s.name == name) return &s;
  return nullptr;
}

void SceneFileLayout::addImage(const std::string& name, const std::string& path) {
  // The closing quote is part of the search text, so "sky" does not match an image named
  // "skyline". Entries pushed directly onto `images` are found only if they spell the attribute
  // the same way.
  const std::string tag = "Name=\"" + name + "\"";
  for (const std::string& i : images)
    if (i.find(tag) != std::string::npos) return;
  images.push_back("<Image " + tag + " Path=\"" + path + "\"/>");
}

// Names and fragments are written as they stand, with no escaping, so they must already be valid
// XML.
std::string SceneFileLayout::xml() const {
  std::ostringstream o;
  auto list = [&](const char* element, const std::vector<std::string>& items) {
    // An empty list leaves its element out altogether, whereas Scenes and Layers are written even
    // with a count of 0.
    if (items.empty()) return;
    // The count comes from the list itself, so it stays right as entries are added.
    o << "  <" << element << " Count=\"" << items.size() << "\">\n";
    for (const std::string& i : items) o << "    " << i << "\n";
    o << "  </" << element << ">\n";
  };
  o << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FlashFile FrameRate=\"" << num(frameRate) << "\">\n";
  list("Images", images);
  list("SpriteSheets", spriteSheets);
  list("AnimatedElements", elements);
  list("Sprites", sprites);
  o << "  <Scenes Count=\"" << scenes.size() << "\">\n";
  for (const SceneLayout& s : scenes) {
    o << "    <Scene Name=\"" << s.name << "\" Duration=\"" << num(s.duration) << "\">\n";
    if (!s.head.empty()) o << "      " << s.head << "\n";
    o << "      <Layers LayerCount=\"" << s.layers.size() << "\">\n";
    for (const std::string& l : s.layers) o << "        " << l << "\n";
    o << "      </Layers>\n    </Scene>\n";
  }
  o << "  </Scenes>\n</FlashFile>\n";
  return o.str();
}

std::string bitmapLayer(const std::string& name, const std::string& image, double x, double y, double duration) {
  // The one duration serves both the layer and its single key, so the key holds for the layer's
  // whole length.
  const std::string d = num(duration);
  return "<BitmapLayer Name=\"" + name + "\" KeyFrameCount=\"1\" Duration=\"" + d + "\"><Key StartTime=\"0\" Duration=\"" +
         d + "\" Image=\"" + image + "\" X=\"" + num(x) + "\" Y=\"" + num(y) + "\" TransformX=\"" + num(x) +
         "\" TransformY=\"" + num(y) + "\"/></BitmapLayer>";
}

std::string spriteLayer(const std::string& name, const std::string& sprite, double x, double y, double duration) {
  // The sprite's name is written twice, as the layer's Sprite and as the key's Animation; the two
  // have to stay the same.
  const std::string d = num(duration);
  return "<SpriteLayer Name=\"" + name + "\" Sprite=\"" + sprite + "\" KeyFrameCount=\"1\" Duration=\"" + d +
         "\"><Key StartTime=\"0\" Duration=\"" + d + "\" X=\"" + num(x) + "\" Y=\"" + num(y) + "\" TransformX=\"" +
         num(x) + "\" TransformY=\"" + num(y) + "\" Animation=\"" + sprite +
         "\" NamedFrame=\"\" Loop=\"loop\"/></SpriteLayer>";
}

std::string textLayer(const std::string& name, const std::string& text, double x, double y, int width, int height,
                      int size, const std::string& colour, double duration) {
  // The text lands inside a quoted attribute, so quotes, ampersands and angle brackets in it must
  // be escaped by the caller.
  const std::string d = num(duration);
  return "<TextLayer Name=\"" + name + "\" KeyFrameCount=\"1\" Duration=\"" + d + "\"><Key StartTime=\"0\" Duration=\"" +
         d + "\" X=\"" + num(x) + "\" Y=\"" + num(y) + "\" TransformX=\"" + num(x) + "\" TransformY=\"" + num(y) +
         "\" Width=\"" + std::to_string(width) + "\" Height=\"" + std::to_string(height) + "\" Size=\"" +
         std::to_string(size) + "\" Text=\"" + text + "\" Color=\"" + colour + "\" Format=\"left\"/></TextLayer>";
}

std::string touchSprite(const std::string& name, const std::string& image, int width, int height) {
  // The touch box takes the size passed in, not the image's own, so the caller must keep the two
  // in step. The box layer comes first, which puts it in front of the picture.
  return "<Sprite Name=\"" + name +
         "\" Duration=\"1\"><Layers LayerCount=\"2\"><BoundingBoxLayer Name=\"box\" KeyFrameCount=\"1\" "
         "Duration=\"1\"><Key StartTime=\"0\" Duration=\"1\" BoxWidth=\"" +
         std::to_string(width) + "\" BoxHeight=\"" + std::to_string(height) +
         "\"/></BoundingBoxLayer><BitmapLayer Name=\"face\" KeyFrameCount=\"1\" Duration=\"1\"><Key StartTime=\"0\" "
         "Duration=\"1\" Image=\"" +
         image + "\"/></BitmapLayer></Layers></Sprite>";
}

// ---- sprite sheets ----------------------------------------------------------

void SheetLayout::add(const std::string& frame, const Picture& picture) {
  // Keeping the first picture makes repeated adds harmless and frame names unique within the
  // sheet.
  for (const auto& f : frames)
    if (f.first == frame) return;
  frames.emplace_back(frame, picture);
}

bool SheetLayout::pack(Picture& page, std::string& xml, const std::string& pagePath) const {
  // Shelves left to right, tallest frames first, a gap around every frame
  // so the linear filter of a scaled frame never reaches its neighbour's
  // pixels; of the shelf widths tried, the one giving the smallest page
  // (each side a power of two, as every texture loader takes it; of equal
  // pages the squarer): the page is read and held whole, so its size is paid
  // for at every load.
  constexpr int kGap = 2;
  struct Place {
    int x, y;
  };
  std::vector<std::size_t> order(frames.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Tall frames first keeps shelves tight. The sort is stable, so frames of equal height stay in
  // the order added and the same input packs the same way each time.
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    return frames[a].second.height > frames[b].second.height;
  });
  std::vector<Place> places;
  int pageWidth = 0, pageHeight = 0;
  bool fits = false;
  // Tries shelf widths 32, 64, 128, 256 and 512 in full and keeps the best result.
  for (int rowWidth = 32; rowWidth <= kMaxSheetSide; rowWidth *= 2) {
    std::vector<Place> at(frames.size());
    int x = kGap, y = kGap, rowHeight = 0, width = 0;
    for (std::size_t i : order) {
      const Picture& f = frames[i].second;
      // Starts a new shelf when the frame and its gap would pass the width. The test x > kGap lets
      // a frame wider than the shelf stand alone at its start; `width` then records how far it
      // really reaches.
      if (x > kGap && x + f.width + kGap > rowWidth) {
        x = kGap;
        y += rowHeight + kGap;
        rowHeight = 0;
      }
      at[i] = {x, y};
      x += f.width + kGap;
      width = std::max(width, x);
      rowHeight = std::max(rowHeight, f.height);
    }
    // Checked before rounding up. As kMaxSheetSide is itself a power of two, a size within it
    // cannot round past it.
    if (width > kMaxSheetSide || y + rowHeight + kGap > kMaxSheetSide) continue;
    const int w = powerOfTwo(width), h = powerOfTwo(y + rowHeight + kGap);
    const long area = (long)w * h, best = (long)pageWidth * pageHeight;
    // Four 12 x 12 frames show the tie: width 32 gives two shelves on a 32 x 32 page, width 64
    // gives one shelf on a 64 x 16 page. Both have 1024 pixels, and the first stays because its
    // longer side is shorter. On a full tie the narrower shelf width, tried earlier, stays.
    if (!fits || area < best || (area == best && std::max(w, h) < std::max(pageWidth, pageHeight))) {
      fits = true;
      places = at;
      pageWidth = w;
      pageHeight = h;
    }
  }
  if (!fits) return false;
  // Starts fully clear, so the parts no frame or border covers have alpha 0.
  page = Picture(pageWidth, pageHeight, 0, 0);
  TiXmlElement root("SpriteSheet");
  TiXmlElement pages("Pages");
  pages.SetAttribute("Count", 1);
  TiXmlElement pageXml("Page");
  pageXml.SetAttribute("Path", pagePath);
  pageXml.SetAttribute("Width", page.width);
  pageXml.SetAttribute("Height", page.height);
  pages.InsertEndChild(pageXml);
  root.InsertEndChild(pages);
  TiXmlElement framesXml("Frames");
  framesXml.SetAttribute("Count", (int)frames.size());
  // Goes in the order frames were added, not the packing order; `places` is indexed the same way.
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Picture& p = frames[i].second;
    // The frame, its edge pixels repeated once around it: a scaled frame
    // filtered at its edge meets its own colour, as a texture of its own
    // clamped at the edge would.
    for (int row = -1; p.width > 0 && row <= p.height; ++row)
      for (int col = -1; col <= p.width; ++col) {
        // Row and column run one pixel past the frame on each side and are clamped back to its
        // edge: at width 10, column -1 reads 0 and column 10 reads 9. Two neighbours' borders
        // exactly fill the gap of 2 between them, so kGap must not go below 2. Frames of width 0
        // are skipped above, as they have no pixel to read.
        const int sx = std::clamp(col, 0, p.width - 1), sy = std::clamp(row, 0, p.height - 1);
        const std::uint8_t* from = &p.rgba[((std::size_t)sy * (std::size_t)p.width + (std::size_t)sx) * 4];
        std::copy_n(from, 4, page.at(places[i].x + col, places[i].y + row));
      }
    TiXmlElement frame("Frame");
    frame.SetAttribute("Name", frames[i].first);
    frame.SetAttribute("RegionCount", 1);
    TiXmlElement region("Region");
    region.SetAttribute("PageIndex", 0);
    region.SetAttribute("Filter", "LINEAR");
    // The region is the frame itself, without the repeated border around it.
    region.SetAttribute("X", places[i].x);
    region.SetAttribute("Y", places[i].y);
    region.SetAttribute("Width", p.width);
    region.SetAttribute("Height", p.height);
    region.SetAttribute("DeltaX", 0);
    region.SetAttribute("DeltaY", 0);
    frame.InsertEndChild(region);
    framesXml.InsertEndChild(frame);
  }
  root.InsertEndChild(framesXml);
  xml = printed(root);
  return true;
}

std::string sheetLayer(const std::string& name, const std::string& sheet, const std::string& frame, double x, double y,
                       double duration, const std::string& more) {
  // `more` is placed after the key's own attributes, so it must not repeat one of them, such as X
  // or Frame.
  const std::string d = num(duration);
  return "<SpriteSheetLayer Name=\"" + name + "\" SpriteSheet=\"" + sheet + "\" KeyFrameCount=\"1\" Duration=\"" + d +
         "\"><Key StartTime=\"0\" Duration=\"" + d + "\" Frame=\"" + frame + "\" X=\"" + num(x) + "\" Y=\"" + num(y) +
         "\" TransformX=\"" + num(x) + "\" TransformY=\"" + num(y) + "\"" + (more.empty() ? "" : " " + more) +
         "/></SpriteSheetLayer>";
}

void addUnderStoryText(SceneLayout& scene, const std::string& layer) {
  // Layers are listed front first, so the place after the card is just behind it: text, textcard,
  // picture becomes text, textcard, new layer, picture. Of several layers added this way, the
  // latest is in front.
  auto at = std::find_if(scene.layers.begin(), scene.layers.end(),
                         [](const std::string& l) { return l.find("Name=\"textcard\"") != std::string::npos; });
  at = at == scene.layers.end() ? scene.layers.begin() : at + 1;
  scene.layers.insert(at, layer);
}

std::string UiSheetEntry() {
  return std::string("<SpriteSheet Name=\"") + kUiSheet + "\" Path=\"" + kUiSheetFile + ".xml\"/>";
}

std::string touchSheetSprite(const std::string& name, const std::string& sheet, const std::string& frame, int width,
                             int height) {
  // The face layer uses sheetLayer's default duration of 1, which matches the sprite's and the
  // box's.
  return "<Sprite Name=\"" + name +
         "\" Duration=\"1\"><Layers LayerCount=\"2\"><BoundingBoxLayer Name=\"box\" KeyFrameCount=\"1\" "
         "Duration=\"1\"><Key StartTime=\"0\" Duration=\"1\" BoxWidth=\"" +
         std::to_string(width) + "\" BoxHeight=\"" + std::to_string(height) + "\"/></BoundingBoxLayer>" +
         sheetLayer("face", sheet, frame, 0, 0) + "</Layers></Sprite>";
}

// ---- spreads and pages ------------------------------------------------------

std::string PageLayout::name() const {
  // Attribute returns null when there is no such attribute; a page without a name reads as an
  // empty one.
  const char* n = xml.Attribute("Name");
  return n ? n : "";
}

PageLayout& PageLayout::set(const char* attribute, const std::string& value) {
  // Replaces the value if the attribute is already there. Returning the page lets calls be
  // chained.
  xml.SetAttribute(attribute, value.c_str());
  return *this;
}

TiXmlElement& PageLayout::child(const char* name) {
  if (TiXmlElement* e = xml.FirstChildElement(name)) return *e;
  xml.InsertEndChild(TiXmlElement(name));
  // InsertEndChild adds a copy, so the element to hand out is the one now last in the tree, not
  // the temporary. The reference points into this page and must not outlive it.
  return *xml.LastChild()->ToElement();
}

PageLayout& PageLayout::addScript(const std::string& name, const std::string& path) {
  TiXmlElement event("Event");
  event.SetAttribute("Name", name.c_str());
  event.SetAttribute("Path", path.c_str());
  // Events are appended in call order, and a second call with the same name adds a second event.
  child("SceneEvents").InsertEndChild(event);
  return *this;
}

PageLayout* SpreadLayout::page(const std::string& n) {
  for (PageLayout& p : pages)
    if (p.name() == n) return &p;
  return nullptr;
}

// ---- configuration ----------------------------------------------------------

Config::Node* Config::Node::child(const std::string& n) {
  for (Node& c : children)
    if (c.name == n) return &c;
  // Growing the vector may move the siblings, so pointers to them must not be kept across this
  // call. Config::set holds only the node it has reached, which is not moved by adding children to
  // it.
  children.push_back(Node{n, {}, {}});
  return &children.back();
}

const Config::Node* Config::Node::find(const std::string& n) const {
  for (const Node& c : children)
    if (c.name == n) return &c;
  return nullptr;
}

void Config::set(const std::string& key, const std::string& type, const std::string& value) {
  // Walks the dots from the left: "Root.StartSpread" finds the dot at 4, enters or makes node
  // "Root", continues at 5 and leaves "StartSpread" as the property. A key without a dot sets a
  // property of the root.
  Node* n = &m_root;
  std::size_t start = 0;
  for (std::size_t dot; (dot = key.find('.', start)) != std::string::npos; start = dot + 1)
    n = n->child(key.substr(start, dot - start));
  const std::string prop = key.substr(start);
  for (auto& p : n->props)
    if (p.first == prop) {
      // Setting a key again replaces its type and value but keeps its place in the output.
      p.second = {type, value};
      return;
    }
  n->props.push_back({prop, {type, value}});
}

void Config::book(const std::string& key, const std::string& type, const std::string& value) {
  set(std::string("Book.") + kBookName + "." + key, type, value);
}

bool Config::has(const std::string& key) const {
  // The same walk as in set, but with find, so that asking does not create nodes. Only a property
  // counts: with just "Root.StartSpread" set, has("Root") is false.
  const Node* n = &m_root;
  std::size_t start = 0;
  for (std::size_t dot; (dot = key.find('.', start)) != std::string::npos; start = dot + 1)
    if (!(n = n->find(key.substr(start, dot - start)))) return false;
  const std::string prop = key.substr(start);
  for (const auto& p : n->props)
    if (p.first == prop) return true;
  return false;
}

// Writes a node's properties first, then calls itself for its children. A node without properties
// gets no Props element.
void Config::write(const Node& n, TiXmlElement& into) const {
  if (!n.props.empty()) {
    TiXmlElement props("Props");
    props.SetAttribute("nodeType", "nodeProperty");
    for (const auto& p : n.props) {
      TiXmlElement e("P");
      e.SetAttribute("name", p.first.c_str());
      e.SetAttribute("type", p.second.first.c_str());
      e.SetAttribute("value", p.second.second.c_str());
      props.InsertEndChild(e);
    }
    into.InsertEndChild(props);
  }
  for (const Node& c : n.children) {
    TiXmlElement item("Item");
    item.SetAttribute("name", c.name.c_str());
    item.SetAttribute("nodeType", "childNode");
    // The item must be filled before it is inserted, because InsertEndChild copies it; anything
    // added to it afterwards would be lost.
    write(c, item);
    into.InsertEndChild(item);
  }
}

std::string Config::xml() const {
  TiXmlElement root("Config");
  // The root node has no name of its own; the Config element stands for it.
  write(m_root, root);
  return printed(root);
}

// ---- the book ---------------------------------------------------------------

SpreadLayout* Book::spread(const std::string& name) {
  for (SpreadLayout& s : spreads)
    if (s.name == name) return &s;
  return nullptr;
}

PageLayout* Book::page(const std::string& name) {
  // Searches the spreads in book order, so if two pages share a name the first is returned.
  for (SpreadLayout& s : spreads)
    if (PageLayout* p = s.page(name)) return p;
  return nullptr;
}

int Book::spreadOf(const std::string& page) const {
  for (std::size_t i = 0; i < spreads.size(); ++i)
    for (const PageLayout& p : spreads[i].pages)
      if (p.name() == page) return (int)i;
  return -1;
}

// Files, pictures and sheets are kept by path, so a later add for the same path replaces the
// earlier one, unlike SheetLayout::add. Steps keep the order in which they were added.
void Book::addFile(const std::string& path, const std::string& bytes) { m_files[path] = bytes; }
void Book::addPicture(const std::string& path, const Picture& picture) { m_pictures[path] = picture; }
void Book::addStep(std::function<bool(const std::string&)> step) { m_steps.push_back(std::move(step)); }
void Book::addSheet(const std::string& path, const SheetLayout& layout) { m_sheets[path] = layout; }

std::string Book::bookXml() const {
  TiXmlElement book("Book");
  TiXmlElement refs("References");
  TiXmlElement flow("Reference");
  flow.SetAttribute("Type", "eRT_FlowChart");
  flow.SetAttribute("Path", "flow.xml");
  refs.InsertEndChild(flow);
  book.InsertEndChild(refs);
  // Lists the spreads without pages too, which the flow chart leaves out.
  for (const SpreadLayout& s : spreads) {
    TiXmlElement e("Spread");
    e.SetAttribute("Name", s.name.c_str());
    e.SetAttribute("Path", s.descriptionFile().c_str());
    book.InsertEndChild(e);
  }
  return printed(book);
}

std::string Book::spreadXml(const SpreadLayout& s) const {
  TiXmlElement root("Spread");
  TiXmlElement refs("References");
  TiXmlElement flash("Reference");
  flash.SetAttribute("Type", "eRT_Flash");
  flash.SetAttribute("Path", s.sceneFileName().c_str());
  refs.InsertEndChild(flash);
  root.InsertEndChild(refs);
  TiXmlElement pages("Pages");
  for (const PageLayout& p : s.pages) pages.InsertEndChild(p.xml);
  root.InsertEndChild(pages);
  return printed(root);
}

std::string Book::flowChartXml() const {
  TiXmlElement root("FlowChart");
  TiXmlElement start("Node");
  start.SetAttribute("Type", "PathingNodeStart");
  start.SetAttribute("Id", 0);
  TiXmlElement link("Link");
  // Id 1 is the first range node made below, so at least one spread must have pages for this link
  // to lead anywhere.
  link.SetAttribute("Node", 1);
  start.InsertEndChild(link);
  root.InsertEndChild(start);
  // A node per spread with pages, in reading order, each linked to the next.
  std::vector<const SpreadLayout*> order;
  // A name that matches no spread with pages is skipped, and when a reading order is given, a
  // spread missing from it gets no node.
  for (const std::string& name : readingOrder)
    for (const SpreadLayout& s : spreads)
      if (s.name == name && !s.pages.empty()) order.push_back(&s);
  if (readingOrder.empty())
    for (const SpreadLayout& s : spreads)
      if (!s.pages.empty()) order.push_back(&s);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const SpreadLayout& s = *order[i];
    TiXmlElement n("Node");
    n.SetAttribute("Type", "PathingNodeRange");
    // Ids follow the reading order, not the index in `spreads`. Three spreads get ids 1, 2 and 3,
    // linked 1 to 2 and 2 to 3, and the last has no link.
    n.SetAttribute("Id", (int)i + 1);
    n.SetAttribute("SpreadName", s.name.c_str());
    // Taking the first and last page is valid because spreads without pages were left out of
    // `order`.
    n.SetAttribute("StartPageName", s.pages.front().name().c_str());
    n.SetAttribute("EndPageName", s.pages.back().name().c_str());
    if (i + 1 < order.size()) {
      TiXmlElement next("Link");
      next.SetAttribute("Node", (int)i + 2);
      n.InsertEndChild(next);
    }
    root.InsertEndChild(n);
  }
  return printed(root);
}

bool Book::write(const std::string& titleDir) const {
  const std::string base = titleDir + "/" + kBookBase;
  const std::string data = titleDir + "/Data/" + kBookName + "/";
  if (!writeFile(data + "config.xml", config.xml())) return false;
  if (!writeFile(base + "book.xml", bookXml())) return false;
  for (const auto& [path, layout] : m_sheets)
    if (!writeSheet(titleDir + "/" + path, layout)) return false;
  // An added file at exactly this path takes the place of the generated reading path.
  if (!m_files.count(std::string(kBookBase) + "flow.xml") && !writeFile(base + "flow.xml", flowChartXml()))
    return false;
  for (const SpreadLayout& s : spreads) {
    if (!writeFile(base + s.descriptionFile(), spreadXml(s))) return false;
    // The sheets' entries go into a copy, so the book itself stays unchanged and a second write
    // does not list them twice.
    SceneFileLayout sceneFile = s.sceneFile;
    if (!s.sheet.frames.empty()) {
      // This path is relative to the book folder, as the scene file's entry needs it; the base is
      // put in front only for writing.
      const std::string sheet = std::string("Art/") + s.name + "Sheet";
      if (!writeSheet(base + sheet, s.sheet)) return false;
      sceneFile.spriteSheets.push_back(std::string("<SpriteSheet Name=\"") + kSpreadSheet + "\" Path=\"" + sheet +
                                       ".xml\"/>");
    }
    for (const auto& [name, layout] : s.moreSheets) {
      const std::string sheet = "Art/" + s.name + "_" + name;
      if (!writeSheet(base + sheet, layout)) return false;
      sceneFile.spriteSheets.push_back("<SpriteSheet Name=\"" + name + "\" Path=\"" + sheet + ".xml\"/>");
    }
    // Comes after the spread's sheets, since making the scene cache needs them on disk.
    if (!writeSceneFile(titleDir, std::string(kBookBase) + s.sceneFileName(), sceneFile)) return false;
  }
  // Written before the scene files outside the spreads, which may name this sheet.
  if (!uiSheet.frames.empty() &&
      !writeSheet(data + "UI/" + kUiSheetFile, uiSheet))
    return false;
  for (const auto& f : sceneFiles)
    if (!writeSceneFile(titleDir, f.first, f.second)) return false;
  // Comes after the generated files, so an added file with the same path as one of them overwrites
  // it.
  for (const auto& f : m_files)
    if (!writeFile(titleDir + "/" + f.first, f.second)) return false;
  for (const auto& p : m_pictures) {
    const std::string path = titleDir + "/" + p.first;
    // The test is case-sensitive and needs at least one character before the ending; other paths
    // are written as PNG.
    const bool udi = path.size() > 4 && path.compare(path.size() - 4, 4, ".udi") == 0;
    if (udi) {
      if (!writeFile(path, encodeUdi(p.second))) return false;
    } else if (!writePng(path, p.second)) {
      return false;
    }
  }
  // Steps run last, when the files above are on disk, and the first one that returns false ends
  // the write.
  for (const auto& step : m_steps)
    if (!step(titleDir)) return false;
  return true;
}

}  // namespace bookdemo
