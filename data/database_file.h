// The files a database keeps on disk, and which of them a path names: what
// a program that writes files of its own must never write over.
#pragma once

#include <string>
#include <vector>

namespace rowdesk {

// A file that belongs to an open database: the database file itself, or one
// its engine keeps beside it, with what it is for people to read ("the
// database itself", "the database's write-ahead log").
struct DatabaseFile {
  std::string path;
  std::string role;
};

// Which of `files` the path `path` names, following symbolic links and
// telling hard links by the file they share; null when none. Files that do
// not exist yet are told by their names.
const DatabaseFile* DatabaseFileAt(const std::vector<DatabaseFile>& files, const std::string& path);

}  // namespace rowdesk
