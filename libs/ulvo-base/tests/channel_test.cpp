/*
 * Checks the channel's contract between senders and a receiver: delivery across threads, back
 * pressure, wakers, single use and timeouts. Senders are copied or moved into threads while the
 * receiver stays on the test's thread, and a channel counts as disconnected once its senders are
 * gone and its queue is empty. The threaded cases join their threads before they end, and two of
 * them use short sleeps to give a blocked send time to show itself.
 */
#include "libs/ulvo-base/channel.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace ulvo_base {
namespace {

TEST(Channel, ValuesFromManyThreadsArriveOnceEachAndEndWithTheLastSender) {
  auto [sender, receiver] = unbounded_channel<int>();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([tx = sender, t]() mutable {
      // Each thread has its own range, so a value is also its index in `seen`: thread 3 at i = 999
      // sends 3999, the last slot.
      for (int i = 0; i < 1000; ++i) tx.send(t * 1000 + i);
    });
  }
  // The threads hold copies; were this one left open, the recv loop below would never end.
  sender.close();
  std::vector<bool> seen(4000, false);
  int count = 0;
  while (auto value = receiver.recv()) {
    ASSERT_FALSE(seen[*value]);
    seen[*value] = true;
    ++count;
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(count, 4000);
  EXPECT_TRUE(receiver.disconnected());
}

TEST(Channel, BoundedSendWaitsForRoomAndFailsOnceTheReceiverIsGone) {
  auto [sender, receiver] = bounded_channel<int>(2);
  ASSERT_TRUE(sender.send(1));
  ASSERT_TRUE(sender.send(2));
  EXPECT_FALSE(sender.try_send(3));
  std::atomic<bool> third_sent{false};
  std::thread producer([&, tx = sender]() mutable {
    third_sent = tx.send(3);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(third_sent);
  EXPECT_EQ(receiver.recv(), 1);
  producer.join();
  EXPECT_TRUE(third_sent);

  // Taking 1 let 3 in, so the queue holds 2 and 3 again.
  std::thread blocked([tx = sender]() mutable {
    tx.send(4);  // the channel is full: this waits until the receiver goes
    EXPECT_FALSE(tx.send(5));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  receiver.close();
  blocked.join();
  EXPECT_FALSE(sender.receiver_alive());
}

TEST(Channel, WakerRunsOnSendAndOnDisconnectAndAtOnceWhenAlreadyReady) {
  auto [sender, receiver] = unbounded_channel<int>();
  std::atomic<int> wakes{0};
  receiver.set_waker([&] { ++wakes; });
  EXPECT_EQ(wakes, 0);
  sender.send(7);
  EXPECT_EQ(wakes, 1);
  std::atomic<int> late_wakes{0};
  receiver.set_waker([&] { ++late_wakes; });  // a value waits already
  EXPECT_EQ(late_wakes, 1);
  sender.close();
  EXPECT_EQ(late_wakes, 2);
  TryRecvError why{};
  // A value sent before the close is still delivered; Disconnected shows only once the queue is
  // empty.
  EXPECT_EQ(receiver.try_recv(&why), 7);
  EXPECT_EQ(receiver.try_recv(&why), std::nullopt);
  EXPECT_EQ(why, TryRecvError::Disconnected);
}

TEST(Channel, OneshotDeliversOneValueThenDisconnects) {
  auto [sender, receiver] = oneshot_channel<std::string>();
  std::thread thread([tx = std::move(sender)]() mutable { std::move(tx).send("done"); });
  EXPECT_EQ(receiver.recv(), "done");
  thread.join();
  EXPECT_EQ(receiver.recv(), std::nullopt);
}

TEST(Channel, RecvForTimesOutWithoutAValue) {
  auto [sender, receiver] = unbounded_channel<int>();
  EXPECT_EQ(receiver.recv_for(std::chrono::milliseconds(5)), std::nullopt);
  EXPECT_FALSE(receiver.disconnected());
}

}  // namespace
}  // namespace ulvo_base
