// AnimClients_p.h - the registered clients of the shared animation timer and one tick.
//
// Rules: a client is (Code, Data); it is registered once. A tick calls, in
// registration order, every client that was registered when the tick began and is
// still registered when its turn comes, so a client may remove itself or any other
// during its call, and a removed one is never called again. Clients added during a
// tick wait for the next one. Removal during a tick only marks the entry; the list is
// compacted when the outermost tick ends. A client's call is never re-entered by a
// nested tick (a modal loop inside a call).
//
// Ticks are numbered by the driver from elapsed time, so "ticks since this client's
// last call" counts the ticks the client missed.
#pragma once

#include <cstdint>
#include <vector>

#include "companions/fontcache/FontCache.h"

namespace fontcache {

class TAnimClients {
public:
  // 1 registered, 2 already registered, 0 refused (null code).
  int32_t Add(TAnimProc code, void* data, uint64_t tick);
  bool Remove(TAnimProc code, void* data);
  bool RemoveAll(void* data);
  // Removes every client (safe during a tick).
  void Clear();
  size_t Count() const { return alive_; }

  // Runs tick number `tick` (increasing).
  void Tick(uint64_t tick);
  // Ticks since the previous call of the client being called now; 1 outside a tick.
  int32_t TicksOfCurrent() const { return current_.empty() ? 1 : current_.back(); }
  bool InTick() const { return depth_ > 0; }

private:
  struct TClient {
    TAnimProc code;
    void* data;
    uint64_t last;  // tick of its last call (or of its registration)
    bool alive;
    bool busy;      // its call is running
  };
  void Compact();

  std::vector<TClient> list_;
  size_t alive_ = 0;
  int depth_ = 0;
  bool dirty_ = false;
  std::vector<int32_t> current_;
};

}  // namespace fontcache
