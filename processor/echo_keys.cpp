/*
 * Turns nodes of the parsed settings into checked values, and reports the first thing wrong as a
 * KeyProblem with its line, column and text. readEchoKey takes one key at a time into an
 * EchoValues, whose optional fields stay unset for keys not given; checkEchoValues then tests what
 * depends on two keys, so it belongs after the last key of a table. resolveEcho lays an area's
 * values over the defaults to make the settings in force. readLink stands apart and reads a whole
 * link table, its password included.
 */
#include "processor/echo_keys.h"

#include "dos/escape.h"
#include "dos/path.h"
#include "processor/replaces.h"

namespace processor {
namespace {

// The limits are inclusive: the timeout is in seconds (one day), and the prefix is counted in
// bytes, so a UTF-8 letter may take several.
constexpr long long kMostKept = 100000;
constexpr long long kLongestTimeout = 86400;
constexpr std::size_t kLongestPrefix = 40;

KeyProblem at(const toml::node& node, std::string what) {
    const toml::source_region& where = node.source();
    return KeyProblem{static_cast<int>(where.begin.line), static_cast<int>(where.begin.column), std::move(what)};
}

// Control bytes are escaped because the text comes from the settings and ends up in a message.
std::string quoted(std::string_view text) { return "\"" + dos::escapeControls(text) + "\""; }

// The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61 there and pass for a
// control byte, while as unsigned it is 195.
bool hasControlByte(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// value_exact converts nothing, so a number is refused rather than turned into text. On failure
// `value` keeps what it held.
bool stringOf(const toml::node& node, std::string_view key, std::string& value, KeyProblem& problem) {
    const std::optional<std::string> text = node.value_exact<std::string>();
    if (!text) {
        problem = at(node, std::string(key) + " must be a string");
        return false;
    }
    value = *text;
    return true;
}

// Both bounds are allowed values. A float such as 3.0 is refused like any other type, since
// value_exact does not convert it.
bool integerOf(const toml::node& node, std::string_view key, long long low, long long high, long long& value,
               KeyProblem& problem) {
    const std::optional<std::int64_t> number = node.value_exact<std::int64_t>();
    if (!number || *number < low || *number > high) {
        problem = at(node, std::string(key) + " must be a whole number from " + std::to_string(low) + " to " +
                               std::to_string(high));
        return false;
    }
    value = *number;
    return true;
}

bool boolOf(const toml::node& node, std::string_view key, bool& value, KeyProblem& problem) {
    const std::optional<bool> on = node.value_exact<bool>();
    if (!on) {
        problem = at(node, std::string(key) + " must be true or false");
        return false;
    }
    value = *on;
    return true;
}

// A list of strings, none empty or holding a control byte.
bool stringsOf(const toml::node& node, std::string_view key, std::vector<std::string>& values, KeyProblem& problem) {
    const toml::array* list = node.as_array();
    if (list == nullptr) {
        problem = at(node, std::string(key) + " must be a list of strings");
        return false;
    }
    // The list is filled as it is read, so after a failure it holds the items before the bad one.
    values.clear();
    for (const toml::node& item : *list) {
        std::string text;
        if (!stringOf(item, std::string(key) + "'s each item", text, problem)) return false;
        if (text.empty() || hasControlByte(text)) {
            problem = at(item, std::string(key) + " item " + quoted(text) + " is empty or holds a control byte");
            return false;
        }
        values.push_back(std::move(text));
    }
    return true;
}

}  // namespace

// Each branch stores its value only after all its checks, so Wrong leaves the setting as it was
// and fills `problem`. NotEcho touches neither, which leaves the caller free to try the key as one
// of another kind.
KeyRead readEchoKey(std::string_view key, const toml::node& value, EchoValues& values, KeyProblem& problem) {
    const auto wrong = [&](std::string what) {
        problem = at(value, std::move(what));
        return KeyRead::Wrong;
    };
    if (key == "replace") {
        std::string word;
        if (!stringOf(value, key, word, problem)) return KeyRead::Wrong;
        if (word == "never")
            values.replace = ReplaceMode::Never;
        else if (word == "honor")
            values.replace = ReplaceMode::Honor;
        else if (word == "same-name")
            values.replace = ReplaceMode::SameName;
        else
            return wrong("replace must be \"never\", \"honor\" or \"same-name\", not " + quoted(word));
    } else if (key == "keep") {
        long long kept = 0;
        // The range is checked before the cast below, so a negative number cannot wrap to a huge
        // unsigned count.
        if (!integerOf(value, key, 0, kMostKept, kept, problem)) return KeyRead::Wrong;
        values.keep = static_cast<unsigned>(kept);
        // The place is remembered because checkEchoValues may complain about keep later, when the
        // node is no longer at hand.
        values.keepLine = static_cast<int>(value.source().begin.line);
        values.keepColumn = static_cast<int>(value.source().begin.column);
    } else if (key == "keep_mask") {
        std::string mask;
        if (!stringOf(value, key, mask, problem)) return KeyRead::Wrong;
        std::string why;
        if (!isReplacesPattern(mask, &why)) return wrong("keep_mask " + quoted(mask) + " is no name pattern: " + why);
        values.keepMask = mask;
    } else if (key == "listing") {
        std::string word;
        if (!stringOf(value, key, word, problem)) return KeyRead::Wrong;
        if (word == "none")
            values.listing = ListingFormat::None;
        else if (word == "files.bbs")
            values.listing = ListingFormat::FilesBbs;
        else if (word == "descript.ion")
            values.listing = ListingFormat::DescriptIon;
        else
            return wrong("listing must be \"none\", \"files.bbs\" or \"descript.ion\", not " + quoted(word));
    } else if (key == "listing_prefix") {
        std::string prefix;
        if (!stringOf(value, key, prefix, problem)) return KeyRead::Wrong;
        if (hasControlByte(prefix) || prefix.size() > kLongestPrefix)
            return wrong("listing_prefix " + quoted(prefix) + " holds a control byte or is longer than " +
                         std::to_string(kLongestPrefix) + " bytes");
        values.listingPrefix = prefix;
    } else if (key == "exec") {
        std::vector<std::string> words;
        if (!stringsOf(value, key, words, problem)) return KeyRead::Wrong;
        if (words.empty()) return wrong("exec must name a program: [\"/path/program\", \"{path}\", ...]");
        // stringsOf has succeeded, so the node is an array, and its item i is the one words[i]
        // came from; a bad word is thus reported at its own place in the list.
        const toml::array& list = *value.as_array();
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::string trouble = hookWordTrouble(words[i], i == 0);
            if (!trouble.empty()) {
                problem = at(*list.get(i), "exec: " + trouble);
                return KeyRead::Wrong;
            }
        }
        values.exec = std::move(words);
    } else if (key == "exec_timeout") {
        long long seconds = 0;
        // The lower bound is 1, so a timeout of 0 cannot be written.
        if (!integerOf(value, key, 1, kLongestTimeout, seconds, problem)) return KeyRead::Wrong;
        values.execTimeout = static_cast<long>(seconds);
    } else if (key == "long_names") {
        bool on = false;
        if (!boolOf(value, key, on, problem)) return KeyRead::Wrong;
        values.longNames = on;
    } else {
        return KeyRead::NotEcho;
    }
    return KeyRead::Read;
}

// This cannot be tested while keep is being read, since keep_mask may come after it. keep = 3
// without a mask fails; keep = 0 passes, as it counts no files.
bool checkEchoValues(const EchoValues& values, KeyProblem& problem) {
    if (values.keep && *values.keep > 0 && !values.keepMask) {
        problem = KeyProblem{values.keepLine, values.keepColumn, "keep needs keep_mask (which files it counts)"};
        return false;
    }
    return true;
}

EchoSettings resolveEcho(const EchoValues& defaults, const EchoValues& own) {
    EchoSettings echo;
    // What decides is whether a value was given, not what it is: an area's long_names = false wins
    // over a default of true. With neither given, the initial value from EchoSettings stays.
    const auto pick = [](const auto& mine, const auto& common, auto& out) {
        if (mine)
            out = *mine;
        else if (common)
            out = *common;
    };
    pick(own.replace, defaults.replace, echo.replace);
    // keep and its mask go together: an area's keep counts its own mask.
    if (own.keep) {
        // An area's keep without a mask falls back to the default mask: defaults of 5 and "A*"
        // with an area's keep of 2 give 2 and "A*". An area's keep of 0 turns off a default count.
        echo.keep = *own.keep;
        echo.keepMask = own.keepMask.value_or(defaults.keepMask.value_or(std::string()));
    } else if (defaults.keep) {
        echo.keep = *defaults.keep;
        // An area may give the mask alone: defaults of 5 and "A*" with an area's mask "B*" give 5
        // and "B*".
        echo.keepMask = own.keepMask.value_or(defaults.keepMask.value_or(std::string()));
    }
    // A count with no mask to say which files it covers is switched off, so a keep above 0 in the
    // result comes with a mask.
    if (echo.keepMask.empty()) echo.keep = 0;
    pick(own.listing, defaults.listing, echo.listing);
    pick(own.listingPrefix, defaults.listingPrefix, echo.listingPrefix);
    pick(own.exec, defaults.exec, echo.hook.argv);
    pick(own.execTimeout, defaults.execTimeout, echo.hook.timeoutSeconds);
    pick(own.longNames, defaults.longNames, echo.longNames);
    return echo;
}

// With `readSecrets` false the form of the link is still checked, but a password_file is not
// opened and the settings file is not tested for secrecy; a password written in the table is
// stored either way. After a false return `link` may be partly filled and is not to be used.
bool readLink(const toml::node& node, bool readSecrets, const std::string& settingsHostPath, Link& link,
              KeyProblem& problem) {
    const toml::table* table = node.as_table();
    if (table == nullptr) {
        problem = at(node, "each link must be a table with an address, a password and its areas");
        return false;
    }
    // Starting afresh keeps an address, areas or password from an earlier use of the object out of
    // this link.
    link = Link{};
    link.line = static_cast<int>(node.source().begin.line);
    bool addressed = false, hasAreas = false;
    const toml::node* passwordNode = nullptr;
    const toml::node* fileNode = nullptr;
    for (auto&& [key, value] : *table) {
        if (key.str() == "address") {
            if (!stringOf(value, "address", link.address, problem)) return false;
            if (!link.pattern.parse(link.address)) {
                problem = at(value, "address " + quoted(link.address) +
                                        " is no FidoNet address (zone:net/node.point, parts may be *)");
                return false;
            }
            addressed = true;
        } else if (key.str() == "password") {
            // The two password nodes are only noted here; whether one is missing or both are given
            // can be judged only after the loop has seen every key.
            passwordNode = &value;
        } else if (key.str() == "password_file") {
            fileNode = &value;
        } else if (key.str() == "areas") {
            if (!stringsOf(value, "areas", link.areas, problem)) return false;
            hasAreas = true;
        } else {
            // The place is taken from the key, not through at(), which would point to the value.
            problem =
                KeyProblem{static_cast<int>(key.source().begin.line), static_cast<int>(key.source().begin.column),
                           "unknown key " + quoted(key.str()) + " in a link (address, password, password_file, areas)"};
            return false;
        }
    }
    // Only the first missing part is named, in the order address, areas, password. An empty areas
    // list counts as given.
    if (!addressed || !hasAreas || (!passwordNode && !fileNode)) {
        problem = at(node, std::string("a link without ") + (!addressed  ? "an address"
                                                             : !hasAreas ? "areas"
                                                                         : "a password or password_file"));
        return false;
    }
    if (passwordNode && fileNode) {
        problem = at(*fileNode, "a link has a password or a password_file, not both");
        return false;
    }
    if (passwordNode) {
        // Never quoted back: a password is not shown, not even a wrong one.
        const std::optional<std::string> text = passwordNode->value_exact<std::string>();
        // The message leaves the value out, unlike the other messages here that quote the wrong
        // text.
        if (!text) {
            problem = at(*passwordNode, "password must be a string");
            return false;
        }
        if (text->empty() || hasControlByte(*text) || text->size() > kLongestPassword) {
            problem = at(*passwordNode, "password is empty, holds a control byte or is longer than " +
                                            std::to_string(kLongestPassword) + " bytes");
            return false;
        }
        // The settings file itself holds the password in this case, so it must pass the test for a
        // secret file before the password is taken. A link with a password_file does not ask this
        // of the settings file.
        if (readSecrets) {
            const std::string trouble = secretFileTrouble(settingsHostPath);
            if (!trouble.empty()) {
                problem = at(*passwordNode, "a password is written here, and this file " + trouble +
                                                "; or give the link a password_file");
                return false;
            }
        }
        link.password = Secret(*text);
    } else {
        std::string path;
        if (!stringOf(*fileNode, "password_file", path, problem)) return false;
        if (path.empty() || hasControlByte(path)) {
            problem = at(*fileNode, "password_file " + quoted(path) + " is no file name");
            return false;
        }
        // The path's form was checked above in both cases; only here is the file read, and
        // link.password stays as Link{} made it when this step is left out.
        if (readSecrets) {
            std::string why;
            const std::string host = dos::hostPath(path);
            if (!readPasswordFile(host, link.password, why)) {
                problem = at(*fileNode, "password_file " + quoted(path) + " " + why);
                return false;
            }
        }
    }
    return true;
}

}  // namespace processor
