#pragma once
// A plain name for an open file, for a child program that will only open
// files whose names have a certain form (an archiver that wants its
// archive to end in .ARJ).
//
// The name is a link, in a directory of this process's own below the
// temporary directory (TMPDIR, else /tmp): "<owner>-PID-XXXXXX/<name>",
// leading to the open file itself (the file the caller opened and checked,
// whatever becomes of its name meanwhile) or, where the host cannot name an
// open file, to its path. The object removes both when it ends; the
// directories of runs that were killed are removed by a later one.

#include <string>
#include <string_view>

namespace dos {

class PrivateLink {
public:
    // A link called `name` to the open file `handle` (its path `path`),
    // for directories named after `owner` (a program's name).
    PrivateLink(int handle, const std::string& path, std::string_view owner, std::string_view name);
    ~PrivateLink();
    PrivateLink(const PrivateLink&) = delete;
    PrivateLink& operator=(const PrivateLink&) = delete;

    // The link's host path; empty when it could not be made.
    const std::string& path() const { return path_; }

private:
    std::string directory_;
    std::string path_;
};

}  // namespace dos
