/*
 * Keeps animation clients in registration order and makes the callbacks of each tick. While a tick
 * runs, removals only mark entries dead, so the indexes held by running Tick loops stay valid; the
 * outermost Tick then erases the marked ones. The live count changes at marking time, so it is
 * right even before the erase.
 */
#include "companions/fontcache/AnimClients_p.h"

#include <algorithm>

namespace fontcache {

int32_t TAnimClients::Add(TAnimProc code, void* data, uint64_t tick) {
  if (!code) return 0;
  // Dead entries are ignored, so a client removed during a tick can register again at once, as a
  // new entry at the end.
  for (const TClient& c : list_)
    if (c.alive && c.code == code && c.data == data) return 2;
  list_.push_back({code, data, tick, true, false});
  ++alive_;
  return 1;
}

bool TAnimClients::Remove(TAnimProc code, void* data) {
  for (TClient& c : list_) {
    if (c.alive && c.code == code && c.data == data) {
      c.alive = false;
      --alive_;
      dirty_ = true;
      if (depth_ == 0) Compact();
      return true;
    }
  }
  return false;
}

bool TAnimClients::RemoveAll(void* data) {
  bool any = false;
  for (TClient& c : list_) {
    if (c.alive && c.data == data) {
      c.alive = false;
      --alive_;
      any = true;
    }
  }
  if (any) {
    dirty_ = true;
    if (depth_ == 0) Compact();
  }
  return any;
}

void TAnimClients::Clear() {
  for (TClient& c : list_) c.alive = false;
  alive_ = 0;
  dirty_ = true;
  if (depth_ == 0) Compact();
}

void TAnimClients::Compact() {
  list_.erase(std::remove_if(list_.begin(), list_.end(), [](const TClient& c) { return !c.alive; }), list_.end());
  dirty_ = false;
}

void TAnimClients::Tick(uint64_t tick) {
  ++depth_;
  const size_t n = list_.size();  // later entries were added during this tick
  for (size_t i = 0; i < n; ++i) {
    // Index, not pointer: the list may grow (and move) during a call.
    if (!list_[i].alive || list_[i].busy) continue;
    const TAnimProc code = list_[i].code;
    void* const data = list_[i].data;
    // A tick number not above the last one counts as 1, so the unsigned subtraction cannot wrap.
    // Registered at 10 and called at 13 gives 3.
    const uint64_t since = tick > list_[i].last ? tick - list_[i].last : 1;
    list_[i].last = tick;
    list_[i].busy = true;
    // A stack, so that after a nested tick the outer callback sees its own count again.
    current_.push_back(int32_t(std::min<uint64_t>(since, 0x7FFFFFFF)));
    try {
      code(data);
    } catch (...) {
      // A client's failure must not stop the others.
    }
    current_.pop_back();
    list_[i].busy = false;
  }
  if (--depth_ == 0 && dirty_) Compact();
}

}  // namespace fontcache
