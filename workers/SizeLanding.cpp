/*
 * Handles share one heap block: a count and a landing pointer. Copying and dropping touch only the
 * atomic count; Land and Cut use the plain pointer, which nothing locks. Cutting through one
 * handle silences them all.
 */
#include "workers/SizeLanding.h"

#include <utility>

namespace pelmora {

LandingHandle::LandingHandle(SizeLanding& landing) : shared_(new Shared{.landing = &landing}) {}

LandingHandle::LandingHandle(const LandingHandle& other) noexcept : shared_(other.shared_) {
  // Relaxed suffices: other already keeps the block alive.
  if (shared_) shared_->handles.fetch_add(1, std::memory_order_relaxed);
}

LandingHandle::LandingHandle(LandingHandle&& other) noexcept
    : shared_(std::exchange(other.shared_, nullptr)) {}

// The by-value parameter leaves with the old block and drops its count.
LandingHandle& LandingHandle::operator=(LandingHandle other) noexcept {
  std::swap(shared_, other.shared_);
  return *this;
}

LandingHandle::~LandingHandle() {
  // The last handle frees the shared part; acquire pairs with the release of every other drop.
  if (shared_ && shared_->handles.fetch_sub(1, std::memory_order_acq_rel) == 1) delete shared_;
}

void LandingHandle::Land(int scan, std::int32_t row, std::int64_t bytes) const {
  if (shared_ && shared_->landing) shared_->landing->LandSize(scan, row, bytes);
}

void LandingHandle::Cut() {
  if (shared_) shared_->landing = nullptr;
}

bool LandingHandle::IsCut() const {
  return !shared_ || !shared_->landing;
}

}  // namespace pelmora
