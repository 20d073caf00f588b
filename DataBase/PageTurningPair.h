#pragma once
// A position in the book: spread index and page index within the spread, both
// counted from 0. {-1, -1} stands for no page.
struct PageTurningPair {
  int spreadIndex = -1;
  int pageIndex = -1;

  bool IsNone() const { return spreadIndex == -1 || pageIndex == -1; }
  bool operator==(const PageTurningPair& o) const {
    return spreadIndex == o.spreadIndex && pageIndex == o.pageIndex;
  }
  bool operator!=(const PageTurningPair& o) const { return !(*this == o); }
};
