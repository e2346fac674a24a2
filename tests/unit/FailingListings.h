// Listings that fail on purpose, through each system's listing seam: refused at their first
// request, or failing part-way with an I/O error once some entries were handed out. For tests
// that walk on one thread.
#pragma once

namespace pelmora::test {

class FailingListings {
 public:
  // after < 0: every listing is refused. Otherwise each listing fails once `after` entries other
  // than "." and ".." were handed out; one with fewer entries ends as usual.
  explicit FailingListings(int after);
  ~FailingListings();
  FailingListings(const FailingListings&) = delete;
  FailingListings& operator=(const FailingListings&) = delete;
};

}  // namespace pelmora::test
