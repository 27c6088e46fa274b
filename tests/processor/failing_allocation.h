#pragma once
// A failed allocation on demand: the test binary's operator new fails the
// next allocation once armed, as the host's would when memory runs out
// (the new handler first, as operator new does).

namespace korveld::test {

void failNextAllocation() noexcept;
// True once the armed failure has happened.
bool allocationFailedAsArmed() noexcept;

}  // namespace korveld::test
