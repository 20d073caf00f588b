#pragma once
// The reading path: in which order the child meets the pages of the book.
// Read from the flow-chart file into a chain of nodes, each covering one page
// or a run of consecutive pages of one spread, bound to the loaded spread
// descriptions, and then asked for the next, previous or first page. Pages
// are named by their page id, the page's number in the whole book.
#include "DataBase/PageTurningPair.h"

#include <map>
#include <string>
#include <vector>

class SpreadResource;
class TiXmlElement;

class PathingBaseNode {
public:
  enum NodeType { eNT_Start = 1, eNT_Range = 2, eNT_Unique = 3 };

  // In an outgoing link the target's id; in a back-link the id of the node
  // that links here. The pointer is not owned.
  struct LinkNode {
    int id = -1;
    PathingBaseNode* node = nullptr;
  };

  virtual ~PathingBaseNode() = default;
  // The kind's own attributes; nothing in the base.
  virtual void InitProperties(TiXmlElement* element) {}
  // The first "Link" child's target id; further links are not read.
  virtual void InitLink(TiXmlElement* element);

  void Init(TiXmlElement* element);
  // m_firstPageId <= id <= m_lastPageId, for page ids (never for -1).
  bool IsContainPage(int pageId) const;
  bool IsOrphanNode() const { return m_parents.empty() && m_links.empty(); }

  NodeType m_type;
  int m_id = -1;
  std::vector<LinkNode> m_parents;
  std::vector<LinkNode> m_links;
  int m_firstPageId = -1;
  int m_lastPageId = -1;

protected:
  explicit PathingBaseNode(NodeType type) : m_type(type) {}
};

// Names the node of the first page; covers no page.
class PathingNodeStart : public PathingBaseNode {
public:
  PathingNodeStart() : PathingBaseNode(eNT_Start) {}
};

// One page of one spread.
class PathingNodeUnique : public PathingBaseNode {
public:
  PathingNodeUnique() : PathingBaseNode(eNT_Unique) {}
  void InitProperties(TiXmlElement* element) override;

  std::string m_spreadName;
  std::string m_pageName;
  std::string m_thumbnailPath;
  std::string m_text;
  std::string m_introSeq;
  std::string m_tipSeq;
  std::string m_confirmSfx;
  std::string m_defaultPreviousPage;
  int m_spreadIndex = -1;
  int m_pageIndex = -1;
};

// Consecutive pages of one spread, first and last named.
class PathingNodeRange : public PathingBaseNode {
public:
  PathingNodeRange() : PathingBaseNode(eNT_Range) {}
  void InitProperties(TiXmlElement* element) override;

  std::string m_spreadName;
  std::string m_startPageName;
  std::string m_endPageName;
  int m_spreadIndex = -1;
  int m_startPageIndex = -1;
  int m_endPageIndex = -1;
};

class FlowChart {
public:
  // Reserved for branching paths; the reader never makes a branch.
  struct BranchParams {
    int linkCount = 0;
    int chosenLink = -1;
    int chosenPageId = -1;
  };

  FlowChart() = default;
  ~FlowChart() { Destroy(); }
  FlowChart(const FlowChart&) = delete;
  FlowChart& operator=(const FlowChart&) = delete;

  // Reads the flow-chart file; false (and an empty graph) when it cannot be
  // read or has no "FlowChart" element.
  bool Init(const std::string& path);
  // Binds the nodes to the spreads (in book order) and their pages.
  void BridgeTo(const std::vector<SpreadResource*>& spreads);
  void Destroy();

  // Moves to a page and has the engine show it. A page the engine refuses is
  // walked past, each page at most once per move; false when no page could be
  // shown, and the current page then stays what it was.
  bool GoToPage(int pageId);
  bool GoToPage(const PageTurningPair& pair);
  bool GoToNextPage();
  bool GoToPrevPage();
  bool GoToFirstPage();
  bool GoToOldPage();

  // -1 when there is none (the path ends, or the current page is on no node).
  int GetNextPageId() const;
  // Back along the single back-link; with skipSpecial, pages with an activity
  // or mini-game reached over a link are passed over. -1 when there is none.
  int GetPrevPageId(bool skipSpecial) const;
  int GetPrevPageId(int pageId, bool skipSpecial) const;

  bool IsLastPage() const;
  bool IsFirstPage() const;
  // False only for an existing page with an activity or a mini-game.
  bool IsNormalPage(int pageId) const;
  int GetCurrentPageId() const { return m_currentPageId; }
  PageTurningPair GetTurningPairFromPageId(int pageId) const;
  int GetPageIdFromTurningPair(const PageTurningPair& pair) const;
  bool IsBranch() const;
  BranchParams* GetBranchParams();

  // A node of the named class, or null for any other name.
  static PathingBaseNode* CreatePathNodeByType(const char* typeName);

  const std::vector<PathingBaseNode*>& Nodes() const { return m_nodes; }
  const PathingBaseNode* FirstNode() const { return m_firstNode; }

private:
  // The node covering a page id, null when none; never adds a map entry.
  PathingBaseNode* nodeOf(int pageId) const;
  int firstPageId() const { return m_firstNode ? m_firstNode->m_firstPageId : -1; }
  bool walkFrom(int pageId);

  std::vector<PathingBaseNode*> m_nodes;
  std::map<int, PathingBaseNode*> m_pageNodes;
  PathingBaseNode* m_firstNode = nullptr;
  int m_oldPageId = -1;
  int m_currentPageId = -1;
  BranchParams m_branchParams;
};
