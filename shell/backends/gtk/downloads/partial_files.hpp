#pragma once

// The partial files of downloads on disk. The process writing one holds a lock on it for as
// long as the download runs and lets go of it only when the process ends, so a later start
// can tell what a dead process left from what a download still running elsewhere writes.

#include <string>

namespace shell::gtk {

// A new, empty partial file in `folder` for a download saved as `name`, locked from the
// moment it has a name. Its path goes to `path`; the result is the descriptor that holds the
// lock, to close once the file is gone or renamed, or -1 with errno set.
int create_partial_file(const std::string& folder, const std::string& name, std::string& path);

// Removes from `folder` the partial files that no process holds, with the data WebKit wrote
// beside them. Only empty regular files of the user's, named as partial files, are touched:
// a file of another form or owner, or one a download has filled and is about to rename,
// stays.
void remove_abandoned_partial_files(const std::string& folder);

}  // namespace shell::gtk
