// ShowFile of a 4 MiB text file to a caller on a socketpair that reads as
// fast as it can, beside cat of the same file to the same kind of reader,
// in one run. Each side runs five times; the medians are compared.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_caller.h"
#include "door/runtime/runtime.h"

namespace {

using bench::Drain;
using bench::Seconds;

constexpr int kRuns = 5;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// cat of the file to a socketpair reader: from fork to the last byte read.
double CatOnce(const std::string& path, size_t& got) {
  int sv[2];
  ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(sv[1], 1);
    ::close(sv[0]);
    ::close(sv[1]);
    ::execlp("cat", "cat", path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(sv[1]);
  got = Drain(sv[0]);
  ::waitpid(pid, nullptr, 0);
  auto t1 = std::chrono::steady_clock::now();
  ::close(sv[0]);
  return Seconds(t0, t1);
}

// ShowFile through the runtime and the real driver, as choice 1 runs it: a
// remote ANSI caller, the status line on, the sysop's screen mirrored.
double ShowOnce(bool snoop, size_t& got) {
  int sv[2];
  ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
  std::thread reader([&] { got = Drain(sv[1]); });
  double secs = 0;
  {
    auto platform = bench::PlatformOnFd(sv[0]);
    door::Runtime rt(*platform);
    if (!bench::RemoteCaller(rt)) std::exit(2);
    rt.sessionIo().SetSnoop(snoop);
    rt.statusDisplay().BuildPages();
    rt.statusDisplay().SetOn(true);
    rt.sessionWatch().WatchSession();
    auto t0 = std::chrono::steady_clock::now();
    rt.fileDisplay().ShowFile(7, 0, 0, "BENCH.ASC", "");
    platform->fossil().Flush(0);
    auto t1 = std::chrono::steady_clock::now();
    secs = Seconds(t0, t1);
    platform->Close();
  }
  ::shutdown(sv[0], SHUT_RDWR);
  reader.join();
  ::close(sv[0]);
  ::close(sv[1]);
  return secs;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("pirax-showfile-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "BENCH.ASC").string();
  // 4 MiB of 78-character lines of ordinary text.
  const size_t size = 4u << 20;
  std::string text;
  for (int i = 0; text.size() < size; ++i) {
    std::string line = "Line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog, again";
    line.resize(78, '.');
    text += line + "\r\n";
  }
  text.resize(size - 2);
  text += "\r\n";
  std::ofstream(path, std::ios::binary) << text;
  if (::chdir(dir.c_str()) != 0) return 1;

  std::vector<double> cat, show, showNoSnoop;
  size_t catGot = 0, showGot = 0, noSnoopGot = 0;
  for (int i = 0; i < kRuns; ++i) {
    cat.push_back(CatOnce(path, catGot));
    show.push_back(ShowOnce(true, showGot));
    showNoSnoop.push_back(ShowOnce(false, noSnoopGot));
  }
  fs::remove_all(dir);

  const double c = Median(cat), s = Median(show), n = Median(showNoSnoop);
  std::printf("cat to a socketpair:               %zu bytes in %.4f s = %7.1f MB/s\n", catGot, c, catGot / c / 1e6);
  std::printf("ShowFile to a socketpair:          %zu bytes in %.4f s = %7.1f MB/s  (%.2f x cat)\n", showGot, s,
              showGot / s / 1e6, s / c);
  std::printf("ShowFile, sysop's mirror off:      %zu bytes in %.4f s = %7.1f MB/s  (%.2f x cat)\n", noSnoopGot, n,
              noSnoopGot / n / 1e6, n / c);
  // The caller gets every byte of the file and the text colour before it.
  const size_t colour = std::string("\x1b[0;0;37;40m").size();
  return catGot == size && showGot == size + colour && noSnoopGot == size + colour ? 0 : 3;
}
