#pragma once
// Turns a layer type name into a new layer record (when a symbol is loaded)
// and a new scene node (when an animated element is built from it). A kind
// needs nothing but a registration; the first registration of a name stays.
#include "GEBase/Singleton.h"

#include <map>
#include <string>

class FlashNode;
class LayerInfos;

template <class Base, class T>
Base* CreateClassType() {
  return new T();
}

class FlashFactoryManager : public Singleton<FlashFactoryManager, Tag_Singleton_Manual> {
public:
  using NodeCreator = FlashNode* (*)();
  using LayerCreator = LayerInfos* (*)();

  FlashFactoryManager();

  // The kinds the engine itself provides.
  void RegisterClasses();

  template <class Layer, class Node>
  void RegisterType(const std::string& name) {
    m_layerCreators.emplace(name, &CreateClassType<LayerInfos, Layer>);
    m_nodeCreators.emplace(name, &CreateClassType<FlashNode, Node>);
  }
  // Forgets a kind registered with RegisterType; scene files naming it load
  // as they would before it was registered.
  void UnregisterType(const std::string& name) {
    m_layerCreators.erase(name);
    m_nodeCreators.erase(name);
  }

  // A new record of the kind, its type set to the name; null for a name
  // nobody registered.
  LayerInfos* CreateLayerInfo(const std::string& name) const;
  FlashNode* CreateNode(const std::string& name) const;
  bool IsRegistered(const std::string& name) const { return m_layerCreators.count(name) != 0; }

private:
  std::map<std::string, NodeCreator> m_nodeCreators;
  std::map<std::string, LayerCreator> m_layerCreators;
};
