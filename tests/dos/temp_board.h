// A temporary directory per test (mkdtemp), removed afterwards, with small
// helpers to lay out files and read them back as bytes.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/path.h"

namespace dos_test {

class TempBoard {
 public:
  TempBoard() {
    const char* tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/pirax-dos-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    root_ = std::filesystem::weakly_canonical(buf.data()).string();
  }
  ~TempBoard() {
    std::error_code ec;
    // Give back write permission a test took away, so everything goes.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec)) chmod(it->path().c_str(), 0755);
    std::filesystem::remove_all(root_, ec);
  }
  TempBoard(const TempBoard&) = delete;
  TempBoard& operator=(const TempBoard&) = delete;

  const std::string& root() const { return root_; }
  // Host path of rel ("" is the root itself).
  std::string Host(const std::string& rel) const { return rel.empty() ? root_ : root_ + "/" + rel; }

  void Dir(const std::string& rel) const { std::filesystem::create_directories(Host(rel)); }
  void Put(const std::string& rel, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(Host(rel)).parent_path());
    std::ofstream(Host(rel), std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string Get(const std::string& rel) const {
    std::ifstream in(Host(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Has(const std::string& rel) const {
    struct stat st{};
    return lstat(Host(rel).c_str(), &st) == 0;
  }
  mode_t Mode(const std::string& rel) const {
    struct stat st{};
    stat(Host(rel).c_str(), &st);
    return st.st_mode & 07777;
  }
  // Names in a directory, byte order.
  std::vector<std::string> Names(const std::string& rel = "") const {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(Host(rel))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string root_;
};

// The mode a new file gets: 0644 less the umask.
inline mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0644 & ~mask;
}

// A board directory as drive C:, the program started at its root.
class BoardTest : public ::testing::Test {
 protected:
  TempBoard board;
  dos::Environment env{std::map<std::string, std::string>{{"DOS_DRIVE_C", board.root()}}};
  dos::Paths paths{dos::RealHostFs(), env, board.root()};
};

}  // namespace dos_test
