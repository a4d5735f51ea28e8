#include "folders.hpp"

#include <cerrno>
#include <sys/stat.h>

namespace shell::login_item {
namespace {

// An existing entry that is not a folder is left for the file's creation to report.
Status make_one(const std::string& folder) {
  if (mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) return {};
  return system_error("cannot create the folder " + folder, errno);
}

}  // namespace

Status ensure_folder(const std::string& folder, MissingParents parents) {
  if (parents == MissingParents::create) {
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
      if (Status made = make_one(folder.substr(0, slash)); !made) return made;
    }
  }
  return make_one(folder);
}

}  // namespace shell::login_item
