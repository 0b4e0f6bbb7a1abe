// The model of a network file system's client that the exchange's tests
// run the door on: it must really lose appends that nothing orders (so a
// test on it can find an exchange that relies on O_APPEND), and appends
// made under an exclusive record lock must all arrive.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <thread>
#include <vector>

#include "platform/dos/file.h"
#include "platform/dos/network_model.h"
#include "platform/dos/path.h"
#include "tests/support/fake_platform.h"

namespace multinode_test {
namespace {

enum class How { Unordered, Locked, AppendWhole };

// Eight clients append 25 entries of 16 bytes each to one file: with
// nothing between them, under an exclusive lock of their own, or through
// the shared-file append the logs use.
size_t AppendedEntries(How how) {
  testing_support::TempDir dir;
  auto model = dos::MakeNetworkModelFs(dos::RealHostFs(), 300);
  const std::string file = dir / "node1.ra";
  std::vector<std::thread> clients;
  for (int c = 0; c < 8; ++c) {
    clients.emplace_back([&, c] {
      dos::Paths paths(*model, dos::Environment({{"DOS_DRIVE_C", dir.path()}}), dir.path());
      for (int i = 0; i < 25; ++i) {
        char entry[17];
        std::snprintf(entry, sizeof entry, "client %d #%04d\n", c, i);
        if (how == How::AppendWhole) {
          EXPECT_EQ(dos::AppendWhole(paths, "node1.ra", std::string_view(entry, 16)), 0);
          continue;
        }
        int fd = model->Open(file, O_WRONLY | O_APPEND | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        if (how == How::Locked) {
          while (model->Lock(fd, dos::HostFs::LockKind::Exclusive, 0, 0) == -EAGAIN) std::this_thread::yield();
        }
        EXPECT_EQ(dos::AppendEntry(*model, fd, std::string_view(entry, 16)), 0);
        model->Close(fd);
      }
    });
  }
  for (auto& t : clients) t.join();
  return dir.Read("node1.ra").size() / 16;
}

TEST(NetworkModel, UnorderedAppendsAreLostAndLockedOnesArrive) {
  EXPECT_LT(AppendedEntries(How::Unordered), 200u);
  EXPECT_EQ(AppendedEntries(How::Locked), 200u);
  EXPECT_EQ(AppendedEntries(How::AppendWhole), 200u);
}

}  // namespace
}  // namespace multinode_test
