#pragma once
// Directories kept open for a stretch of file work.
//
// A program that touches thousands of files in a few directories (the
// processor's TIC, inbound and destination directories) keeps each one open
// for its run: the directory's DOS path is resolved once, component by
// component, and from then on every file operation on a path in it (open,
// create, delete, rename, the existence tests, the unnamed files, the
// search) goes to the host relative to the open directory, naming only the
// last component. The paths themselves do not change: "C:\INBOUND\X.ZIP"
// is still the text the caller passes; the DOS layer sees that its
// directory is kept.
//
// Names are still found as DOS finds them: the exact spelling first (the
// host's own answer), else a spelling that differs only in case. What the
// layer keeps of a directory's names, its listing, holds no names: a tag
// of each (4 bytes a name, internal/name_tags.h), enough to answer "no
// name of this fold in any spelling" at once; a spelling that is there is
// then found on the host. The listing is read the first time it is asked,
// and from then on it follows every change made through the DOS layer, so
// a name the program itself created or deleted is known without asking
// the host. A change made by another
// program shows at once when it has the exact spelling asked for, and an
// entry of the listing found gone has the listing read again. For the rest
// it depends on who writes the directory:
//   - Writers::Others (a mailer's inbound directory, the directory an
//     archiver extracts into): before the listing says "no such name in
//     any case", the directory's time stamp is compared with the listing's,
//     and a changed one has the listing read again;
//   - Writers::Program (only runs of this program change its names, as in
//     the destination and the TIC directory): the listing is trusted, so a
//     name another program adds there in another case during the run is
//     seen by the next run.
// One host directory kept under two paths (a drive mapped onto another's
// directory) is changed through both: each counts as Writers::Others.

#include <cstdint>
#include <string>
#include <vector>

namespace dos {

enum class Writers { Others, Program };

class KeptDirectories {
public:
    KeptDirectories() = default;
    // Closes the directories this object kept.
    ~KeptDirectories();
    KeptDirectories(const KeptDirectories&) = delete;
    KeptDirectories& operator=(const KeptDirectories&) = delete;

    // Keeps the directory that a DOS directory path names ("C:\INBOUND\"; a
    // final separator or none). False when it is not there now (nothing is
    // kept; its paths are resolved as usual). A directory kept already is
    // kept again: resolved anew and its listing forgotten.
    bool keep(const char* dosDirectory, Writers writers = Writers::Others);

private:
    std::vector<std::string> keys_;
    std::uint64_t host_ = 0;  // the serial of the dos::Host they are kept on
};

// Whether a file of the name may be there, without asking the host where
// the listing can answer: in a kept directory of Writers::Program, false
// when its listing (read first when it has not been) holds the name in no
// spelling. A name another program gave a file there since the listing was
// read is missed, so a caller acts on false only through a step that never
// replaces (a link, a rename). Elsewhere it is exists().
bool mayExist(const char* path);

}  // namespace dos
