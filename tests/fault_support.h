#pragma once
// Faults for storage tests: a small disk that can be filled, mounted as a tmpfs for one test.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

// A tmpfs of `kib` KiB at `dir`, unmounted and removed at the end. Mounting needs root (and
// a kernel that lets this process mount); when it fails, mounted() is false and why() says
// why, for the test's skip message.
class SmallDisk {
 public:
  SmallDisk(std::filesystem::path dir, int kib) : dir_(std::move(dir)) {
    std::filesystem::create_directories(dir_);
    if (::geteuid() != 0) {
      why_ = "mounting a small tmpfs needs root";
    } else if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, ("size=" + std::to_string(kib) + "k").c_str()) != 0) {
      why_ = std::string("mounting a small tmpfs failed: ") + std::strerror(errno);
    } else {
      mounted_ = true;
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::filesystem::path& dir() const { return dir_; }

  // Fills every free byte with a file named "filler" (removed to free the disk again).
  void fill() const {
    std::ofstream out(dir_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) out.flush();
    // The last partial block: byte by byte until the disk refuses.
    std::ofstream rest(dir_ / "filler-rest", std::ios::binary);
    for (int i = 0; i < 4096 && rest.put('f') && rest.flush(); ++i) {
    }
  }
  void free() const {
    std::error_code ec;
    std::filesystem::remove(dir_ / "filler", ec);
    std::filesystem::remove(dir_ / "filler-rest", ec);
  }

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace testing_support
