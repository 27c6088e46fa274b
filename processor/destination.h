#pragma once
// A destination directory of the run: where received files are placed.
//
// The run resolves each destination once and keeps it open for its whole
// length (see dos/directory.h): every copy, link and existence test in it
// goes to the host relative to the open directory, and its listing answers
// for the names it does not hold. A run has one destination per directory,
// however many areas or TIC files lead there; each placed file's copy
// names the destination it goes to.

#include <optional>
#include <string>
#include <string_view>

#include "dos/directory.h"
#include "dos/dos.h"

namespace processor {

class Destination {
public:
    // `directory` is a DOS directory text as configured, ending in its
    // separator (the current directory when empty).
    explicit Destination(std::string directory) : directory_(std::move(directory)) {}
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    const std::string& directory() const noexcept { return directory_; }
    // The DOS path of a file of this name in the directory.
    std::string pathOf(std::string_view fileName) const { return directory_ + std::string(fileName); }

    // Keeps the directory open until release(): only runs of ticproc change
    // the names there. False when it is not there now (its paths are then
    // resolved as usual).
    bool keep();
    void release() noexcept { kept_.reset(); }
    bool kept() const noexcept { return kept_.has_value(); }

    // Removes the temporary copies that killed runs left here (those no
    // running copy holds), never the open new-files list `list`.
    void removeLeftoverCopies(dos::Handle list) noexcept;

private:
    std::string directory_;
    std::optional<dos::KeptDirectories> kept_;
};

}  // namespace processor
