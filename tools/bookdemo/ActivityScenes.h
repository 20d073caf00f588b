#pragma once
// Small writers of scene-file XML for the activity pages: named frames,
// layers and their keys, and whole records. Positions are those of the page
// (the 480 x 272 screen); every key puts its anchor on its position, so a
// node's origin is where the key says.
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace bookdemo {
namespace scenexml {

struct Label {
  std::string name;
  float start = 0;
  float duration = 0.5f;
};

// Labels laid one after the other from `from`, each `each` seconds long.
inline std::vector<Label> labelsInRow(const std::vector<std::string>& names, float each = 0.5f, float from = 0) {
  std::vector<Label> out;
  for (const std::string& n : names) {
    out.push_back({n, from, each});
    from += each;
  }
  return out;
}

inline std::string num(float v) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << v;
  return out.str();
}

inline std::string namedFrames(const std::vector<Label>& labels) {
  if (labels.empty()) return "";
  std::string out = "<NamedFrames KeyFrameCount=\"" + std::to_string(labels.size()) + "\">";
  for (const Label& l : labels)
    out += "<Frame Name=\"" + l.name + "\" StartTime=\"" + num(l.start) + "\" Duration=\"" + num(l.duration) + "\"/>";
  return out + "</NamedFrames>";
}

// Attributes of a key placed at (x, y).
inline std::string at(float x, float y) {
  return "X=\"" + num(x) + "\" Y=\"" + num(y) + "\" TransformX=\"" + num(x) + "\" TransformY=\"" + num(y) + "\"";
}

// One key of `duration` seconds from `start` with the attributes given.
inline std::string key(float start, float duration, const std::string& attributes) {
  return "<Key StartTime=\"" + num(start) + "\" Duration=\"" + num(duration) + "\" " + attributes + "/>";
}

// A layer of `kind` holding the keys; `extra` are the layer's own attributes.
inline std::string layer(const std::string& kind, const std::string& name, float duration,
                         const std::vector<std::string>& keys, const std::string& extra = "") {
  std::string out = "<" + kind + " Name=\"" + name + "\"" + (extra.empty() ? "" : " " + extra) + " KeyFrameCount=\"" +
                    std::to_string(keys.size()) + "\" Duration=\"" + num(duration) + "\">";
  for (const std::string& k : keys) out += k;
  return out + "</" + kind + ">";
}

// The common single-key layers.
// An animated element's layer; `label` names the part of its timeline the
// element plays (empty: all of it).
inline std::string clip(const std::string& name, const std::string& element, float x, float y, float duration,
                        bool loop = false, const std::string& label = "") {
  return layer("AnimatedElementLayer", name, duration,
               {key(0, duration,
                    at(x, y) + " NamedFrame=\"" + label + "\" Loop=\"" + (loop ? "loop" : "play once") + "\"")},
               "AnimatedElement=\"" + element + "\"");
}
inline std::string sprite(const std::string& name, const std::string& record, float x, float y, float duration,
                          const std::string& label = "") {
  return layer("SpriteLayer", name, duration,
               {key(0, duration,
                    at(x, y) + " Animation=\"" + record + "\" NamedFrame=\"" + label + "\" Loop=\"play once\"")},
               "Sprite=\"" + record + "\"");
}
inline std::string box(const std::string& name, float x, float y, float w, float h, float duration) {
  return layer("BoundingBoxLayer", name, duration,
               {key(0, duration, at(x, y) + " BoxWidth=\"" + num(w) + "\" BoxHeight=\"" + num(h) + "\"")});
}
inline std::string bitmap(const std::string& name, const std::string& image, float x, float y, float duration,
                          const std::string& more = "") {
  return layer("BitmapLayer", name, duration,
               {key(0, duration, "Image=\"" + image + "\" " + at(x, y) + (more.empty() ? "" : " " + more))});
}
inline std::string text(const std::string& name, float x, float y, float w, float h, int size, const std::string& words,
                        const std::string& colour, float duration, const std::string& format = "center") {
  return layer("TextLayer", name, duration,
               {key(0, duration, at(x, y) + " Width=\"" + num(w) + "\" Height=\"" + num(h) + "\" Size=\"" +
                                     std::to_string(size) + "\" Text=\"" + words + "\" Color=\"" + colour +
                                     "\" Format=\"" + format + "\"")});
}

// Records: an animated element ("Element") or a sprite ("Sprite"), their
// layers top first.
inline std::string record(const std::string& kind, const std::string& name, float duration,
                          const std::vector<Label>& labels, const std::vector<std::string>& layers) {
  std::string out = "<" + kind + " Name=\"" + name + "\" Duration=\"" + num(duration) + "\">" + namedFrames(labels) +
                    "<Layers LayerCount=\"" + std::to_string(layers.size()) + "\">";
  for (const std::string& l : layers) out += l;
  return out + "</Layers></" + kind + ">";
}
inline std::string element(const std::string& name, float duration, const std::vector<Label>& labels,
                           const std::vector<std::string>& layers) {
  return record("Element", name, duration, labels, layers);
}
inline std::string spriteRecord(const std::string& name, float duration, const std::vector<Label>& labels,
                                const std::vector<std::string>& layers) {
  return record("Sprite", name, duration, labels, layers);
}

}  // namespace scenexml
}  // namespace bookdemo
