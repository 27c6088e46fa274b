#pragma once
// The command line of ticproc: /NORECEIVEDBY, /USEUPLOADEDBY, /CHECKCRC and
// /SWAPTYPE:x. Every argument is tested against them in that order; the
// first that matches decides, and anything else is ignored without a word.

namespace processor {

// Applies one argument to the run's options.
void applyOption(const char* argument) noexcept;

// Applies the arguments argv[1] .. argv[argc - 1] in order.
void readOptions(int argc, const char* const* argv) noexcept;

}  // namespace processor
