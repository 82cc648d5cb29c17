#pragma once
// The files of a game folder as a crash test sees them: copied from the folder a
// case starts from, the roster's newest backup, and files nobody should have left.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lf::crash {

using Bytes = std::vector<std::uint8_t>;

// Copies every file of `from` into the empty folder `to`, with its times and its
// links to the others.
void copy_folder_files(const std::filesystem::path& from, const std::filesystem::path& to);

// The newest backup of `roster`: ROSTER.~N~ with the highest N, else ROSTER.bak.
std::optional<std::filesystem::path> newest_backup(const std::filesystem::path& roster);

// The names in `folder` other than the roster, its backups and the files in `kept`.
std::vector<std::string> unexpected_files(const std::filesystem::path& folder,
                                          const std::string& roster_name,
                                          const std::vector<std::string>& kept);

// How `now` stands against the file's old and new bytes, in words.
enum class FileState { old_bytes, new_bytes, missing, other };
FileState file_state(const std::optional<Bytes>& now, const Bytes& before, const Bytes& after);
std::string describe(FileState state, const std::optional<Bytes>& now, const Bytes& before);

std::optional<Bytes> read_if_there(const std::filesystem::path& path);

}  // namespace lf::crash
