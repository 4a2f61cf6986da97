// Writing the default data folder: kv.dat from the generated members,
// through the same archive builder as `kvtool pack`, and the music kv.xm.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "content/content.h"
#include "content/music.h"

namespace {

// Writes beside the target and renames into place, so a failed or
// interrupted run never leaves a cut-off module where the show looks.
bool write_whole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  const std::string temp = path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    *error = "cannot write " + path;
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

bool content_make_data(const std::string& dir, const std::string& font_dir, std::string* error) {
  // A path already taken by something else fails at once, before the work.
  std::error_code ec;
  if (std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec)) {
    *error = "cannot create the folder " + dir + ": not a folder";
    return false;
  }
  // Generate before creating it, so a missing font leaves no folder behind.
  std::vector<ArchiveMember> members;
  if (!content_archive_members(font_dir, &members, error)) return false;
  std::vector<uint8_t> music;
  if (!music_module(&music, error)) return false;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir, ec)) {
    *error = "cannot create the folder " + dir + (ec ? ": " + ec.message() : std::string(": not a folder"));
    return false;
  }
  std::string why;
  if (!archive_build(dir + "/kv.dat", members, &why)) {
    *error = "cannot write " + dir + "/kv.dat: " + why;
    return false;
  }
  return write_whole(dir + "/kv.xm", music, error);
}
