/*
 * Replays a log of file calls against a model of a directory tree and works out what a disk could
 * hold if the power failed at that point. The model keeps two versions of each directory's names
 * and of each file's bytes: live, as the run sees them, and durable, as the last successful commit
 * left them. readLog() turns the log into calls, Model::apply() takes them one at a time in log
 * order, and Model::states() combines live and durable parts into candidate disk states.
 * keepFiles() holds on to the real inodes by hard links while the run may delete their names, and
 * layOut() then uses those links to turn the real tree into one chosen state.
 */
#include "reliability/power_cut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace korveld::test::powercut {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a log that is not there gives an empty
// list of calls instead of an error.
std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads the fields of one log line in turn.
class Fields {
public:
    // Holds a reference to the line, not a copy: the string must outlive this object and stay
    // unchanged while fields are read.
    explicit Fields(const std::string& line) : line_(line) {}
    // Stops on the blank after the word and leaves it for the next skip(). In "12 close 7" the
    // first call returns "12" and leaves at_ at 2, the second starts at 3. At the end of the line
    // it returns an empty string.
    std::string word() {
        skip();
        const std::size_t end = line_.find(' ', at_);
        std::string text = line_.substr(at_, end == std::string::npos ? std::string::npos : end - at_);
        at_ = end == std::string::npos ? line_.size() : end;
        return text;
    }
    // std::stoll throws on an empty or non-numeric word, so a line cut short inside its numbers
    // ends the reading with an exception, not with a zero.
    long long number() { return std::stoll(word()); }
    std::uint64_t unsignedNumber() { return std::stoull(word()); }
    // "<length>:<bytes>"
    std::string path() {
        skip();
        const std::size_t colon = line_.find(':', at_);
        // The length, not a blank, ends the field, so names with blanks or colons come through
        // whole. For "5:a b c" the colon is at 1, the length is 5, the text starts at 2 and at_
        // ends up at 7.
        const std::size_t length = std::stoull(line_.substr(at_, colon - at_));
        std::string text = line_.substr(colon + 1, length);
        at_ = colon + 1 + length;
        return text;
    }
    // Two digits make one byte: "4b5a" gives the two bytes 0x4b 0x5a. A write of no bytes has no
    // digits, and the empty word gives an empty string.
    std::string hex() {
        const std::string digits = word();
        std::string bytes(digits.size() / 2, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(std::stoi(digits.substr(2 * i, 2), nullptr, 16));
        return bytes;
    }

private:
    void skip() {
        while (at_ < line_.size() && line_[at_] == ' ') ++at_;
    }
    const std::string& line_;
    std::size_t at_ = 0;
};

timespec mtimeOf(const struct stat& st) { return st.st_mtim; }

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Names the kept link by device and inode, for example "2049-131", so the file is found again
// whatever names it had or lost. keepFiles() and layOut() must build this name in the same way.
std::string keepPath(const fs::path& keep, const Key& key) {
    return (keep / (std::to_string(key.device) + "-" + std::to_string(key.inode))).string();
}

}  // namespace

// An empty path means that the build names no recorder or that the named file is not there.
fs::path recorderLibrary() {
#ifdef KORVELD_POWERCUT_RECORDER
    if (fs::exists(KORVELD_POWERCUT_RECORDER)) return KORVELD_POWERCUT_RECORDER;
#endif
    return {};
}

fs::path saveHelper() {
#ifdef KORVELD_POWERCUT_SAVE
    if (fs::exists(KORVELD_POWERCUT_SAVE)) return KORVELD_POWERCUT_SAVE;
#endif
    return {};
}

// The calls come back in the order of the log, which apply() depends on. Each branch below takes
// the fields strictly from left to right, so the order of its statements is the log format itself:
// swapping two of them misreads the line.
std::vector<Call> readLog(const fs::path& log) {
    std::vector<Call> calls;
    std::istringstream in(readWhole(log));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        Fields f(line);
        Call c;
        // The line of a write carries its whole content as hex digits, so the copy kept as text is
        // cut to 160 characters.
        c.text = line.size() > 160 ? line.substr(0, 160) + "..." : line;
        c.pid = static_cast<int>(f.number());
        c.kind = f.word();
        const auto key = [&] {
            c.key.device = f.unsignedNumber();
            c.key.inode = f.unsignedNumber();
        };
        const auto when = [&] {
            c.modified.tv_sec = static_cast<time_t>(f.number());
            c.modified.tv_nsec = static_cast<long>(f.number());
        };
        if (c.kind == "create" || c.kind == "link") {
            key();
            c.directory = f.path();
            c.name = f.path();
        } else if (c.kind == "unnamed") {
            // A file without a name: there is a directory, which tells its file system, but no
            // entry in it until a later link.
            key();
            c.directory = f.path();
        } else if (c.kind == "rename" || c.kind == "exchange") {
            c.directory = f.path();
            c.name = f.path();
            c.directory2 = f.path();
            c.name2 = f.path();
        } else if (c.kind == "unlink" || c.kind == "rmdir" || c.kind == "mkdir") {
            c.directory = f.path();
            c.name = f.path();
        } else if (c.kind == "write") {
            key();
            c.offset = f.number();
            when();
            c.bytes = f.hex();
        } else if (c.kind == "size") {
            key();
            c.offset = f.number();
            when();
        } else if (c.kind == "mtime") {
            key();
            when();
        } else if (c.kind == "fsync" || c.kind == "syncfs") {
            // The result of the commit comes first; apply() ignores a commit whose error is not 0.
            // The flag at the end tells whether key or directory names the target.
            c.error = static_cast<int>(f.number());
            key();
            c.directory = f.path();
            c.onDirectory = f.number() != 0;
        } else if (c.kind == "close") {
            key();
        } else {
            // A line of another kind is left out and does not stop the reading.
            continue;
        }
        calls.push_back(std::move(c));
    }
    return calls;
}

// The root is made canonical because directories are looked up by their path as a plain string:
// the log must spell them the same way, or apply() does not find them.
Model::Model(const fs::path& root, FileSystemOf fileSystemOf)
    : root_(fs::canonical(root).string()), fileSystemOf_(std::move(fileSystemOf)) {
    // Every directory below the root, and the files in them, all durable.
    std::vector<std::string> pending{root_};
    std::set<int> systems;
    while (!pending.empty()) {
        const std::string path = pending.back();
        pending.pop_back();
        Directory& dir = directories_[path];
        dir.fileSystem = fileSystemOf_(path);
        systems.insert(dir.fileSystem);
        std::vector<fs::path> names;
        for (const auto& item : fs::directory_iterator(path)) names.push_back(item.path());
        std::sort(names.begin(), names.end());
        for (const fs::path& item : names) {
            struct stat st {};
            // A name that vanished between the listing and this call is passed over.
            if (::lstat(item.c_str(), &st) != 0) continue;
            Entry entry;
            if (S_ISDIR(st.st_mode)) {
                entry.directory = true;
                pending.push_back(item.string());
            } else if (S_ISREG(st.st_mode)) {
                entry.key = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
                // Two names of one inode lead to the same record here, so a write through one name
                // later shows under the other as well.
                Inode& node = inode(entry.key, dir.fileSystem);
                node.bytes = node.durable = readWhole(item);
                node.dirty.assign(node.bytes.size(), false);
                node.modified = node.durableModified = mtimeOf(st);
            } else {
                // Links, pipes and devices are not modelled. As layOut() removes names that a
                // state lacks, they do not survive a layout.
                continue;
            }
            dir.live[item.filename().string()] = entry;
        }
        dir.durable = dir.live;
    }
    // The scenario may name file systems that hold no directory yet.
    fileSystemCount_ = systems.empty() ? 1 : *systems.rbegin() + 1;
}

// The file system and the order number are set when the key is first met and stay as they are on
// later calls. The order number stands in for the inode number in fingerprints, since inode
// numbers differ from run to run.
Model::Inode& Model::inode(const Key& key, int fileSystem) {
    auto [it, added] = inodes_.try_emplace(key);
    if (added) {
        it->second.fileSystem = fileSystem;
        it->second.order = nextOrder_++;
    }
    return it->second;
}

// Bytes, size and time become durable together. The dirty flags must keep the length of the bytes,
// one flag for each.
void Model::commitInode(Inode& node) {
    node.durable = node.bytes;
    node.durableModified = node.modified;
    node.dirty.assign(node.bytes.size(), false);
}

// Calls on directories or inodes that the model does not know, such as those outside the root, are
// mostly dropped without a word, so a log may hold more than the tree's own calls.
void Model::apply(const Call& c) {
    const auto dirAt = [&](const std::string& path) -> Directory* {
        const auto found = directories_.find(path);
        return found == directories_.end() ? nullptr : &found->second;
    };
    const auto known = [&](const Key& key) -> Inode* {
        const auto found = inodes_.find(key);
        return found == inodes_.end() ? nullptr : &found->second;
    };
    // A created file is a new one even where its inode number was another
    // file's: an unnamed copy thrown away frees its inode for the next.
    const auto fresh = [&](const Key& key, int fileSystem) {
        inodes_.erase(key);
        inode(key, fileSystem);
    };
    if (c.kind == "create" || c.kind == "link") {
        Directory* dir = dirAt(c.directory);
        if (!dir) return;
        // A create starts with an empty file, while a link must keep the inode as it is: an
        // unnamed file has been written by then, and starting afresh would lose its bytes.
        if (c.kind == "create")
            fresh(c.key, dir->fileSystem);
        else
            inode(c.key, dir->fileSystem);
        dir->live[c.name] = Entry{false, c.key};
        // Each element of pending is one change, held as the set of names it touched. states()
        // takes these changes back one by one.
        dir->pending.push_back({c.name});
    } else if (c.kind == "unnamed") {
        if (Directory* dir = dirAt(c.directory)) fresh(c.key, dir->fileSystem);
    } else if (c.kind == "rename" || c.kind == "exchange") {
        Directory* from = dirAt(c.directory);
        Directory* to = dirAt(c.directory2);
        if (!from && !to) return;
        std::optional<Entry> moving, other;
        if (from) {
            // Both old entries are picked up before the new ones are set. Exchanging A (inode 1)
            // with B (inode 2): moving is 1, other is 2, then B gets 1 and A gets 2. A plain
            // rename drops the entry that the target name had.
            const auto found = from->live.find(c.name);
            if (found != from->live.end()) moving = found->second;
            from->live.erase(c.name);
        }
        if (to) {
            const auto found = to->live.find(c.name2);
            if (found != to->live.end()) other = found->second;
            to->live.erase(c.name2);
            if (moving) to->live[c.name2] = *moving;
        }
        if (c.kind == "exchange" && from && other) from->live[c.name] = *other;
        if (from == to) {
            // Within one directory both names form one change, lost or kept together. Across two
            // directories each gets its own change, so a state can show the file under both names
            // or under neither.
            from->pending.push_back({c.name, c.name2});
        } else {
            if (from) from->pending.push_back({c.name});
            if (to) to->pending.push_back({c.name2});
        }
        if (moving && moving->directory) {
            // The directory's own names move with it.
            const std::string oldPath = c.directory + "/" + c.name;
            const std::string newPath = c.directory2 + "/" + c.name2;
            auto node = directories_.extract(oldPath);
            if (!node.empty()) {
                node.key() = newPath;
                directories_.insert(std::move(node));
            }
        }
    } else if (c.kind == "unlink" || c.kind == "rmdir") {
        if (Directory* dir = dirAt(c.directory)) {
            dir->live.erase(c.name);
            dir->pending.push_back({c.name});
        }
    } else if (c.kind == "mkdir") {
        Directory* parent = dirAt(c.directory);
        if (!parent) return;
        parent->live[c.name] = Entry{true, {}};
        parent->pending.push_back({c.name});
        const std::string path = c.directory + "/" + c.name;
        // rmdir leaves the record of the directory in the map, so a directory made again under the
        // same path would inherit the old names without this reset. A new directory starts with no
        // durable names.
        Directory& made = directories_[path];
        made = Directory{};
        made.fileSystem = fileSystemOf_(path);
    } else if (c.kind == "write") {
        Inode* node = known(c.key);
        if (!node) return;
        // A write past the end leaves a gap of NULs that counts as not durable. With 10 bytes in
        // the file, 4 bytes written at offset 20 give end 24: bytes 10 to 23 are marked dirty, and
        // the last four of them get the data.
        const std::size_t end = static_cast<std::size_t>(c.offset) + c.bytes.size();
        if (node->bytes.size() < end) {
            node->bytes.resize(end, '\0');
            node->dirty.resize(end, true);
        }
        std::memcpy(node->bytes.data() + c.offset, c.bytes.data(), c.bytes.size());
        std::fill(node->dirty.begin() + c.offset, node->dirty.begin() + static_cast<long>(end), true);
        node->modified = c.modified;
    } else if (c.kind == "size") {
        Inode* node = known(c.key);
        if (!node) return;
        // Shrinking drops the flags along with the bytes, growing adds dirty NULs. From 10 bytes
        // to 4 and then to 8, bytes 0 to 3 keep their flags and 4 to 7 are dirty.
        node->bytes.resize(static_cast<std::size_t>(c.offset), '\0');
        node->dirty.resize(node->bytes.size(), true);
        node->modified = c.modified;
    } else if (c.kind == "mtime") {
        if (Inode* node = known(c.key)) {
            node->modified = c.modified;
            // Lets the fingerprint tell a time that was set on purpose from the clock time of a
            // write.
            node->timeSet = true;
        }
    } else if (c.kind == "fsync") {
        if (c.error != 0) return;  // a failed commit made nothing durable
        // A commit of a directory secures its names but not the bytes of the files in it, and a
        // commit of a file secures its bytes but not its name. A new file survives for certain
        // after both.
        if (c.onDirectory) {
            if (Directory* dir = dirAt(c.directory)) {
                dir->durable = dir->live;
                dir->pending.clear();
            }
        } else if (Inode* node = known(c.key)) {
            commitInode(*node);
        }
    } else if (c.kind == "syncfs") {
        if (c.error != 0) return;
        // The descriptor may be a file or a directory; what counts is the file system it lies on.
        // If the model knows neither, the number stays -1 and nothing is committed.
        int system = -1;
        if (c.onDirectory) {
            if (Directory* dir = dirAt(c.directory)) system = dir->fileSystem;
        } else if (Inode* node = known(c.key)) {
            system = node->fileSystem;
        }
        if (system < 0) return;
        for (auto& [key, node] : inodes_)
            if (node.fileSystem == system) commitInode(node);
        for (auto& [path, dir] : directories_) {
            if (dir.fileSystem != system) continue;
            dir.durable = dir.live;
            dir.pending.clear();
        }
    }
}

// Takes each directory whole, with either its live or its durable names; buildNamed() also allows
// a mixture.
State Model::build(const std::string& variant, const std::function<bool(const std::string&, const Directory&)>& liveDir,
                   const std::function<Pick(const Inode&)>& pickFile) const {
    return buildNamed(
        variant,
        [&](const std::string& path, const Directory& dir) { return liveDir(path, dir) ? dir.live : dir.durable; },
        pickFile);
}

// Walks down from the root through the chosen names. What no chosen name leads to is not in the
// state: if a directory's entry is lost in its parent, everything below it is gone too, even where
// it was committed itself.
State Model::buildNamed(const std::string& variant,
                        const std::function<Names(const std::string&, const Directory&)>& namesOf,
                        const std::function<Pick(const Inode&)>& pickFile) const {
    State state;
    state.variant = variant;
    std::vector<std::string> pending{root_};
    while (!pending.empty()) {
        const std::string path = pending.back();
        pending.pop_back();
        const auto found = directories_.find(path);
        if (found == directories_.end()) continue;
        const Directory& dir = found->second;
        const Names names = namesOf(path, dir);
        state.directories[path] = names;
        for (const auto& [name, entry] : names) {
            if (entry.directory) {
                pending.push_back(path + "/" + name);
                continue;
            }
            // An inode with several names gets one image, chosen when its first name is met.
            if (state.files.contains(entry.key)) continue;
            const auto node = inodes_.find(entry.key);
            if (node == inodes_.end()) continue;
            const Inode& n = node->second;
            Image image;
            switch (pickFile(n)) {
                case Pick::Live: image = {n.bytes, n.modified}; break;
                case Pick::Durable: image = {n.durable, n.durableModified}; break;
                case Pick::Torn:
                    // The size as the run left it; each byte not made
                    // durable is a NUL.
                    image = {n.bytes, n.modified};
                    // With "abc" committed and "de" appended later, the image is "abc" and two
                    // NULs, 5 bytes long.
                    for (std::size_t i = 0; i < image.bytes.size(); ++i)
                        if (i >= n.dirty.size() || n.dirty[i]) image.bytes[i] = '\0';
                    break;
            }
            state.files[entry.key] = std::move(image);
        }
    }
    // The fingerprint names files by the order the model met them, so that
    // two runs of the same work give the same fingerprints.
    std::ostringstream print;
    for (const auto& [path, names] : state.directories) {
        // The path is taken relative to the root, so a scratch directory of another name does not
        // change the fingerprint. The variant is not part of it either: two variants with the same
        // content have equal fingerprints.
        print << path.substr(root_.size()) << "{";
        for (const auto& [name, entry] : names) {
            print << name << "=";
            if (entry.directory) {
                print << "dir";
            } else {
                const auto node = inodes_.find(entry.key);
                print << (node == inodes_.end() ? -1 : node->second.order);
            }
            print << ";";
        }
        print << "}";
    }
    // A time counts only where the run set it: the time of a plain write
    // is the clock's, which no check looks at.
    for (const auto& [key, image] : state.files) {
        const auto node = inodes_.find(key);
        print << "#" << (node == inodes_.end() ? -1 : node->second.order) << ":" << image.bytes.size() << ":"
              << std::hash<std::string>{}(image.bytes);
        if (node != inodes_.end() && node->second.timeSet)
            print << ":" << image.modified.tv_sec << "." << image.modified.tv_nsec;
    }
    state.fingerprint = print.str();
    return state;
}

namespace {

// The name a change is shown by, the same in every run of a scenario: of a
// rename's two names the one that is no temporary name of the run's, and
// in a temporary name (".%korveld-partial-<pid>-R<inode>") each number as
// "#" (a process and an inode number differ from run to run).
std::string labelOf(const std::set<std::string>& names) {
    // The set must not be empty. If both names of a rename are ordinary ones, the later in sort
    // order is taken; if both are temporary, the first.
    std::string label = *names.begin();
    for (const std::string& name : names)
        if (!name.starts_with(".%korveld-")) label = name;
    if (!label.starts_with(".%korveld-")) return label;
    std::string stable;
    for (std::size_t i = 0; i < label.size(); ++i) {
        // A "#" is written at the first digit of a number and its other digits are skipped, so
        // "-4711-R99" becomes "-#-R#" however long the numbers are.
        const bool digit = label[i] >= '0' && label[i] <= '9';
        if (!digit)
            stable += label[i];
        else if (i == 0 || label[i - 1] < '0' || label[i - 1] > '9')
            stable += '#';
    }
    return stable;
}

}  // namespace

// Without `all` this gives the extremes, one state for each directory with uncommitted names and,
// with several file systems, one for each of them. With `all` it adds the finer mixtures. States
// may repeat: when everything is committed, the first three are the same.
std::vector<State> Model::states(bool all) const {
    std::vector<State> result;
    const auto everyDir = [](bool live) { return [live](const std::string&, const Directory&) { return live; }; };
    const auto everyFile = [](Pick pick) { return [pick](const Inode&) { return pick; }; };
    // Three extremes: nothing survives but what was committed; everything survives; or names and
    // sizes survive but uncommitted bytes do not.
    result.push_back(build("durable", everyDir(false), everyFile(Pick::Durable)));
    result.push_back(build("kept", everyDir(true), everyFile(Pick::Live)));
    result.push_back(build("torn", everyDir(true), everyFile(Pick::Torn)));
    for (const auto& item : directories_) {
        const std::string& path = item.first;
        const Directory& dir = item.second;
        // With no difference in its names, losing this directory's changes would only repeat
        // "kept".
        if (dir.live == dir.durable) continue;
        const std::string shown = path.size() > root_.size() ? path.substr(root_.size() + 1) : std::string(".");
        // "lost" takes back this directory's names and keeps all others; "only" below is the
        // reverse. File bytes are live in both, so what they test is the order in which names
        // reach the disk.
        result.push_back(build(
            "lost:" + shown, [&path](const std::string& p, const Directory&) { return p != path; },
            everyFile(Pick::Live)));
        if (!all) continue;
        result.push_back(build(
            "only:" + shown, [&path](const std::string& p, const Directory&) { return p == path; },
            everyFile(Pick::Live)));
        // Each change alone lost (a rename's two names together: it is one
        // change), with what came after it under its names; the
        // directory's other changes and every other directory's kept.
        if (dir.pending.size() < 2) continue;  // the same as lost:DIR
        for (std::size_t op = 0; op < dir.pending.size(); ++op) {
            const std::set<std::string>& names = dir.pending[op];
            result.push_back(buildNamed(
                "one:" + shown + "/" + labelOf(names) + "#" + std::to_string(op + 1),
                [&path, &names](const std::string& p, const Directory& d) {
                    Names kept = d.live;
                    if (p != path) return kept;
                    for (const std::string& name : names) {
                        // Each name goes back to its committed entry, or disappears if it had
                        // none. After a temporary file is renamed over a committed LIST, losing
                        // that change brings back the old LIST, and the temporary name is there
                        // only if it had been committed.
                        const auto before = d.durable.find(name);
                        if (before == d.durable.end())
                            kept.erase(name);
                        else
                            kept[name] = before->second;
                    }
                    return kept;
                },
                everyFile(Pick::Live)));
        }
    }
    if (fileSystemCount_ > 1) {
        for (int system = 0; system < fileSystemCount_; ++system) {
            // One file system got everything to the disk while the others stopped at their last
            // commit. This finds work that relies on an order between two file systems, such as
            // deleting the source of a copy before the copy is durable.
            result.push_back(build(
                "fs:" + std::to_string(system),
                [system](const std::string&, const Directory& d) { return d.fileSystem == system; },
                [system](const Inode& n) { return n.fileSystem == system ? Pick::Live : Pick::Durable; }));
            if (all)
                result.push_back(build(
                    "fs-torn:" + std::to_string(system),
                    [system](const std::string&, const Directory& d) { return d.fileSystem == system; },
                    [system](const Inode& n) { return n.fileSystem == system ? Pick::Torn : Pick::Durable; }));
        }
    }
    return result;
}

// A directory removed by rmdir is still listed, because apply() does not erase its record.
std::vector<std::string> Model::directoryPaths() const {
    std::vector<std::string> paths;
    for (const auto& [path, dir] : directories_) paths.push_back(path);
    return paths;
}

// A hard link keeps the inode and its number alive after the run deletes the last name, so call
// this while the name still exists. `keep` must be on the same file system as the files, as hard
// links cannot cross, and outside `root`, or the walk would meet its own links. For a second name
// of one inode the link fails, which does no harm: the first one holds it. Later writes show in
// the kept link too; layOut() sets the bytes right.
void keepFiles(const fs::path& root, const fs::path& keep) {
    fs::create_directories(keep);
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        if (::lstat(item.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const Key key{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        ::link(item.path().c_str(), keepPath(keep, key).c_str());
    }
}

// Returns an empty string on success, otherwise a message, with the tree then left partly changed.
// Needs the links that keepFiles() made and deletes them at the end, so one `keep` directory
// serves one successful layout.
std::string layOut(const State& state, const std::vector<std::string>& knownDirectories, const fs::path& keep) {
    std::error_code ec;
    // Directories the state lacks go, with all they hold.
    for (const std::string& path : knownDirectories)
        if (!state.directories.contains(path) && fs::exists(path, ec)) fs::remove_all(path, ec);
    // Shallow ones first: a directory is made before its names.
    std::vector<std::string> paths;
    for (const auto& [path, names] : state.directories) paths.push_back(path);
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        // A parent's path is always shorter than that of anything below it, so sorting by length
        // puts "/R/A" before "/R/A/B".
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    // One name for each inode is enough to reach its bytes; the other names show the same file.
    std::map<Key, std::string> nameOf;
    for (const std::string& path : paths) {
        const auto& names = state.directories.at(path);
        fs::create_directories(path, ec);
        for (const auto& item : fs::directory_iterator(path, ec)) {
            const std::string name = item.path().filename().string();
            const auto wanted = names.find(name);
            struct stat st {};
            if (::lstat(item.path().c_str(), &st) != 0) continue;
            // A name stays if it is wanted, is of the right kind and, for a file, is the very
            // inode the state asks for. A newer file under the right name is removed here, and the
            // older inode is linked in its place below. A directory that stays has its content
            // checked in its own turn.
            bool keepIt = wanted != names.end();
            if (keepIt && wanted->second.directory != S_ISDIR(st.st_mode)) keepIt = false;
            if (keepIt && !wanted->second.directory &&
                !(wanted->second.key ==
                  Key{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}))
                keepIt = false;
            if (!keepIt) fs::remove_all(item.path(), ec);
        }
        for (const auto& [name, entry] : names) {
            const fs::path at = fs::path(path) / name;
            if (entry.directory) {
                fs::create_directories(at, ec);
                continue;
            }
            if (!fs::exists(at, ec) && ::link(keepPath(keep, entry.key).c_str(), at.c_str()) != 0)
                return "cannot bring back " + at.string() + ": " + std::strerror(errno);
            nameOf.try_emplace(entry.key, at.string());
        }
    }
    // Each file's bytes and time as the state has them, in its own inode.
    for (const auto& [key, image] : state.files) {
        const auto named = nameOf.find(key);
        if (named == nameOf.end()) continue;
        // Opened without truncating or creating: the bytes are changed in place, so that the inode
        // number and the other hard links stay as they are.
        const int fd = ::open(named->second.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return "cannot open " + named->second + ": " + std::strerror(errno);
        if (readWhole(named->second) != image.bytes) {
            std::size_t done = 0;
            // pwrite() may take less than it was given, so the loop goes on from there. On an
            // error it stops short, and the check of `done` below reports it.
            while (done < image.bytes.size()) {
                const ssize_t put =
                    ::pwrite(fd, image.bytes.data() + done, image.bytes.size() - done, static_cast<off_t>(done));
                if (put <= 0) break;
                done += static_cast<std::size_t>(put);
            }
            // Cuts off what the file holds beyond the image: 10 bytes on disk and an image of 4
            // leave 4.
            if (done != image.bytes.size() || ::ftruncate(fd, static_cast<off_t>(image.bytes.size())) != 0) {
                ::close(fd);
                return "cannot write " + named->second;
            }
        }
        // The time comes after the bytes, because writing and truncating would set it to the
        // present. UTIME_OMIT leaves the access time alone.
        struct stat st {};
        if (::fstat(fd, &st) == 0 && !sameTime(st.st_mtim, image.modified)) {
            const timespec times[2] = {{0, UTIME_OMIT}, image.modified};
            ::futimens(fd, times);
        }
        ::close(fd);
    }
    // Reached on success only; the files live on under the names given them above.
    fs::remove_all(keep, ec);
    return {};
}

}  // namespace korveld::test::powercut
