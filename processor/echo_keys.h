#pragma once
// The keys of korveld.toml for file echoes, as a settings file gives them:
// at the top as the default of every area, and in an [[area]] table for
// that area alone:
//   replace        = "never" | "honor" | "same-name"   (default "never")
//   keep           = N (0 to 100000; default 0, every file kept)
//   keep_mask      = "<DOS wildcard>"   (needed by keep)
//   listing        = "none" | "files.bbs" | "descript.ion"   (default "none")
//   listing_prefix = "<text>"           (default "+")
//   exec           = ["/path/program", "{path}", ...]   (default none)
//   exec_timeout   = seconds (1 to 86400; default 60)
//   long_names     = true | false       (default false)
// and, at the top only,
//   require_links  = true | false       (default true once a link is set)
//   [[link]]       address = "2:5020/*"   password = "..." or
//                  password_file = "<path>"   areas = ["NAME", "WILD*"]
//
// A key is read into EchoValues (echo_settings.h: what a table gives).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "processor/echo_settings.h"
#include "processor/links.h"

#include <toml++/toml.h>

namespace processor {

// Where a key is wrong, and what is wrong there.
struct KeyProblem {
    int line = 0;
    int column = 0;
    std::string what;
};

enum class KeyRead { NotEcho, Read, Wrong };

// Reads `key` when it is one of the echo keys of a table.
KeyRead readEchoKey(std::string_view key, const toml::node& value, EchoValues& values, KeyProblem& problem);

// The keys readEchoKey knows, for the message of an unknown one.
inline constexpr std::string_view kEchoKeyNames =
    "replace, keep, keep_mask, listing, listing_prefix, exec, exec_timeout, long_names";

// A table's values checked as a whole (keep needs keep_mask).
bool checkEchoValues(const EchoValues& values, KeyProblem& problem);

// Reads a [[link]] table; with `readSecrets`, a password_file is read too
// (and must be one only its owner may read). `settingsHostPath` is the
// settings file's host path: a password written in it needs it to be one
// only its owner may read.
bool readLink(const toml::node& node, bool readSecrets, const std::string& settingsHostPath, Link& link,
              KeyProblem& problem);

}  // namespace processor
