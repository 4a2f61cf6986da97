// A small file system of its own (a tmpfs of a few KB) for the cases of a
// disk that fills while a file is written. Mounting needs root: without it
// the test skips and says why.
#pragma once

#include <string>

class SmallDisk {
 public:
  // A tmpfs of kib KB mounted on a fresh folder; ok() says whether it is.
  explicit SmallDisk(int kib);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool ok() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Fills the disk to within bytes_left bytes of full with a file of its own.
  void fill(long bytes_left) const;

 private:
  std::string path_;
  bool mounted_ = false;
  std::string why_not_;
};

// Skips the test (with the reason) when the disk could not be made.
#define KV_NEED_SMALL_DISK(disk) \
  if (!(disk).ok()) GTEST_SKIP() << "no small tmpfs: " << (disk).why_not()
