#pragma once
// The TIC control file reader.
//
// A TIC file is a short text of lines "KEYWORD value". The reader keeps what
// the processor needs: the area name (AREA), the file name (FILE) and the
// description (DESC, LDESC, or FILE_ID.DIZ out of the archive). Keywords are
// compared without regard to ASCII case, the blank after them included; any
// other line is ignored. Precedence, whatever the order of the lines:
// FILE_ID.DIZ beats LDESC, LDESC beats DESC, the last DESC counts, LDESC
// lines are joined in their order. With /CHECKCRC the Size and Crc lines
// are kept as well (integrity.h).

#include <string>

#include "processor/placement.h"
#include "processor/run_state.h"

namespace processor {

// Reads and acts on one line of the run's current TIC file; turns `end of
// TIC file` on when no line is left.
void readTicLine(Run& run);

// Has the archiver extract the received archive's FILE_ID.DIZ and makes it
// the description (the FILE line does this at once; with /CHECKCRC the
// placement does it once the copy has passed the check).
void describeFromArchive(Run& run);

// Deletes tempDirectory + "FILE_ID.DIZ"; a missing file is no failure.
void deleteTempDescription(const Run& run);

// inboundDirectory + the file name.
std::string inboundPath(const Run& run);

// True when a received file of the current file name is in the inbound
// directory: the TIC file named a plain file name, and an ordinary file (not
// a directory) of that name exists.
bool receivedFileThere(Run& run);
// The same answer from the received file's open (by the open rule), for
// the placement: `there` as above, with the open handle and what the open
// found, or, for a file that is there but would not open, the reason.
ReceivedFile openReceivedFile(Run& run);

}  // namespace processor
