/*
 * Loads a reading path as a graph of nodes, ties the nodes to page ids and moves the reader along
 * it. Init builds the nodes and resolves their links, BridgeTo then fills the map from page id to
 * node, and the queries and moves work from that map, so before BridgeTo no page is found. Moves
 * end in walkFrom, which offers pages to the engine and updates the current and old page ids that
 * the queries read.
 */
#include "DataBase/FlowChart.h"

#include "DataBase/AuthoredText.h"
#include "DataBase/BookContentLinks.h"
#include "DataBase/SpreadResource.h"
#include "GEBase/SafeXml.h"
#include "GEBase/Trace.h"

#include <tinyxml.h>

#include <climits>
#include <set>

namespace {

const char* const kSource = "DataBase/FlowChart.cpp";

// Element and attribute names of the flow-chart file.
const char* const kFlowChart = "FlowChart";
const char* const kNode = "Node";
const char* const kType = "Type";
const char* const kId = "Id";
const char* const kLink = "Link";
const char* const kLinkNode = "Node";
const char* const kSpreadName = "SpreadName";
const char* const kPageName = "PageName";
const char* const kThumbnailPath = "ThumbnailPath";
const char* const kText = "Text";
const char* const kIntroSeq = "IntroSeq";
const char* const kTipSeq = "TipSeq";
const char* const kConfirmSfx = "ConfirmSfx";
const char* const kDefaultPreviousPage = "DefaultPreviousPage";
const char* const kStartPageName = "StartPageName";
const char* const kEndPageName = "EndPageName";

const char* const kUniqueClass = "PathingNodeUnique";
const char* const kStartClass = "PathingNodeStart";
const char* const kRangeClass = "PathingNodeRange";

// The first spread of that name; a node naming none is traced and stays unbound.
const SpreadResource* spreadOf(const std::vector<SpreadResource*>& spreads,
                               const PathingBaseNode& node, const std::string& name) {
  // Null entries are skipped, and when two spreads share a name the earlier one in the list is
  // taken.
  for (const SpreadResource* s : spreads)
    if (s && s->m_name == name) return s;
  GE_TRACE(kSource, "[BranchPath] Node %d names no spread of the book (\"%s\")", node.m_id,
           name.c_str());
  return nullptr;
}

}  // namespace

// ---- nodes -----------------------------------------------------------------

void PathingBaseNode::InitLink(TiXmlElement* element) {
  TiXmlElement* link = element->FirstChildElement(kLink);
  if (!link) return;
  // Only the id is stored here, because the target may stand further down in the file; Init fills
  // in the pointer once the nodes have been read.
  if (const char* target = link->Attribute(kLinkNode)) m_links.push_back({authored::Int(target), nullptr});
}

void PathingBaseNode::Init(TiXmlElement* element) {
  InitProperties(element);
  InitLink(element);
}

bool PathingBaseNode::IsContainPage(int pageId) const {
  // The test for 0 or more keeps -1 from matching a node that is not bound yet, whose first and
  // last page are both -1.
  return pageId >= 0 && m_firstPageId <= pageId && pageId <= m_lastPageId;
}

void PathingNodeUnique::InitProperties(TiXmlElement* element) {
  m_spreadName = authored::Text(element, kSpreadName);
  m_pageName = authored::Text(element, kPageName);
  m_thumbnailPath = authored::Text(element, kThumbnailPath);
  m_text = authored::Text(element, kText);
  m_introSeq = authored::Text(element, kIntroSeq);
  m_tipSeq = authored::Text(element, kTipSeq);
  m_confirmSfx = authored::Text(element, kConfirmSfx);
  m_defaultPreviousPage = authored::Text(element, kDefaultPreviousPage);
}

void PathingNodeRange::InitProperties(TiXmlElement* element) {
  m_spreadName = authored::Text(element, kSpreadName);
  m_startPageName = authored::Text(element, kStartPageName);
  m_endPageName = authored::Text(element, kEndPageName);
}

// The caller owns the returned node; in Init it passes to m_nodes, and Destroy deletes it.
PathingBaseNode* FlowChart::CreatePathNodeByType(const char* typeName) {
  if (!typeName) return nullptr;
  const std::string name(typeName);
  if (name == kUniqueClass) return new PathingNodeUnique;
  if (name == kStartClass) return new PathingNodeStart;
  if (name == kRangeClass) return new PathingNodeRange;
  return nullptr;
}

// ---- reading ---------------------------------------------------------------

bool FlowChart::Init(const std::string& path) {
  // Clearing first means a failed read leaves an empty graph rather than the previous path. The
  // current and old page ids are not reset by this.
  Destroy();
  TiXmlDocument doc;
  if (!sbxml::LoadFile(doc, path.c_str())) return false;
  TiXmlElement* root = doc.FirstChildElement(kFlowChart);
  if (!root) {
    // Another file in its place reads as XML but holds no path: said here,
    // or only the page turns that find no page would tell.
    const TiXmlElement* other = doc.RootElement();
    GE_TRACE(kSource, "[BranchPath] Reading path %s refused: it has no <%s> element (its root is <%.64s>)",
             path.c_str(), kFlowChart, other ? other->Value() : "none");
    return false;
  }

  std::map<int, PathingBaseNode*> byId;
  TiXmlElement* e = root->FirstChildElement(kNode);
  while (e) {
    const char* type = e->Attribute(kType);
    const char* id = e->Attribute(kId);
    PathingBaseNode* node = (type && id) ? CreatePathNodeByType(type) : nullptr;
    if (!node) {
      if (type && id)
        GE_TRACE(kSource, "[BranchPath] Can't create object with name %s !\n", type);
      else
        GE_TRACE(kSource, "[BranchPath] A node without %s is skipped", type ? "Id" : "Type");
      // After a skipped element the search goes on by name, while after a node that was read the
      // next sibling of any name is tried; that one still needs a known type and an id to become a
      // node.
      e = e->NextSiblingElement(kNode);
      continue;
    }
    const int nodeId = authored::Int(id);
    node->Init(e);
    // With a repeated id the last node read takes the entry, so links to that id lead to it.
    byId[nodeId] = node;
    node->m_id = nodeId;
    m_nodes.push_back(node);
    e = e->NextSiblingElement();
  }

  // Links by id; a link to no node is dropped.
  PathingBaseNode* first = nullptr;
  // This needs a second pass over the finished list, since a link may point forward to a node read
  // later.
  for (PathingBaseNode* node : m_nodes) {
    for (auto link = node->m_links.begin(); link != node->m_links.end();) {
      auto target = byId.find(link->id);
      if (target == byId.end()) {
        GE_TRACE(kSource, "[BranchPath] Node %d links to the missing node %d (reading path %s); the path ends there",
                 node->m_id, link->id, path.c_str());
        // The erase returns the following link, so the iterator moves on by itself only when a
        // link is kept.
        link = node->m_links.erase(link);
        continue;
      }
      link->node = target->second;
      // The back-link is what GetPrevPageId follows. A node that two others link to gets two of
      // them, and going back over a link from it then yields -1.
      target->second->m_parents.push_back({node->m_id, node});
      ++link;
    }
    // With several start nodes the last one that still has a valid link decides the first page.
    if (node->m_type == PathingBaseNode::eNT_Start && !node->m_links.empty())
      first = node->m_links.front().node;
  }
  // The first page has no previous page.
  m_firstNode = first;
  // This also drops back-links from nodes further along, so a path that loops round to its first
  // page still offers no way back from there.
  if (m_firstNode) m_firstNode->m_parents.clear();
  else
    GE_TRACE(kSource, "[BranchPath] Reading path %s has no first page: no start node links to a node of the path",
             path.c_str());

  // Nodes nothing links to and that link nowhere are not on the path; the
  // first node stays even when the path is that one node. One pass: the kept
  // nodes move up in their order, the list is cut once.
  std::size_t kept = 0;
  for (PathingBaseNode* node : m_nodes) {
    // For a path of a start node and one page, that page has no links and has just lost its
    // back-links, so it looks like an orphan and only the second test keeps it. Other orphans have
    // no back-links, so no remaining node points to a deleted one.
    if (node->IsOrphanNode() && node != m_firstNode) delete node;
    else m_nodes[kept++] = node;
  }
  m_nodes.resize(kept);

  for (PathingBaseNode* node : m_nodes) {
    if (node->m_type != PathingBaseNode::eNT_Unique) continue;
    auto* unique = static_cast<PathingNodeUnique*>(node);
    // A thumbnail outside the title folder is dropped: the node shows none.
    if (!unique->m_thumbnailPath.empty())
      BookContentLinks::BookPath(std::string(unique->m_thumbnailPath), unique->m_thumbnailPath, path.c_str());
  }
  return true;
}

void FlowChart::BridgeTo(const std::vector<SpreadResource*>& spreads) {
  // The map is rebuilt from nothing, so entries of an earlier binding do not survive. Where nodes
  // cover the same page, the later one in the list takes the entry.
  m_pageNodes.clear();
  for (PathingBaseNode* node : m_nodes) {
    if (node->m_type == PathingBaseNode::eNT_Unique) {
      auto* unique = static_cast<PathingNodeUnique*>(node);
      const SpreadResource* spread = spreadOf(spreads, *node, unique->m_spreadName);
      if (!spread) continue;
      unique->m_spreadIndex = spread->m_index;
      if (const PageResource* page = spread->GetPageResource(unique->m_pageName)) {
        unique->m_pageIndex = page->m_pageIndex;
        // A single page is a run of length one, so the range tests work for both kinds of node.
        node->m_firstPageId = node->m_lastPageId = page->m_globalIndex;
        m_pageNodes[page->m_globalIndex] = node;
      }
    } else if (node->m_type == PathingBaseNode::eNT_Range) {
      auto* range = static_cast<PathingNodeRange*>(node);
      const SpreadResource* spread = spreadOf(spreads, *node, range->m_spreadName);
      if (!spread) continue;
      range->m_spreadIndex = spread->m_index;
      if (const PageResource* page = spread->GetPageResource(range->m_startPageName)) {
        range->m_startPageIndex = page->m_pageIndex;
        node->m_firstPageId = page->m_globalIndex;
      }
      if (const PageResource* page = spread->GetPageResource(range->m_endPageName)) {
        range->m_endPageIndex = page->m_pageIndex;
        node->m_lastPageId = page->m_globalIndex;
      }
      // A range with an unknown end covers nothing.
      if (node->m_firstPageId < 0 || node->m_lastPageId < 0) continue;
      // Both ends are included: first page 12 and last page 14 give entries for 12, 13 and 14. If
      // the end lies before the start, no entry is made.
      for (int id = node->m_firstPageId; id <= node->m_lastPageId && id >= 0; ++id) {
        m_pageNodes[id] = node;
        // Leaving here avoids stepping the id past the largest int, which would overflow.
        if (id == INT_MAX) break;
      }
    }
  }
}

void FlowChart::Destroy() {
  // m_nodes owns the nodes; the page map, the links and m_firstNode merely point at them and must
  // be cleared or gone along with them.
  for (PathingBaseNode* node : m_nodes) delete node;
  m_nodes.clear();
  m_pageNodes.clear();
  m_firstNode = nullptr;
}

// ---- queries ---------------------------------------------------------------

PathingBaseNode* FlowChart::nodeOf(int pageId) const {
  auto it = m_pageNodes.find(pageId);
  return it == m_pageNodes.end() ? nullptr : it->second;
}

PageTurningPair FlowChart::GetTurningPairFromPageId(int pageId) const {
  const PathingBaseNode* node = nodeOf(pageId);
  // The default pair is the answer for a page on no node; walkFrom recognises it with IsNone.
  if (!node) return {};
  if (node->m_type == PathingBaseNode::eNT_Unique) {
    auto* unique = static_cast<const PathingNodeUnique*>(node);
    return {unique->m_spreadIndex, unique->m_pageIndex};
  }
  // The cast holds because BridgeTo enters only unique and range nodes in the map, never a start
  // node.
  auto* range = static_cast<const PathingNodeRange*>(node);
  // The offset within the run carries over to the spread: with first page id 12 at page index 2,
  // id 14 gives index 4.
  return {range->m_spreadIndex, range->m_startPageIndex + (pageId - node->m_firstPageId)};
}

// Asks the engine's spreads rather than the nodes, so a page that is not on the path still gets
// its id.
int FlowChart::GetPageIdFromTurningPair(const PageTurningPair& pair) const {
  IBookEngineLink* engine = BookContentLinks::Engine();
  const SpreadResource* spread = engine ? engine->GetSpreadResource(pair.spreadIndex) : nullptr;
  if (!spread || pair.pageIndex < 0 || pair.pageIndex >= (int)spread->m_pages.size()) return -1;
  return spread->m_pages[pair.pageIndex]->m_globalIndex;
}

bool FlowChart::IsNormalPage(int pageId) const {
  const PageTurningPair pair = GetTurningPairFromPageId(pageId);
  IBookEngineLink* engine = BookContentLinks::Engine();
  const SpreadResource* spread = engine ? engine->GetSpreadResource(pair.spreadIndex) : nullptr;
  // A page that cannot be looked up counts as normal, so GetPrevPageId does not skip over it.
  if (!spread || pair.pageIndex < 0 || pair.pageIndex >= (int)spread->m_pages.size()) return true;
  return spread->m_pages[pair.pageIndex]->IsNormal();
}

int FlowChart::GetNextPageId() const {
  const PathingBaseNode* node = nodeOf(m_currentPageId);
  if (!node) return -1;
  // Pages inside a run come before the link: in a run from 12 to 14, page 13 leads to 14, and 14
  // leads to the first page of the linked node. The comparison with INT_MAX keeps the addition
  // from overflowing.
  if (m_currentPageId < INT_MAX && node->IsContainPage(m_currentPageId + 1))
    return m_currentPageId + 1;
  // Init has erased unresolved links, so the pointer is set. A target without a bound first page
  // gives -1, the same answer as the end of the path.
  if (node->m_links.size() == 1) return node->m_links.front().node->m_firstPageId;
  return -1;
}

int FlowChart::GetPrevPageId(bool skipSpecial) const {
  return GetPrevPageId(m_currentPageId, skipSpecial);
}

int FlowChart::GetPrevPageId(int pageId, bool skipSpecial) const {
  // Skipping back over special pages follows single back-links; a cycle of
  // special pages would never end, so each page is asked about once.
  std::set<int> asked;
  for (;;) {
    if (!asked.insert(pageId).second) return -1;
    const PathingBaseNode* node = nodeOf(pageId);
    if (!node) return -1;
    // A step back within a run is returned without asking whether the page is normal; skipSpecial
    // affects only pages reached over a link.
    if (pageId > 0 && node->IsContainPage(pageId - 1)) return pageId - 1;
    if (node->m_parents.size() != 1) return -1;
    const int candidate = node->m_parents.front().node->m_lastPageId;
    if (!skipSpecial || IsNormalPage(candidate)) return candidate;
    // The special page becomes the new starting point, so the search goes on from its own node,
    // first within its run and then over its back-link.
    pageId = candidate;
    skipSpecial = true;
  }
}

bool FlowChart::IsLastPage() const {
  const PathingBaseNode* node = nodeOf(m_currentPageId);
  // A node without links ends the path, but in a run only its last page counts: in a final run
  // from 12 to 14, page 13 is not the last.
  return node && node->m_links.empty() && m_currentPageId == node->m_lastPageId;
}

bool FlowChart::IsFirstPage() const {
  return m_firstNode && m_firstNode->IsContainPage(m_currentPageId) &&
         m_currentPageId == m_firstNode->m_firstPageId;
}

bool FlowChart::IsBranch() const {
  const PathingBaseNode* node = nodeOf(m_currentPageId);
  return node && node->m_links.size() >= 2;
}

FlowChart::BranchParams* FlowChart::GetBranchParams() {
  // Each call resets the values, so what a caller wrote through the pointer is lost at the next
  // call.
  m_branchParams = BranchParams();
  return &m_branchParams;
}

// ---- moves -----------------------------------------------------------------

bool FlowChart::GoToPage(int pageId) { return walkFrom(pageId); }

bool FlowChart::GoToPage(const PageTurningPair& pair) {
  // An unknown pair becomes -1, which lies on no node, so the walk turns to the first page.
  return walkFrom(GetPageIdFromTurningPair(pair));
}

bool FlowChart::GoToNextPage() {
  const int next = GetNextPageId();
  // At the end of the path the move wraps round to the first page. Without a first page the id is
  // -1 and the walk fails.
  return walkFrom(next == -1 ? firstPageId() : next);
}

bool FlowChart::GoToPrevPage() {
  const int prev = GetPrevPageId(true);
  return walkFrom(prev == -1 ? firstPageId() : prev);
}

bool FlowChart::GoToFirstPage() { return walkFrom(firstPageId()); }

bool FlowChart::GoToOldPage() { return walkFrom(m_oldPageId == -1 ? firstPageId() : m_oldPageId); }

// Each step makes the page current and offers it to the engine; a page on no
// node sends the walk to the first page, a refused page on to the next one,
// and the end of the path back to the first page. A page already tried in
// this walk ends it: every page it could reach was refused.
bool FlowChart::walkFrom(int pageId) {
  // Both ids are kept because the walk overwrites them at each step and must put them back if it
  // fails.
  const int oldBefore = m_oldPageId;
  const int currentBefore = m_currentPageId;
  std::set<int> tried;
  int id = pageId;
  while (tried.insert(id).second) {
    m_oldPageId = m_currentPageId;
    // The id must be current before GetNextPageId is called below, since that continues from
    // m_currentPageId.
    m_currentPageId = id;
    const PageTurningPair pair = GetTurningPairFromPageId(id);
    if (pair.IsNone()) {
      GE_TRACE(kSource,
               "Could not goto Page %d , The Page Was Not in Flowchart. Go to the first page "
               "instead.",
               id);
      id = firstPageId();
      continue;
    }
    IBookEngineLink* engine = BookContentLinks::Engine();
    // Without an engine every page counts as refused, so the walk runs out and returns false.
    if (engine && engine->OfferPage(pair)) return true;
    const int next = GetNextPageId();
    // On a path of pages 0, 1 and 2, a move to 1 tries 1, 2 and then 0; if 0 is refused too, its
    // successor 1 has been tried and the loop ends.
    id = next == -1 ? firstPageId() : next;
  }
  GE_TRACE(kSource, "[BranchPath] No page of the reading path could be shown (from page %d)",
           pageId);
  m_oldPageId = oldBefore;
  m_currentPageId = currentBefore;
  return false;
}
