// The file system seam on POSIX: descriptors opened with O_CLOEXEC, pread
// and pwrite, copy_file_range for the runs copied from another file,
// fdatasync, sync_file_range for the write-back, and the folder's fsync.
// A call interrupted by a signal is made again.
#include "platform/os/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/posix/system_reason.h"

namespace vorelan {

namespace {

using posix::Failure;

// Makes Call again while a signal interrupts it.
template <typename TCall>
auto Retried(TCall Call) {
  auto result = Call();
  while (result < 0 && errno == EINTR) result = Call();
  return result;
}

class TPosixFile final : public TFile {
 public:
  TPosixFile(int Fd, std::string Name) : fHandle(Fd), fName(std::move(Name)) {}

  int Fd() const { return static_cast<int>(fHandle.NativeHandle()); }
  const std::string& Name() const override { return fName; }

  bool Append(std::string_view Bytes, std::string& Reason) override {
    const off_t end = ::lseek(Fd(), 0, SEEK_END);
    if (end < 0) return Fail("lseek", errno, Reason);
    return WriteAt(static_cast<uint64_t>(end), Bytes, Reason);
  }

  bool WriteAt(uint64_t Offset, std::string_view Bytes, std::string& Reason) override {
    while (!Bytes.empty()) {
      const ssize_t n = Retried(
          [&] { return ::pwrite(Fd(), Bytes.data(), Bytes.size(), static_cast<off_t>(Offset)); });
      if (n < 0) return Fail("écriture", errno, Reason);
      // No byte taken and no error: the disk is full.
      if (n == 0) return Fail("écriture", ENOSPC, Reason);
      Bytes.remove_prefix(static_cast<size_t>(n));
      Offset += static_cast<uint64_t>(n);
    }
    return true;
  }

  bool AppendFrom(TFile& Source, uint64_t SourceOffset, uint64_t Length,
                  std::string& Reason) override {
    auto* native = dynamic_cast<TPosixFile*>(&Source);
    if (native == nullptr || !fKernelCopy) {
      return AppendThroughMemory(Source, SourceOffset, Length, Reason);
    }
    // copy_file_range writes at this descriptor's position: the end.
    if (::lseek(Fd(), 0, SEEK_END) < 0) return Fail("lseek", errno, Reason);
    while (Length > 0) {
      off64_t from = static_cast<off64_t>(SourceOffset);
      const ssize_t n = Retried([&] {
        return ::copy_file_range(native->Fd(), &from, Fd(), nullptr, static_cast<size_t>(Length),
                                 0);
      });
      if (n < 0) {
        // Not between these two files (other file systems, an old kernel):
        // the rest goes through memory, and so will later copies.
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
          fKernelCopy = false;
          return AppendThroughMemory(Source, SourceOffset, Length, Reason);
        }
        Reason = Failure("copy_file_range de " + Source.Name() + " vers " + fName, errno);
        return false;
      }
      if (n == 0) {
        Reason = "copie de " + Source.Name() + " vers " + fName + " : source plus courte que prévu";
        return false;
      }
      SourceOffset += static_cast<uint64_t>(n);
      Length -= static_cast<uint64_t>(n);
    }
    return true;
  }

  bool ReadAt(uint64_t Offset, void* Buffer, size_t Size, size_t& Got,
              std::string& Reason) override {
    Got = 0;
    char* to = static_cast<char*>(Buffer);
    while (Got < Size) {
      const ssize_t n = Retried(
          [&] { return ::pread(Fd(), to + Got, Size - Got, static_cast<off_t>(Offset + Got)); });
      if (n < 0) return Fail("lecture", errno, Reason);
      if (n == 0) break;  // the end of the file
      Got += static_cast<size_t>(n);
    }
    return true;
  }

  bool Size(uint64_t& Bytes, std::string& Reason) override {
    struct stat st;
    if (::fstat(Fd(), &st) != 0) return Fail("fstat", errno, Reason);
    Bytes = static_cast<uint64_t>(st.st_size);
    return true;
  }

  bool Truncate(uint64_t Bytes, std::string& Reason) override {
    if (Retried([&] { return ::ftruncate(Fd(), static_cast<off_t>(Bytes)); }) != 0) {
      return Fail("ftruncate", errno, Reason);
    }
    return true;
  }

  bool Sync(std::string& Reason) override {
    if (Retried([&] { return ::fdatasync(Fd()); }) != 0) return Fail("fdatasync", errno, Reason);
    return true;
  }

  // A hint only: a refusal changes nothing, the next Sync() does it all.
  void StartWriteback(uint64_t Offset, uint64_t Length) override {
    ::sync_file_range(Fd(), static_cast<off64_t>(Offset), static_cast<off64_t>(Length),
                      SYNC_FILE_RANGE_WRITE);
  }

  bool WaitWriteback(uint64_t Offset, uint64_t Length, std::string& Reason) override {
    const int done = Retried([&] {
      return ::sync_file_range(
          Fd(), static_cast<off64_t>(Offset), static_cast<off64_t>(Length),
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    });
    // A system without the call has nothing to wait for: Sync() does it.
    if (done != 0 && errno != ENOSYS) return Fail("sync_file_range", errno, Reason);
    return true;
  }

  bool Identity(TFileIdentity& Identity) const override { return fHandle.Identity(Identity); }

 private:
  bool Fail(const std::string& What, int Err, std::string& Reason) const {
    Reason = Failure(What + " de " + fName, Err);
    return false;
  }

  TOpenFile fHandle;
  std::string fName;
  // Cleared once the kernel refused to copy between two files of ours.
  bool fKernelCopy = true;
};

class TPosixFileSystem final : public TFileSystem {
 public:
  std::unique_ptr<TFile> OpenForReading(const std::string& Name, std::string& Reason) override {
    return Open(Name, O_RDONLY, Reason);
  }

  std::unique_ptr<TFile> OpenForWriting(const std::string& Name, std::string& Reason) override {
    return Open(Name, O_RDWR | O_CREAT, Reason);
  }

  std::unique_ptr<TFile> CreateTemporary(const std::string& Target, std::string& TempName,
                                         std::string& Reason,
                                         const TTemporaryPermissions& Permissions) override {
    std::string pattern = Target + ".XXXXXX";
    const int fd = Retried([&] { return ::mkostemp(pattern.data(), O_CLOEXEC); });
    if (fd < 0) {
      Reason = Failure("mkostemp de " + Target + ".XXXXXX", errno);
      return nullptr;
    }
    auto file = std::make_unique<TPosixFile>(fd, pattern);
    // mkostemp makes it 0600: it takes the permissions of the file it is to
    // replace, so that a replacement changes none.
    if (::fchmod(fd, ModeFor(Target, Permissions)) != 0) {
      Reason = Failure("fchmod de " + pattern, errno);
      file.reset();
      ::unlink(pattern.c_str());
      return nullptr;
    }
    TempName = pattern;
    return file;
  }

  bool Rename(const std::string& From, const std::string& To, std::string& Reason,
              bool* TargetBusy) override {
    // POSIX replaces a target however it is held open.
    if (TargetBusy != nullptr) *TargetBusy = false;
    if (Retried([&] { return ::rename(From.c_str(), To.c_str()); }) == 0) return true;
    Reason = Failure("rename de " + From + " en " + To, errno);
    return false;
  }

  bool SyncFolder(const std::string& Folder, std::string& Reason) override {
    const int fd =
        Retried([&] { return ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) {
      Reason = Failure("ouverture du dossier " + Folder, errno);
      return false;
    }
    const TOpenFile folder(fd);
    // EINVAL: a file system that keeps no folder to sync (some network and
    // in-memory ones); its names are as durable as they can be.
    if (Retried([&] { return ::fsync(fd); }) != 0 && errno != EINVAL) {
      Reason = Failure("fsync du dossier " + Folder, errno);
      return false;
    }
    return true;
  }

  bool Remove(const std::string& Name, std::string& Reason) override {
    if (::unlink(Name.c_str()) == 0) return true;
    Reason = Failure("suppression de " + Name, errno);
    return false;
  }

  bool IdentityOf(const std::string& Name, TFileIdentity& Identity) override {
    return vorelan::IdentityOf(Name, Identity);
  }

  bool NameIsTaken(const std::string& Name) override {
    struct stat st;
    return ::lstat(Name.c_str(), &st) == 0;
  }

  bool ListFolder(const std::string& Folder, std::vector<std::string>& Names,
                  std::string& Reason) override {
    Names.clear();
    DIR* dir = ::opendir(Folder.c_str());
    if (dir == nullptr) {
      Reason = Failure("lecture du dossier " + Folder, errno);
      return false;
    }
    int err = 0;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        err = errno;
        break;
      }
      // The name itself, not followed: a link is not a file of ours,
      // whatever it leads to.
      struct stat st;
      if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(st.st_mode)) {
        Names.emplace_back(entry->d_name);
      }
    }
    ::closedir(dir);
    if (err == 0) return true;
    Names.clear();
    Reason = Failure("lecture du dossier " + Folder, err);
    return false;
  }

  bool MakeFolderLike(const std::string& Folder, const std::string& Model,
                      std::string& Reason) override {
    struct stat st;
    if (::stat(Folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    // mkdir takes the umask off: 0777 gives what any new folder gets.
    mode_t mode = 0777;
    if (!Model.empty()) mode = ::stat(Model.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
    if (::mkdir(Folder.c_str(), mode) == 0) return true;
    // Made meanwhile by someone else, or something else of that name.
    const int err = errno == EEXIST && ::stat(Folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)
                        ? ENOTDIR
                        : errno;
    if (err == EEXIST) return true;
    Reason = Failure("création du dossier " + Folder, err);
    return false;
  }

  bool Link(const std::string& From, const std::string& To, std::string& Reason) override {
    if (::link(From.c_str(), To.c_str()) == 0) return true;
    Reason = Failure("lien de " + From + " en " + To, errno);
    return false;
  }

 private:
  // The permissions a new temporary for Target takes.
  mode_t ModeFor(const std::string& Target, const TTemporaryPermissions& Permissions) const {
    const std::string& like = Permissions.Like.empty() ? Target : Permissions.Like;
    struct stat st;
    if (::stat(like.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    return Permissions.AsNewFileWhenAbsent ? (0666 & ~fUmask) : 0644;
  }

  // Read once, when the program starts using files: the umask can only be
  // read by setting it, which must not race a file created meanwhile.
  const mode_t fUmask = [] {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
  }();

  static std::unique_ptr<TFile> Open(const std::string& Name, int Flags, std::string& Reason) {
    const int fd = Retried([&] { return ::open(Name.c_str(), Flags | O_CLOEXEC, 0644); });
    if (fd < 0) {
      Reason = Failure("ouverture de " + Name, errno);
      return nullptr;
    }
    return std::make_unique<TPosixFile>(fd, Name);
  }
};

}  // namespace

TFileSystem& SystemFileSystem() {
  // Holds nothing: one for the whole program is as good as many.
  static TPosixFileSystem system;
  return system;
}

}  // namespace vorelan
