#pragma once
// Archive description extraction: running the configured archiver on a
// received archive so that it leaves FILE_ID.DIZ in the temporary directory.

namespace processor {

// The archive kind (kKindZip ... kKindArc) that a signature byte marks, 0
// for none.
unsigned archiveKindOf(unsigned char signatureByte) noexcept;

// Extracts FILE_ID.DIZ from the current received file into tempDirectory,
// using the file name, the signature byte, the configured command of its
// kind, the command interpreter and the swap type of the run. Its only
// result is the file tempDirectory + "FILE_ID.DIZ", present when the
// archiver wrote it. Running archivers is not part of this build yet: the
// call does nothing, and the description comes from the TIC lines.
void extractArchiveDescription() noexcept;

}  // namespace processor
