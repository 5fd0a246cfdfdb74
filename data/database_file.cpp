/*
 * Matches a path against a database's files, first by device and inode from stat, which follows
 * symbolic links and joins hard links, then by absolute canonical paths, which still compare for
 * files not yet created.
 */
#include "data/database_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace rowdesk {

const DatabaseFile* DatabaseFileAt(const std::vector<DatabaseFile>& files,
                                   const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
  struct stat target {};
  const bool targetExists = !path.empty() && ::stat(path.c_str(), &target) == 0;
  for (const DatabaseFile& file : files) {
    struct stat own {};
    if (targetExists && ::stat(file.path.c_str(), &own) == 0 && own.st_dev == target.st_dev &&
        own.st_ino == target.st_ino) {
      return &file;
    }
    std::error_code ownError;
    const fs::path ownResolved = fs::weakly_canonical(fs::absolute(file.path, ownError), ownError);
    // A resolution error on either side rules out a name match.
    if (!error && !ownError && ownResolved == resolved) return &file;
  }
  return nullptr;
}

}  // namespace rowdesk
