// The rules of the shared animation timer's client list: registration answers, removal
// during a tick (self, others, everything of an object), clients added during a tick,
// missed ticks, and no re-entry of a running call.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "companions/fontcache/AnimClients_p.h"

using namespace fontcache;

namespace {

// A client object whose tick runs a test-supplied action.
struct TClient {
  std::function<void(TClient&)> onTick;
  std::vector<int32_t> ticksSeen;
  int calls = 0;
  TAnimClients* list = nullptr;
  static void FC_STDCALL Tick(void* self) {
    auto* c = static_cast<TClient*>(self);
    ++c->calls;
    c->ticksSeen.push_back(c->list->TicksOfCurrent());
    if (c->onTick) c->onTick(*c);
  }
  static void FC_STDCALL Other(void* self) { ++static_cast<TClient*>(self)->calls; }
};

TEST(AnimClients, RegistrationAnswers) {
  TAnimClients list;
  TClient a;
  EXPECT_EQ(list.Add(nullptr, &a, 0), 0);
  EXPECT_EQ(list.Add(&TClient::Tick, &a, 0), 1);
  EXPECT_EQ(list.Add(&TClient::Tick, &a, 0), 2);
  EXPECT_EQ(list.Add(&TClient::Other, &a, 0), 1);  // another method of the same object
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_TRUE(list.Remove(&TClient::Tick, &a));
  EXPECT_FALSE(list.Remove(&TClient::Tick, &a));
  EXPECT_TRUE(list.RemoveAll(&a));
  EXPECT_FALSE(list.RemoveAll(&a));
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.TicksOfCurrent(), 1);  // outside a tick
}

TEST(AnimClients, RemovalDuringATickIsSafeAndFinal) {
  struct TCase {
    const char* what;
    // Index of the client whose call removes, and what it removes.
    int actor;
    std::function<void(TAnimClients&, std::vector<TClient>&)> act;
    std::vector<int> callsAfterTwoTicks;
  };
  const std::vector<TCase> cases = {
      {"removes itself", 1, [](TAnimClients& l, std::vector<TClient>& c) { l.Remove(&TClient::Tick, &c[1]); },
       {2, 1, 2}},
      {"removes a later client", 0,
       [](TAnimClients& l, std::vector<TClient>& c) { l.Remove(&TClient::Tick, &c[2]); }, {2, 2, 0}},
      {"removes an earlier client", 2,
       [](TAnimClients& l, std::vector<TClient>& c) { l.Remove(&TClient::Tick, &c[0]); }, {1, 2, 2}},
      {"removes every method of a later object", 0,
       [](TAnimClients& l, std::vector<TClient>& c) { l.RemoveAll(&c[1]); }, {2, 0, 2}},
      {"clears the list", 0, [](TAnimClients& l, std::vector<TClient>&) { l.Clear(); }, {1, 0, 0}},
  };
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    TAnimClients list;
    std::vector<TClient> c(3);
    for (TClient& k : c) {
      k.list = &list;
      list.Add(&TClient::Tick, &k, 0);
    }
    bool done = false;
    c[tc.actor].onTick = [&](TClient&) {
      if (!done) done = true, tc.act(list, c);
    };
    list.Tick(1);
    list.Tick(2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c[i].calls, tc.callsAfterTwoTicks[i]) << "client " << i;
  }
}

TEST(AnimClients, ClientsAddedDuringATickWaitForTheNext) {
  TAnimClients list;
  TClient a, b;
  a.list = b.list = &list;
  a.onTick = [&](TClient&) { list.Add(&TClient::Tick, &b, 1); };
  list.Add(&TClient::Tick, &a, 0);
  list.Tick(1);
  EXPECT_EQ(b.calls, 0);
  list.Tick(2);
  EXPECT_EQ(b.calls, 1);
  // A client that removes and re-adds itself keeps being called once per tick.
  TClient c;
  c.list = &list;
  c.onTick = [&](TClient& self) {
    list.Remove(&TClient::Tick, &self);
    list.Add(&TClient::Tick, &self, 2);
  };
  list.Add(&TClient::Tick, &c, 2);
  list.Tick(3);
  list.Tick(4);
  EXPECT_EQ(c.calls, 2);
}

TEST(AnimClients, TicksSinceTheLastCallCountMissedTicks) {
  TAnimClients list;
  TClient a;
  a.list = &list;
  list.Add(&TClient::Tick, &a, 10);
  list.Tick(11);
  list.Tick(12);
  list.Tick(17);  // five periods passed
  ASSERT_EQ(a.ticksSeen.size(), 3u);
  EXPECT_EQ(a.ticksSeen[0], 1);
  EXPECT_EQ(a.ticksSeen[1], 1);
  EXPECT_EQ(a.ticksSeen[2], 5);
  list.Tick(17);  // a repeated tick number still reports at least one
  EXPECT_EQ(a.ticksSeen.back(), 1);
}

TEST(AnimClients, ANestedTickDoesNotReenterARunningCall) {
  TAnimClients list;
  TClient a, b;
  a.list = b.list = &list;
  int depth = 0, deepest = 0;
  a.onTick = [&](TClient&) {
    ++depth;
    deepest = std::max(deepest, depth);
    if (depth == 1) list.Tick(2);  // a modal loop inside the call delivers another tick
    --depth;
  };
  list.Add(&TClient::Tick, &a, 0);
  list.Add(&TClient::Tick, &b, 0);
  list.Tick(1);
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 2);  // once in the nested tick, once in the outer
  // Removal inside the nested tick is still honoured by the outer one.
  TAnimClients l2;
  TClient x, y;
  x.list = y.list = &l2;
  x.onTick = [&](TClient&) {
    TClient* target = &y;
    l2.RemoveAll(target);
  };
  l2.Add(&TClient::Tick, &x, 0);
  l2.Add(&TClient::Tick, &y, 0);
  l2.Tick(1);
  EXPECT_EQ(y.calls, 0);
  EXPECT_EQ(l2.Count(), 1u);
}

}  // namespace
