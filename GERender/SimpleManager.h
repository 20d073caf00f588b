#pragma once
// A small resource manager: items added under a key get integer handles
// (1, 2, 3, ... never reused) and a reference count; the manager owns them
// and deletes an item when its last reference is dropped.
#include <cstddef>
#include <map>
#include <string>

template <class Key>
class TManagedItem {
public:
  explicit TManagedItem(const Key& name) : mName(name) {}
  virtual ~TManagedItem() = default;
  TManagedItem(const TManagedItem&) = delete;
  TManagedItem& operator=(const TManagedItem&) = delete;

  const Key& name() const { return mName; }
  int refCount() const { return mRefCount; }

  int mRefCount = 0;

protected:
  Key mName;
};

template <class Handle, class Key>
class Manager {
public:
  Manager() = default;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // The handle of the item added under key, or the null handle on failure.
  virtual Handle add(const Key& key) = 0;
  // Called before an item is deleted.
  virtual void doDelete(Handle) {}
  // Deletes the item whatever its reference count.
  virtual void delAllRef(Handle handle) {
    typename ItemMap::iterator it = mItems.find(handle);
    if (it == mItems.end() || !it->second) return;
    remove(it);
  }
  // Drops one reference; the last one deletes the item.
  virtual void del(Handle handle) {
    typename ItemMap::iterator it = mItems.find(handle);
    if (it == mItems.end() || !it->second) return;
    if (it->second->mRefCount-- == 1) remove(it);
  }
  virtual ~Manager() {
    // The derived parts are gone: only the base hook runs here.
    for (typename ItemMap::iterator it = mItems.begin(); it != mItems.end(); ++it) Manager::doDelete(it->first);
    for (typename ItemMap::iterator it = mItems.begin(); it != mItems.end(); ++it) delete it->second;
    mItems.clear();
    mHandles.clear();
  }

  TManagedItem<Key>* item(Handle handle) const {
    typename ItemMap::const_iterator it = mItems.find(handle);
    return it == mItems.end() ? nullptr : it->second;
  }
  Handle handleOf(const Key& key) const {
    typename HandleMap::const_iterator it = mHandles.find(key);
    return it == mHandles.end() ? Handle() : it->second;
  }
  std::size_t itemCount() const { return mItems.size(); }

protected:
  typedef std::map<Key, Handle> HandleMap;
  typedef std::map<Handle, TManagedItem<Key>*> ItemMap;

  // Lists a freshly made item under a new handle with one reference.
  Handle adopt(const Key& key, TManagedItem<Key>* item) {
    const Handle handle = ++mLastHandle;
    mHandles[key] = handle;
    item->mRefCount = 1;
    mItems[handle] = item;
    return handle;
  }

  HandleMap mHandles;
  ItemMap mItems;
  Handle mLastHandle = Handle();

private:
  void remove(typename ItemMap::iterator it) {
    const Handle handle = it->first;
    TManagedItem<Key>* item = it->second;
    doDelete(handle);
    mHandles.erase(item->name());
    mItems.erase(handle);
    delete item;
  }
};

class SimpleManager : public Manager<int, std::string> {
public:
  ~SimpleManager() override = default;
};
