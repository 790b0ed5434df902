// Files that must appear whole.
//
// Files that must not be lost are replaced whole: the new text goes to a
// uniquely named temporary file beside the old one (a dot-name, so directory
// listings pass it over), is synced, takes the old file's permission bits and
// is renamed over it; the directory is synced after. A new file that must not
// exist yet is written the same way and linked into place without
// overwriting. Several new files in one folder may share one folder sync:
// each file's text is synced before its name is made, so no name ever shows
// a half-written file, and a journaling file system (ext4, XFS, btrfs)
// commits a folder's new names in the order they were made, so a crash
// before the folder sync leaves the first of them, never a later one alone.
#include "platform/file_publish.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>

#include "platform/fatal.h"
#include "platform/paths.h"

using namespace text_file_detail;

namespace {

std::string joinedLines(const std::vector<std::string>& lines, LineEnd lineEnd) {
  const char* end = lineEnd == LineEnd::CrLf ? "\r\n" : "\n";
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

/// Follows symbolic links to the file they name (which need not exist yet).
std::string linkTarget(const std::string& host, const std::string& dosPath) {
  std::string path = host;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) ioFailure(errno, "opening", dosPath);
    const std::string next(target, static_cast<std::size_t>(n));
    path = next[0] == '/' ? next : hostDirectoryOf(path) + "/" + next;
  }
  ioFailure(ELOOP, "opening", dosPath);
}

std::string baseNameOf(const std::string& host) {
  const std::size_t slash = host.rfind('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

/// A temporary file being filled for a file that must appear whole.
struct TempFile {
  std::string path;
  int fd = -1;
};

/// Takes the failure report after removing the temporary file, so that a
/// failed replacement leaves nothing behind but the old file.
[[noreturn]] void failTemp(TempFile& temp, int error, const char* operation,
                           const std::string& dosPath) {
  if (temp.fd >= 0) ::close(temp.fd);
  ::unlink(temp.path.c_str());
  ioFailure(error, operation, dosPath);
}

/// The mkostemp pattern of a temporary file beside target: hidden, named
/// after it.
std::string tempPatternFor(const std::string& target) {
  return hostDirectoryOf(target) + "/." + baseNameOf(target) + ".XXXXXX";
}

/// Creates a unique temporary file beside target and writes, chmods and
/// syncs the text in it; the file is closed on return.
TempFile writeTemp(const std::string& target, const std::string& text, mode_t mode,
                   const struct stat* owner, const std::string& dosPath) {
  TempFile temp;
  std::string pattern = tempPatternFor(target);
  temp.fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (temp.fd < 0) ioFailure(errno, "creating", dosPath);
  temp.path = pattern;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(temp.fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) failTemp(temp, n < 0 ? errno : EIO, "writing", dosPath);
    done += static_cast<std::size_t>(n);
  }
  if (::fchmod(temp.fd, mode) != 0) failTemp(temp, errno, "writing", dosPath);
  if (owner != nullptr && ::geteuid() == 0 &&
      ::fchown(temp.fd, owner->st_uid, owner->st_gid) != 0) {
    failTemp(temp, errno, "writing", dosPath);
  }
  if (::fsync(temp.fd) != 0) failTemp(temp, errno, "writing", dosPath);
  const int fd = temp.fd;
  temp.fd = -1;
  if (::close(fd) != 0) failTemp(temp, errno, "writing", dosPath);
  return temp;
}

/// Makes a rename or link in directory dir durable.
void syncDirectory(const std::string& dir, const std::string& dosPath) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the entry is in place; only its durability is unknown
  // Some file systems cannot sync a directory (EINVAL); that is not a failure.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    const int error = errno;
    ::close(fd);
    ioFailure(error, "writing", dosPath);
  }
  ::close(fd);
}

/// link() without overwriting; renameat2 where hard links are not offered.
int linkNoReplace(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) return 0;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return -1;
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

}  // namespace

void atomicRewrite(const std::string& dosPath, const std::vector<std::string>& lines,
                   LineEnd lineEnd) {
  atomicRewriteBytes(dosPath, joinedLines(lines, lineEnd));
}

void atomicRewriteBytes(const std::string& dosPath, const std::string& bytes) {
  const std::string target = linkTarget(hostPath(dosPath), dosPath);
  const ModelFile old = modelFileAt(target);
  TempFile temp = writeTemp(target, bytes, old.mode(), old.owner(), dosPath);
  if (::rename(temp.path.c_str(), target.c_str()) != 0) failTemp(temp, errno, "renaming", dosPath);
  syncDirectory(hostDirectoryOf(target), dosPath);
}

bool publishNewFile(const std::string& dosPath, const std::vector<std::string>& lines,
                    LineEnd lineEnd, FolderSync folderSync) {
  const std::string target = hostPath(dosPath);
  TempFile temp =
      writeTemp(target, joinedLines(lines, lineEnd), defaultFileMode(), nullptr, dosPath);
  if (linkNoReplace(temp.path, target) != 0) {
    const int error = errno;
    ::unlink(temp.path.c_str());
    if (error != EEXIST) ioFailure(error, "creating", dosPath);
    errno = EEXIST;
    return false;
  }
  ::unlink(temp.path.c_str());  // gone already when renameat2 moved it
  if (folderSync == FolderSync::Now) syncDirectory(hostDirectoryOf(target), dosPath);
  return true;
}

void openPendingFile(TextWriter& writer, const std::string& dosPath, LineEnd lineEnd) {
  discardPendingFile(writer);
  closeTextWriter(writer);
  writer.dosPath = dosPath;
  writer.lineEnd = lineEnd;
  writer.pending.clear();
  const std::string target = hostPath(dosPath);
  std::string pattern = tempPatternFor(target);
  writer.fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (writer.fd < 0) ioFailure(errno, "creating", dosPath);
  if (::fchmod(writer.fd, defaultFileMode()) != 0) ioFailure(errno, "writing", dosPath);
  writer.tempPath = pattern;
  // The fatal path takes the temporary file away by its DOS-form name: the
  // directory as the caller wrote it and the name as it was made.
  const std::size_t cut = dosPath.rfind('\\');
  removeOnFailure((cut == std::string::npos ? std::string() : dosPath.substr(0, cut + 1)) +
                  baseNameOf(pattern));
}

bool publishPendingFile(TextWriter& writer, const std::string& dosPath, FolderSync folderSync) {
  TempFile temp{writer.tempPath, -1};
  if (writer.fd >= 0) {
    flushWriter(writer);
    if (::fsync(writer.fd) != 0) {
      temp.fd = writer.fd;
      writer.fd = -1;
      failTemp(temp, errno, "writing", writer.dosPath);
    }
    const int fd = writer.fd;
    writer.fd = -1;
    if (::close(fd) != 0) failTemp(temp, errno, "writing", writer.dosPath);
  }
  const std::string target = hostPath(dosPath);
  if (linkNoReplace(temp.path, target) != 0) {
    if (errno != EEXIST) failTemp(temp, errno, "creating", dosPath);
    // renameat2 may have been tried: the temporary file is still there then.
    errno = EEXIST;
    return false;
  }
  ::unlink(temp.path.c_str());  // gone already when renameat2 moved it
  writer.tempPath.clear();
  if (folderSync == FolderSync::Now) syncDirectory(hostDirectoryOf(target), dosPath);
  return true;
}

void syncFolderOf(const std::string& dosPath) {
  syncDirectory(hostDirectoryOf(hostPath(dosPath)), dosPath);
}

bool isTemporaryName(std::string_view name, const std::function<bool(std::string_view)>& isTarget) {
  // mkostemp's six characters are letters and digits.
  constexpr std::size_t Unique = 6;
  if (name.size() < Unique + 3 || name[0] != '.' || name[name.size() - Unique - 1] != '.')
    return false;
  for (char c : name.substr(name.size() - Unique)) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return isTarget(name.substr(1, name.size() - Unique - 2));
}

int removeOldTemporaries(const std::string& dosFolder,
                         const std::function<bool(std::string_view)>& isTarget, int ageSeconds) {
  const std::string folder = hostPath(dosFolder);
  DIR* handle = ::opendir(folder.empty() ? "." : folder.c_str());
  if (handle == nullptr) return 0;
  const time_t before = ::time(nullptr) - ageSeconds;
  int removed = 0;
  while (const dirent* entry = ::readdir(handle)) {
    if (!isTemporaryName(entry->d_name, isTarget)) continue;
    struct stat info;
    if (::fstatat(::dirfd(handle), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_mtime > before)
      continue;
    if (::unlinkat(::dirfd(handle), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(handle);
  return removed;
}
