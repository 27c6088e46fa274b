#pragma once
// Plugs the program's message base into the kit: the base bound to the
// program file first (msgbind), else its compiled-in one, else the named
// base file.

namespace processor {

void connectMessageBase(const char* name) noexcept;

}  // namespace processor
