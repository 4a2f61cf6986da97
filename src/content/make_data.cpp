// Writing the default data folder: kv.dat from the generated members,
// through the same archive builder as `kvtool pack`, and the music kv.xm.
#include <filesystem>
#include <system_error>

#include "content/content.h"
#include "content/music.h"
#include "platform/base/files.h"

bool content_make_data(const std::string& dir, const std::string& font_dir, std::string* error) {
  // A path already taken by something else fails at once, before the work.
  std::error_code ec;
  if (std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec)) {
    *error = "cannot create the folder " + dir + ": not a folder";
    return false;
  }
  // A device, FIFO or folder under either name is refused before any is written.
  for (const char* name : {"/kv.dat", "/kv.xm"}) {
    const std::string refusal = out_file_refusal(dir + name);
    if (!refusal.empty()) {
      *error = refusal;
      return false;
    }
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
    *error = why;
    return false;
  }
  if (!out_file_write_whole(dir + "/kv.xm", music.data(), music.size(), &why)) {
    *error = why;
    return false;
  }
  return true;
}
