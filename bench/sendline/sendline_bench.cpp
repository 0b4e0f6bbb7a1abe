// Bytes per second of SendLine output to a caller on a socketpair that
// reads as fast as it can, beside cat of the same bytes to the same kind of
// reader, in one run.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/support/bench_caller.h"
#include "door/runtime/runtime.h"

using bench::Drain;
using bench::Seconds;

int main(int argc, char** argv) {
  const size_t lines = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;
  const std::string text(78, 'x');
  const size_t bytes = lines * (text.size() + 2);

  // cat of the same bytes.
  char path[] = "/tmp/pirax-bench-XXXXXX";
  int tmp = ::mkstemp(path);
  std::string all;
  for (size_t i = 0; i < lines; ++i) all += text + "\r\n";
  if (::write(tmp, all.data(), all.size()) != static_cast<ssize_t>(all.size())) return 1;
  ::close(tmp);
  int sv[2];
  ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(sv[1], 1);
    ::close(sv[0]);
    ::execlp("cat", "cat", path, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(sv[1]);
  size_t got = Drain(sv[0]);
  ::waitpid(pid, nullptr, 0);
  auto t1 = std::chrono::steady_clock::now();
  ::close(sv[0]);
  ::unlink(path);
  double catSecs = Seconds(t0, t1);

  // SendLine through the runtime and the driver.
  ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
  size_t doorGot = 0;
  std::thread reader([&] { doorGot = Drain(sv[1]); });
  double doorSecs = 0;
  {
    auto platform = bench::PlatformOnFd(sv[0]);
    door::Runtime rt(*platform);
    if (!bench::RemoteCaller(rt)) return 2;
    rt.sessionWatch().WatchSession();
    auto d0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < lines; ++i) rt.sessionIo().SendLine({0, 7, 0}, text);
    platform->fossil().Flush(0);
    platform->Close();
    auto d1 = std::chrono::steady_clock::now();
    doorSecs = Seconds(d0, d1);
  }
  ::shutdown(sv[0], SHUT_RDWR);
  reader.join();
  ::close(sv[0]);
  ::close(sv[1]);

  std::printf("SendLine to a socketpair: %zu bytes in %.3f s = %.1f MB/s\n", doorGot, doorSecs,
              doorGot / doorSecs / 1e6);
  std::printf("cat to a socketpair:      %zu bytes in %.3f s = %.1f MB/s\n", got, catSecs, got / catSecs / 1e6);
  std::printf("ratio SendLine/cat time:  %.2f\n", doorSecs / catSecs);
  return got == bytes ? 0 : 3;
}
