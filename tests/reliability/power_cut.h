#pragma once
// The power-cut simulator's model: what a disk may hold after the power
// went at some moment of a run.
//
// The recorder (power_cut_recorder.c, loaded with LD_PRELOAD) logs every
// file-changing call of the run. The model replays that log over a snapshot
// of the installation taken before the run, keeping for every file its
// bytes as the run saw them and as they were last made durable (an fsync of
// the file, or a syncfs of its file system), and for every directory its
// names as the run saw them and as they were last made durable (an fsync of
// the directory, or a syncfs). A cut after any call then leaves one of the
// states POSIX allows; the model builds these:
//   durable      only what was made durable
//   kept         everything, as a kill would leave it
//   torn         every name and size kept, every byte not made durable NUL
//                (a size reached the disk without its data)
//   lost:DIR     one directory's changes since its last commit lost (a
//                rename, link or unlink without its directory's commit),
//                everything else kept
//   only:DIR     only that directory's changes kept (the long form)
//   one:DIR/NAME one change in a directory lost (a rename's two names
//                together), every other change kept (the long form: a
//                subset of a directory's changes)
//   fs:N         only file system N's changes kept, the others' lost, for
//                an installation spread over several (each file system's
//                changes kept or lost independently)
// File systems are the model's own: a scenario says which directories
// stand on which, and a syncfs commits only its own. The recorder gives
// each of them a device number of its own in what the program sees, so
// that the program commits each as the disk it stands for.
//
// A state is laid out in the installation's directory in place, with the
// run's own inodes (layOut): every file the run created has a second name
// in the keep directory, so a file whose removal is lost comes back as the
// very file a journal may name.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korveld::test::powercut {

// The recorder as built, and the save helper (empty when not built).
std::filesystem::path recorderLibrary();
std::filesystem::path saveHelper();

struct Key {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const Key&) const = default;
};

// One logged call.
struct Call {
    std::string kind;  // create unnamed link rename exchange unlink rmdir mkdir write size mtime fsync syncfs close
    int pid = 0;
    Key key;
    std::string directory, name, directory2, name2;
    long long offset = 0;  // write: where; size: the new size
    timespec modified{};
    std::string bytes;
    int error = 0;             // fsync, syncfs: the call's errno (0: it worked)
    bool onDirectory = false;  // fsync, syncfs: of a directory
    std::string text;          // the line as logged (shortened), for messages
};

std::vector<Call> readLog(const std::filesystem::path& log);

// Which file system a directory (a real path) stands on.
using FileSystemOf = std::function<int(const std::string& directory)>;

struct Entry {
    bool directory = false;
    Key key;
    friend bool operator==(const Entry&, const Entry&) = default;
};

// A file's bytes and modification time in a state.
struct Image {
    std::string bytes;
    timespec modified{};
};

// One state the disk may hold after the cut.
struct State {
    std::string variant;
    std::map<std::string, std::map<std::string, Entry>> directories;  // the ones there, by real path
    std::map<Key, Image> files;                                       // the ones reachable
    std::string fingerprint;                                          // equal for equal states
};

class Model {
public:
    // Takes the snapshot of `root` (every directory and file below it).
    Model(const std::filesystem::path& root, FileSystemOf fileSystemOf);

    void apply(const Call& call);
    // The states a cut now may leave; `all` adds the long form's.
    std::vector<State> states(bool all) const;
    // Every directory path the model has known.
    std::vector<std::string> directoryPaths() const;
    int fileSystems() const { return fileSystemCount_; }

private:
    struct Inode {
        int fileSystem = 0;
        int order = 0;  // when the model first met it: names files alike across runs
        std::string bytes, durable;
        std::vector<bool> dirty;  // bytes written since the last commit
        timespec modified{}, durableModified{};
        bool timeSet = false;  // the run set its time (a copy takes its source's)
    };
    struct Directory {
        int fileSystem = 0;
        std::map<std::string, Entry> live, durable;
        // The names each change since the last commit touched, in order.
        std::vector<std::set<std::string>> pending;
    };
    enum class Pick { Live, Durable, Torn };

    Inode& inode(const Key& key, int fileSystem);
    void commitInode(Inode& node);
    using Names = std::map<std::string, Entry>;
    State build(const std::string& variant, const std::function<bool(const std::string&, const Directory&)>& liveDir,
                const std::function<Pick(const Inode&)>& pickFile) const;
    // `namesOf` gives each directory's names in the state.
    State buildNamed(const std::string& variant,
                     const std::function<Names(const std::string&, const Directory&)>& namesOf,
                     const std::function<Pick(const Inode&)>& pickFile) const;

    std::string root_;
    FileSystemOf fileSystemOf_;
    int fileSystemCount_ = 1;
    int nextOrder_ = 0;
    std::map<Key, Inode> inodes_;
    std::map<std::string, Directory> directories_;
};

// Gives every file below `root` a second name in `keep` (the snapshot's
// files, before the run).
void keepFiles(const std::filesystem::path& root, const std::filesystem::path& keep);

// Lays `state` out below the installation's directories in place, with the
// inodes kept in `keep`; the directories the model knows of that the state
// lacks are removed. Returns what went wrong, empty on success.
std::string layOut(const State& state, const std::vector<std::string>& knownDirectories,
                   const std::filesystem::path& keep);

}  // namespace korveld::test::powercut
