#pragma once

// The file operations of the shell's writers and readers of state: opening, making folders,
// reading a small file without trusting it, and replacing a file so that a crash, a kill or
// a full disk at any moment leaves either the old content or the new one, never a mix.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "descriptor.hpp"
#include "shell/result.hpp"

namespace shell::posix {

// open(2), with O_CLOEXEC added.
Result<Descriptor> open_file(const std::filesystem::path& path, int flags, mode_t mode = 0);

enum class MissingParents : bool { fail, create };

// Makes sure `folder` (an absolute path) exists. What this creates gets the permission bits
// 0777 as reduced by the process's file-creation mask. An entry that exists and is not a
// folder is left for the file's creation to report.
Status ensure_folder(const std::filesystem::path& folder, MissingParents parents);

// The whole content of a regular file of at most `limit` bytes. A FIFO in the file's place
// cannot make this wait; a folder there fails with EISDIR.
Result<std::string> read_regular_file(const std::filesystem::path& file, std::size_t limit);

// Makes `file` hold exactly `content`, with the permission bits `mode` as reduced by the
// process's file-creation mask. The content goes to a temporary file beside `file` first,
// named ".NAME.PID-SERIAL.tmp" after the file and its writer, reaches the disk, and is then
// renamed over `file`; the folder is flushed last so the rename survives a power loss.
// Readers and a crash at any moment see the old file (or none) or the whole new one. On
// failure nothing new is left behind. The folder must exist.
Status replace_file(const std::filesystem::path& file, std::string_view content, mode_t mode);

// Renames `from` to `to` unless an entry named `to` exists: true once renamed, false when
// the name is taken. File systems without no-replace renames get a hard link and an unlink,
// which is as safe.
Result<bool> rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the temporary files that writers of `file` left when they were killed between
// creating and renaming them: those whose writer no longer runs. Failures are ignored, since
// a leftover only takes a little room.
void remove_stale_temporaries(const std::filesystem::path& file);

}  // namespace shell::posix
