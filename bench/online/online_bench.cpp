// WhoIsOnline over a 250-line USERON.BBS with a Kestrix.Use beside it, to a
// caller on a socketpair read as fast as it comes, through the real platform
// (driver, files, the sysop's mirror). Reports the door thread's CPU time
// per listing, the median of five rounds of 100 listings.
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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

constexpr int kRounds = 5, kListings = 100;

double ThreadCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void PutText(std::string& rec, size_t off, const std::string& s) {
  rec[off] = static_cast<char>(s.size());
  rec.replace(off + 1, s.size(), s);
}

// A busy board: one line in five free, the others browsing, in doors (with
// a door activity for every other one), reading messages; a message waiting
// for one line in ten.
void WriteBoard(const std::filesystem::path& ra, int lines) {
  std::string useron, kestrix;
  for (int line = 1; line <= lines; ++line) {
    std::string rec(67, '\0'), krec(2124, '\0');
    if (line % 5 != 0) {
      PutText(rec, 0, "Caller Number " + std::to_string(line));
      rec[37] = static_cast<char>(line * 7 & 0xFF);
      rec[38] = static_cast<char>(line >> 2);
      PutText(rec, 39, "City Of Line " + std::to_string(line));
      rec[65] = static_cast<char>(line % 7 == 0);
      rec[66] = static_cast<char>(line % 4);
      if (line % 8 == 3) PutText(krec, 37, "Playing Trade Wars 2002 on line " + std::to_string(line));
    }
    useron += rec;
    kestrix += krec;
    if (line % 10 == 1) {
      char name[32];
      std::snprintf(name, sizeof name, "node%02d.ra", line);
      std::ofstream(ra / name, std::ios::binary) << "waiting\r\n";
    }
  }
  std::ofstream(ra / "USERON.BBS", std::ios::binary) << useron;
  std::ofstream(ra / "Kestrix.Use", std::ios::binary) << kestrix;
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 250;
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("pirax-online-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir / "RA");
  WriteBoard(dir / "RA", lines);
  if (::chdir(dir.c_str()) != 0) return 1;

  int sv[2];
  ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
  size_t got = 0;
  std::thread reader([&] {
    char buf[1 << 16];
    for (ssize_t n; (n = ::read(sv[1], buf, sizeof buf)) > 0;) got += static_cast<size_t>(n);
  });
  ::setenv("RA", (dir / "RA").c_str(), 1);

  std::vector<double> perListing;
  size_t bytesPerListing = 0;
  {
    auto platform = bench::PlatformOnFd(sv[0]);
    door::Runtime rt(*platform);
    rt.session.BbsName = "THE BENCH BOARD";
    rt.session.MultiNode = rt.session.RemoteAccessMode = true;
    if (!bench::RemoteCaller(rt)) return 2;
    rt.nodes().WhoIsOnline();  // warm: directory caches, first frame
    platform->fossil().Flush(0);
    for (int round = 0; round < kRounds; ++round) {
      size_t before = got;
      double t0 = ThreadCpuSeconds();
      for (int i = 0; i < kListings; ++i) rt.nodes().WhoIsOnline();
      platform->fossil().Flush(0);
      perListing.push_back((ThreadCpuSeconds() - t0) / kListings);
      bytesPerListing = (got - before) / kListings;
    }
    platform->Close();
  }
  ::shutdown(sv[0], SHUT_RDWR);
  reader.join();
  ::close(sv[0]);
  ::close(sv[1]);
  fs::remove_all(dir);

  std::sort(perListing.begin(), perListing.end());
  std::printf("WhoIsOnline, %d lines with Kestrix.Use: %.1f us CPU per listing (median of %d x %d; "
              "range %.1f-%.1f us), about %zu bytes each\n",
              lines, perListing[kRounds / 2] * 1e6, kRounds, kListings, perListing.front() * 1e6,
              perListing.back() * 1e6, bytesPerListing);
  return 0;
}
