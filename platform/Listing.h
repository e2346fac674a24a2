// What a tree walk needs of the system: open a folder, list one open folder, tell a folder's
// identity, close it. The walk itself (frames, the queue of subfolders, loops, the bound on open
// folders, handing subtrees to helpers) is written once over this; each system implements the
// Lister in Listing_<system>.cpp. Not for the core: only the walk and the tests use it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Folders.h"
#include "platform/Totals.h"

namespace pelmora::folders::listing {

// An open folder as a Lister hands it out: a descriptor on POSIX, the length of its path in the
// lister's path on Win32. Valid only with the lister that gave it.
using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

// Which folder a handle or a link leads to: the same volume and file index, the same folder.
struct Identity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator==(const Identity&) const = default;
};

// A subfolder found by a listing and not yet entered.
struct Child {
  std::uint32_t name;   // offset of its name in Tally::names
  std::uint32_t bytes;  // the name's size in bytes, its terminator included
  bool link;            // reached through a link: entered only when it does not lead back up
  bool known;           // target holds the identity of the folder the link leads to
  Identity target;
};

// What listings add to a walk: the entries counted by kind, the sizes when the walk measures
// bytes, and the subfolders to enter, whose names are kept in the system's own units (bytes on
// POSIX, UTF-16 on Win32), each with its terminator. Filled by Lister::List on the walk's thread.
struct Tally {
  explicit Tally(bool withSizes) : sizes(withSizes) {}

  // An entry without the folder attribute; size is its apparent size (0 when unknown).
  void File(std::uint64_t size) {
    ++totals.files;
    totals.bytes += size;
  }
  // What could not be read in the folder being listed: an entry (name as Name gives it), or the
  // folder's own listing (empty name). Kept only while someone listens (unread set).
  void CannotRead(std::string_view name, int error) {
    if (unread) unread->push_back({std::string(name), error});
  }
  // An entry with the folder attribute. target: the identity a link leads to, when known.
  void Folder(const void* name, std::size_t size, bool isLink, const Identity* target) {
    ++totals.folders;
    children.push_back({static_cast<std::uint32_t>(names.size()), static_cast<std::uint32_t>(size),
                        isLink, target != nullptr, target ? *target : Identity{}});
    names.append(static_cast<const char*>(name), size);
  }
  std::string_view Name(const Child& child) const {
    return std::string_view(names).substr(child.name, child.bytes);
  }

  const bool sizes;  // the lister fetches sizes where the listing does not give them
  // Idle threads that may read the sizes of one large folder's files beside the walker (null:
  // none). Only where sizes cost a system call per file.
  WalkHelpers* helpers = nullptr;
  Totals totals;
  std::vector<std::pair<std::string, int>>* unread = nullptr;
  std::vector<Child> children;
  std::string names;
};

// How far a listing got.
enum class Listed {
  kNone,  // the system refused to list the folder: nothing was added
  kPart,  // the listing failed part-way: it ended there, and what it read stays added
  kAll,   // every entry was added
};

// The system's side of one walk; used by one thread at a time. Handles it gives out are closed by
// the caller (Close), never by the lister.
class Lister {
 public:
  Lister();
  ~Lister();
  Lister(const Lister&) = delete;
  Lister& operator=(const Lister&) = delete;

  // Whether an open folder holds a descriptor of the process, so that a walk must bound how many
  // it keeps open (POSIX). On Win32 an open folder is only its path.
  static bool HoldsDescriptors();

  // Opens the folder a walk starts in, as the program names it; kNoHandle when it cannot, and
  // (Linux) when it lies on a pseudo file system, with LastError 0, as Open does.
  Handle OpenStart(const std::string& path);
  // Opens the subfolder `name` (as Tally::Name gives it) of the open folder parent. A link is
  // followed; a plain folder must still be a folder. kNoHandle when it cannot be opened, and
  // (Linux) when it lies on a pseudo file system such as proc or sysfs, which holds no user data
  // (then with LastError 0: no failure).
  Handle Open(Handle parent, std::string_view name, bool link);
  // Adds every entry of the open folder except "." and ".." to tally. A listing that fails after
  // its first request (an I/O error, a network folder gone) ends there and keeps what it read:
  // the count keeps what it has, as a folder that cannot be listed adds nothing below itself.
  Listed List(Handle folder, Tally& tally);
  // The identity of an open folder; false when the system cannot tell it.
  bool Identify(Handle folder, Identity& identity);
  void Close(Handle folder);

  // Moves the open folder out of this lister into a new one, to be walked on another thread;
  // `folder` becomes the new lister's handle for it, and this lister no longer holds it.
  std::unique_ptr<Lister> Split(Handle& folder);
  // Takes back a folder that Split moved out and that was not walked: its handle here again.
  void Rejoin(Lister& split, Handle& folder);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// For the reports of what a walk could not read, never on the walk's usual way:
// the system's code of the last failure of this thread (errno, GetLastError);
int LastError();
// the system's reason for that code, in the user's language;
std::string ErrorText(int error);
// a walk's start folder as the host names it;
std::string HostText(const std::string& path);
// the host path of the entry `name` (as Tally::Name gives it) in the folder `hostPath`.
std::string HostText(const std::string& hostPath, std::string_view name);

}  // namespace pelmora::folders::listing
